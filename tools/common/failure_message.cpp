/*
 * Builds the message for an instrument that did not open: the error code, a note when that code is
 * OSTREL_NOT_OPENED, and a hint whose library names are chosen at compile time by platform.
 */
#include "failure_message.h"

#include "ostrel.h"

namespace common {

std::string describe_no_instrument(std::int32_t errorCode) {
#ifdef _WIN32
    const char* hint =
        "check that the instrument is connected and powered, and that the device library "
        "VNADLL.dll lies beside Ostrel.dll";
#else
    const char* hint =
        "check that the instrument is connected and powered, and that the device library "
        "libostreldevice.so lies beside libostrel.so";
#endif
    return "no instrument: OstrelOpen reported error code " + std::to_string(errorCode) +
           (errorCode == OSTREL_NOT_OPENED ? " (not opened)" : "") + "; " + hint;
}

}  // namespace common
