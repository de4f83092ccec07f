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
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportList.cmake)
ostrel_read_export_list("${EXPORTS}" list)
set(functions ${list_FUNCTIONS})
# The interface has 39 functions: a list that gained or lost one changes the
# interface, not this check.
list(LENGTH functions count)
if(NOT count EQUAL 39)
  message(FATAL_ERROR "${EXPORTS}: ${count} functions (39 due)")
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
message(STATUS "${LIBRARY}: the ${count} functions, constructor and destructor (${total} symbols)")
