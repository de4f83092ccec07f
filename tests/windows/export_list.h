// The list of exports (exports/ostrel.exports), read as a Windows caller
// sees it: each ordinal with the name Ostrel.dll must export it under.
#ifndef OSTREL_TEST_EXPORT_LIST_H
#define OSTREL_TEST_EXPORT_LIST_H

#include <string>
#include <vector>

namespace ostrel_test {

struct ExpectedExport {
    unsigned ordinal;
    std::string plainName;      // "OstrelOpen", "VNADeviceHelper::VNADeviceHelper"
    std::string exportedName;   // "_OstrelOpen@16", "??0VNADeviceHelper@@QAE@XZ"
};

// Reads the list; an unreadable file or line gives an empty list.
std::vector<ExpectedExport> read_export_list(const std::string& path);

}  // namespace ostrel_test

#endif
