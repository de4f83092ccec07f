# Checks that a shared library defines exactly the exports of the one list,
# exports/ostrel.exports: every function under its plain name and the
# record's constructor and destructor under their C++ names (either of the
# complete- and base-object variants, or both), and no other symbol.
#
#   cmake -DNM=<nm> -DLIBRARY=<libostrel.so> -DEXPORTS=<ostrel.exports>
#         [-DDROP=<name>] [-DADD=<name>] -P check_exports.cmake
#
# DROP takes a name out of the list and ADD adds one, so that the test suite
# can show that the check notices a surplus and a missing export.

cmake_minimum_required(VERSION 3.25)

# Symbols the linker itself may define in a shared object; not ours.
set(linker_symbols __bss_start _edata _end _init _fini)
set(constructor_names _ZN15VNADeviceHelperC1Ev _ZN15VNADeviceHelperC2Ev)
set(destructor_names _ZN15VNADeviceHelperD1Ev _ZN15VNADeviceHelperD2Ev)

# ---- The list -------------------------------------------------------------
file(STRINGS "${EXPORTS}" entries REGEX "^[0-9]")
set(functions "")
set(expected_ordinal 1)
set(saw_constructor FALSE)
set(saw_destructor FALSE)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^([0-9]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]*$")
    message(FATAL_ERROR "unreadable line in ${EXPORTS}: '${entry}'")
  endif()
  set(ordinal ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(bytes ${CMAKE_MATCH_3})
  if(NOT ordinal EQUAL expected_ordinal)
    message(FATAL_ERROR "ordinal ${ordinal} where ${expected_ordinal} was due: '${entry}'")
  endif()
  math(EXPR expected_ordinal "${expected_ordinal} + 1")
  if(bytes STREQUAL "ctor")
    set(saw_constructor TRUE)
  elseif(bytes STREQUAL "dtor")
    set(saw_destructor TRUE)
  else()
    list(APPEND functions ${name})
  endif()
endforeach()
list(LENGTH functions count)
if(NOT count EQUAL 39 OR NOT saw_constructor OR NOT saw_destructor)
  message(FATAL_ERROR "${EXPORTS}: ${count} functions (39 due), constructor "
                      "${saw_constructor}, destructor ${saw_destructor}")
endif()
if(DEFINED DROP)
  list(REMOVE_ITEM functions ${DROP})
endif()
if(DEFINED ADD)
  list(APPEND functions ${ADD})
endif()

# ---- The library ------------------------------------------------------------
execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${LIBRARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
set(problems "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) ([A-Za-z]) ")
    continue()
  endif()
  set(symbol ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  if(symbol IN_LIST linker_symbols)
    continue()
  endif()
  list(APPEND defined ${symbol})
  if(NOT type STREQUAL "T")
    string(APPEND problems "\n  ${symbol} is of type ${type}, not code")
  endif()
endforeach()

foreach(name IN LISTS functions)
  if(NOT name IN_LIST defined)
    string(APPEND problems "\n  missing from the library: ${name}")
  endif()
endforeach()
set(has_constructor FALSE)
set(has_destructor FALSE)
foreach(symbol IN LISTS defined)
  if(symbol IN_LIST constructor_names)
    set(has_constructor TRUE)
  elseif(symbol IN_LIST destructor_names)
    set(has_destructor TRUE)
  elseif(NOT symbol IN_LIST functions)
    string(APPEND problems "\n  not in the list: ${symbol}")
  endif()
endforeach()
if(NOT has_constructor)
  string(APPEND problems "\n  missing from the library: VNADeviceHelper::VNADeviceHelper()")
endif()
if(NOT has_destructor)
  string(APPEND problems "\n  missing from the library: VNADeviceHelper::~VNADeviceHelper()")
endif()

if(problems)
  message(FATAL_ERROR "${LIBRARY} does not export exactly the list:${problems}")
endif()
list(LENGTH defined total)
message(STATUS "${LIBRARY}: the 39 functions, constructor and destructor (${total} symbols)")
