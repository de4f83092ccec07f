// The record's constructor and destructor as Ostrel.dll exports them
// (??0VNADeviceHelper@@QAE@XZ and ??1VNADeviceHelper@@QAE@XZ, aliased to
// these in the module-definition file). Both are thiscall, the record's
// address in ECX; a Windows C++ caller expects a constructor to hand that
// address back in EAX, which GCC's own constructors do not do.
#include <new>

#include "ostrel.h"

// thiscall on a free function is a documented GCC extension, which GCC
// nevertheless warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {

__attribute__((thiscall)) VNADeviceHelper* ostrel_record_construct(void* storage) {
    return new (storage) VNADeviceHelper();
}

__attribute__((thiscall)) void ostrel_record_destroy(VNADeviceHelper* record) {
    record->~VNADeviceHelper();
}

}  // extern "C"
#pragma GCC diagnostic pop
