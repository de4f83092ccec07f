# Writes the module-definition file of the import library through which a
# program built with MinGW calls Ostrel.dll.
#   cmake -DEXPORTS=exports/ostrel.exports -DDEF=OstrelClient.def -P ExportsToClientDef.cmake
# A MinGW caller of a stdcall function refers to _Name@bytes, and Ostrel.dll
# exports it under the name _Name@bytes; each line ties the two ("==" names
# the export). The record's constructor and destructor are exported for
# Windows C++ callers under their own compiler's names and are left out.
file(STRINGS ${EXPORTS} lines)
set(def "; Written from exports/ostrel.exports by cmake/ExportsToClientDef.cmake.\nLIBRARY Ostrel.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_:~]*)[ \t]+([0-9]+|ctor|dtor)[ \t]*$")
    message(FATAL_ERROR "${EXPORTS}: cannot read \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_2})
  set(bytes ${CMAKE_MATCH_3})
  if(bytes MATCHES "^[0-9]+$")
    string(APPEND def "${name}@${bytes} == _${name}@${bytes}\n")
  endif()
endforeach()
file(WRITE ${DEF} "${def}")
