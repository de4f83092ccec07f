#include "ostrel_dll.h"

namespace ostrel_test {

std::string program_directory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    // Keeps the trailing separator, so a file name can be appended directly.
    return program.substr(0, program.find_last_of("\\/") + 1);
}

StandIn stand_in(HMODULE vnadll) {
    StandIn s;
    if (vnadll == nullptr) return s;
    s.resetDevices = function_at<void (*)()>(GetProcAddress(vnadll, "standin_reset_devices"));
    s.nextDeviceSettings =
        function_at<TestDevice* (*)()>(GetProcAddress(vnadll, "standin_next_device_settings"));
    s.deviceOf = function_at<TestDevice* (*)(VNADeviceHelper*)>(GetProcAddress(vnadll, "standin_device_of"));
    s.liveDevices = function_at<int (*)()>(GetProcAddress(vnadll, "standin_live_devices"));
    s.storageIntact =
        function_at<bool (*)(VNADeviceHelper*)>(GetProcAddress(vnadll, "standin_storage_intact"));
    return s;
}

LoadedOstrel load_ostrel_dll() {
    LoadedOstrel dll;
    dll.ostrel = LoadLibraryA("Ostrel.dll");
    // Has to follow the load above: GetModuleHandleA finds only modules already in the process,
    // and takes no reference.
    dll.vnadll = GetModuleHandleA("VNADLL.dll");
    dll.exports = read_export_list(program_directory() + "ostrel.exports");
    dll.standIn = stand_in(dll.vnadll);
    return dll;
}

FARPROC export_address(const LoadedOstrel& dll, const std::string& plainName) {
    for (const ExpectedExport& e : dll.exports) {
        if (e.plainName == plainName) return GetProcAddress(dll.ostrel, e.exportedName.c_str());
    }
    return nullptr;
}

}  // namespace ostrel_test
