// The export and import tables of a module loaded into this process, read
// from its image as the Windows loader mapped it.
#ifndef OSTREL_TEST_PE_TABLES_H
#define OSTREL_TEST_PE_TABLES_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

namespace ostrel_test {

struct NamedExport {
    std::string name;
    unsigned ordinal;
};

struct ExportTable {
    unsigned ordinalBase = 0;
    unsigned addressCount = 0;       // entries of the export address table
    std::vector<NamedExport> names;  // in the order of the name table
};

ExportTable read_export_table(HMODULE module);

// The DLLs the module imports from, as its import directory names them.
std::vector<std::string> imported_dlls(HMODULE module);

// What the module imports from one DLL (name compared without case): the
// names, and "#n" for what it imports by ordinal n.
std::vector<std::string> imports_from(HMODULE module, const std::string& dll);

}  // namespace ostrel_test

#endif
