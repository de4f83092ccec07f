// Ostrel.dll as a Windows caller loads it: LoadLibrary from the program's
// directory, which brings in the stand-in VNADLL.dll beside it, and every
// export found by the name the export list gives it. Nothing here links
// against either DLL: ostrel.h lends only the types of their functions.
#ifndef OSTREL_TEST_OSTREL_DLL_H
#define OSTREL_TEST_OSTREL_DLL_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "export_list.h"
#include "ostrel.h"
#include "test_device.h"

// The record's constructor and destructor are thiscall; GCC warns about
// thiscall outside a class, a documented extension all the same.
#pragma GCC diagnostic ignored "-Wattributes"
typedef VNADeviceHelper*(__attribute__((thiscall)) * RecordConstructor)(void* storage);
typedef void(__attribute__((thiscall)) * RecordDestructor)(VNADeviceHelper* record);

namespace ostrel_test {

// What the stand-in VNADLL.dll offers the tests (standin_controls.cpp).
struct StandIn {
    void (*resetDevices)() = nullptr;
    TestDevice* (*nextDeviceSettings)() = nullptr;
    TestDevice* (*deviceOf)(VNADeviceHelper* record) = nullptr;
    int (*liveDevices)() = nullptr;
    bool (*storageIntact)(VNADeviceHelper* record) = nullptr;

    bool complete() const {
        return resetDevices && nextDeviceSettings && deviceOf && liveDevices && storageIntact;
    }
};

struct LoadedOstrel {
    HMODULE ostrel = nullptr;
    HMODULE vnadll = nullptr;  // not a reference of its own: loaded for Ostrel.dll
    std::vector<ExpectedExport> exports;
    StandIn standIn;
};

template <typename F>
F function_at(FARPROC address) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(address));
}

std::string program_directory();
StandIn stand_in(HMODULE vnadll);
// Loads Ostrel.dll; on failure its module is null.
LoadedOstrel load_ostrel_dll();
// The address of an export, found by its exported name through the list.
FARPROC export_address(const LoadedOstrel& dll, const std::string& plainName);

}  // namespace ostrel_test

// A function of Ostrel.dll as a pointer of the type ostrel.h declares.
#define OSTREL_EXPORT_OF(dll, name) \
    ostrel_test::function_at<decltype(&::name)>(ostrel_test::export_address(dll, #name))

#endif
