# Fails unless the interface reference (docs/reference.md) names every
# function of the one list, exports/ostrel.exports.
#   cmake -DREFERENCE=<docs/reference.md> -DEXPORTS=<ostrel.exports> -P reference_lists_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${REFERENCE}" reference)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportList.cmake)
ostrel_read_export_list("${EXPORTS}" list)
set(missing "")
foreach(name IN LISTS list_FUNCTIONS)
  string(FIND "${reference}" "`${name}`" position)
  if(position EQUAL -1)
    string(APPEND missing " ${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${REFERENCE} lacks:${missing}")
endif()
