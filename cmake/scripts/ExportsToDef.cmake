# Writes the module-definition file of Ostrel.dll from the list of exports.
#   cmake -DEXPORTS=exports/ostrel.exports -DDEF=Ostrel.def -P cmake/scripts/ExportsToDef.cmake
# Each stdcall function is exported under its decorated name and aliased to
# the compiler's own decorated symbol of the same byte count, so that a
# declaration with another argument count leaves the alias undefined and the
# link fails. The record's constructor and destructor are exported under the
# names a Windows C++ caller imports them by and aliased to the thiscall
# entry points of src/link/record_exports_windows.cpp.
include(${CMAKE_CURRENT_LIST_DIR}/../ExportList.cmake)
ostrel_read_export_list(${EXPORTS} list)
set(def "; Written from exports/ostrel.exports by cmake/scripts/ExportsToDef.cmake.\nLIBRARY Ostrel.dll\nEXPORTS\n")
foreach(ordinal name kind IN ZIP_LISTS list_ORDINALS list_NAMES list_KINDS)
  if(kind STREQUAL "ctor")
    string(APPEND def "??0${list_CLASS}@@QAE@XZ = ostrel_record_construct @${ordinal}\n")
  elseif(kind STREQUAL "dtor")
    string(APPEND def "??1${list_CLASS}@@QAE@XZ = ostrel_record_destroy @${ordinal}\n")
  else()
    string(APPEND def "_${name}@${kind} = ${name}@${kind} @${ordinal}\n")
  endif()
endforeach()
file(WRITE ${DEF} "${def}")
