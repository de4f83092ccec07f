// A caller built as a Windows C++ compiler builds it (the Microsoft ABI,
// linked with lld-link against Ostrel.lib), so that the release folder's
// import library is proven by a program and not only by a list of names.
// No C runtime of that kind is at hand, so the program has none: its entry
// point returns the exit code, one bit a failed check.
#include <ostrel.h>

extern "C" int consumer_entry() {
    int failed = 0;
    {
        // A record of the caller's own, through the exported constructor
        // and destructor; OstrelClose refuses it.
        VNADeviceHelper record;
        if (record.magic != 0x5A6B) failed |= 1;
        if (OstrelClose(&record) != OSTREL_BAD_HANDLE) failed |= 2;
    }
    int32_t error = -1;
    VNADeviceHelper* vna = OstrelOpen(0, 0, 0, &error);
    if (vna == nullptr || error != OSTREL_OK) return failed | 4;
    if (OstrelVersion() != OSTREL_VERSION) failed |= 8;
    if (OstrelFreqToTW(100000000u, 25000000u) != 0x40000000u) failed |= 16;
    if (OstrelClose(vna) != OSTREL_OK) failed |= 32;
    return failed;
}
