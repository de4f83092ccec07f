# Writes the module-definition file of Ostrel.dll from the list of exports.
#   cmake -DEXPORTS=exports/ostrel.exports -DDEF=Ostrel.def -P ExportsToDef.cmake
# Each stdcall function is exported under its decorated name and aliased to
# the compiler's own decorated symbol of the same byte count, so that a
# declaration with another argument count leaves the alias undefined and the
# link fails. The record's constructor and destructor are exported under the
# names a Windows C++ caller imports them by and aliased to the thiscall
# entry points of src/link/record_exports_windows.cpp.
file(STRINGS ${EXPORTS} lines)
set(def "; Written from exports/ostrel.exports by cmake/ExportsToDef.cmake.\nLIBRARY Ostrel.dll\nEXPORTS\n")
set(expected 1)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_:~]*)[ \t]+([0-9]+|ctor|dtor)[ \t]*$")
    message(FATAL_ERROR "${EXPORTS}: cannot read \"${line}\"")
  endif()
  set(ordinal ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(bytes ${CMAKE_MATCH_3})
  if(NOT ordinal EQUAL expected)
    message(FATAL_ERROR "${EXPORTS}: ordinal ${ordinal} where ${expected} was due")
  endif()
  math(EXPR expected "${expected} + 1")
  if(bytes STREQUAL "ctor" OR bytes STREQUAL "dtor")
    if(NOT name MATCHES "^([A-Za-z_][A-Za-z0-9_]*)::~?([A-Za-z_][A-Za-z0-9_]*)$"
       OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
      message(FATAL_ERROR "${EXPORTS}: \"${name}\" is no constructor or destructor")
    endif()
    if(bytes STREQUAL "ctor")
      string(APPEND def "??0${CMAKE_MATCH_1}@@QAE@XZ = ostrel_record_construct @${ordinal}\n")
    else()
      string(APPEND def "??1${CMAKE_MATCH_1}@@QAE@XZ = ostrel_record_destroy @${ordinal}\n")
    endif()
  else()
    string(APPEND def "_${name}@${bytes} = ${name}@${bytes} @${ordinal}\n")
  endif()
endforeach()
file(WRITE ${DEF} "${def}")
