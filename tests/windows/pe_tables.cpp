/*
 * Reads a loaded module's export and import tables straight from its mapped image. Each reader
 * finds its data directory through the DOS and NT headers, then turns the relative addresses
 * stored there into pointers by adding the module's base. The headers are taken as 32-bit ones,
 * and a module without the table gives an empty result.
 */
#include "pe_tables.h"

#include <string.h>

namespace ostrel_test {
namespace {

// A module handle is the address its image is mapped at, which is what lets relative addresses
// simply be added to it.
const unsigned char* image_of(HMODULE module) {
    return reinterpret_cast<const unsigned char*>(module);
}

const IMAGE_DATA_DIRECTORY& directory(HMODULE module, int entry) {
    const unsigned char* image = image_of(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + dos->e_lfanew);
    return nt->OptionalHeader.DataDirectory[entry];
}

template <typename T>
const T* at(HMODULE module, DWORD rva) {
    return reinterpret_cast<const T*>(image_of(module) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR* first_import(HMODULE module) {
    const IMAGE_DATA_DIRECTORY& imports = directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (imports.VirtualAddress == 0) return nullptr;
    return at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
}

}  // namespace

ExportTable read_export_table(HMODULE module) {
    ExportTable table;
    const IMAGE_DATA_DIRECTORY& exports = directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (exports.VirtualAddress == 0) return table;
    const IMAGE_EXPORT_DIRECTORY* dir = at<IMAGE_EXPORT_DIRECTORY>(module, exports.VirtualAddress);
    table.ordinalBase = dir->Base;
    table.addressCount = dir->NumberOfFunctions;
    const DWORD* names = at<DWORD>(module, dir->AddressOfNames);
    const WORD* ordinals = at<WORD>(module, dir->AddressOfNameOrdinals);
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
        // The ordinal table holds indexes into the address table, not ordinals, so the base is
        // added: base 1 and index 4 give ordinal 5.
        table.names.push_back({at<char>(module, names[i]), dir->Base + ordinals[i]});
    }
    return table;
}

std::vector<std::string> imported_dlls(HMODULE module) {
    std::vector<std::string> dlls;
    // The descriptors come without a count; an entry whose Name is 0 ends them.
    for (const IMAGE_IMPORT_DESCRIPTOR* d = first_import(module); d != nullptr && d->Name != 0; ++d) {
        dlls.push_back(at<char>(module, d->Name));
    }
    return dlls;
}

std::vector<std::string> imports_from(HMODULE module, const std::string& dll) {
    std::vector<std::string> names;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = first_import(module); d != nullptr && d->Name != 0; ++d) {
        if (_stricmp(at<char>(module, d->Name), dll.c_str()) != 0) continue;
        // The lookup table keeps the names; the loader has overwritten the
        // address table with the addresses it bound.
        if (d->OriginalFirstThunk == 0) {
            names.push_back("(no lookup table)");
            continue;
        }
        for (const IMAGE_THUNK_DATA32* thunk = at<IMAGE_THUNK_DATA32>(module, d->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            DWORD entry = thunk->u1.AddressOfData;
            // The top bit marks an import by ordinal, with the ordinal in the low 16 bits:
            // 0x80000007 gives "#7". Otherwise the entry is the relative address of a name record.
            if (entry & IMAGE_ORDINAL_FLAG32) {
                names.push_back("#" + std::to_string(IMAGE_ORDINAL32(entry)));
            } else {
                names.push_back(at<IMAGE_IMPORT_BY_NAME>(module, entry)->Name);
            }
        }
    }
    return names;
}

}  // namespace ostrel_test
