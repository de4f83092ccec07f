#include "export_list.h"

#include <fstream>
#include <sstream>

namespace ostrel_test {
namespace {

// A stdcall function is exported as _Name@bytes; the record's constructor
// and destructor under the names of a thiscall member without arguments.
std::string exported_name(const std::string& plainName, const std::string& bytes) {
    std::string::size_type scope = plainName.find("::");
    std::string owner = scope == std::string::npos ? "" : plainName.substr(0, scope);
    if (bytes == "ctor") return "??0" + owner + "@@QAE@XZ";
    if (bytes == "dtor") return "??1" + owner + "@@QAE@XZ";
    return "_" + plainName + "@" + bytes;
}

}  // namespace

std::vector<ExpectedExport> read_export_list(const std::string& path) {
    std::vector<ExpectedExport> exports;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        unsigned ordinal;
        std::string name, bytes;
        if (line.empty() || line[0] == '#') continue;
        if (!(fields >> ordinal >> name >> bytes)) return {};
        exports.push_back({ordinal, name, exported_name(name, bytes)});
    }
    return exports;
}

}  // namespace ostrel_test
