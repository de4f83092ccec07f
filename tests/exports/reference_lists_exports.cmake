# Fails unless the interface reference (docs/reference.md) names every
# function of the one list, exports/ostrel.exports.
#   cmake -DREFERENCE=<docs/reference.md> -DEXPORTS=<ostrel.exports> -P reference_lists_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${REFERENCE}" reference)
file(STRINGS "${EXPORTS}" entries REGEX "^[0-9]+[ \t]+Ostrel")
set(missing "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "Ostrel[A-Za-z_]+" name "${entry}")
  string(FIND "${reference}" "`${name}`" position)
  if(position EQUAL -1)
    string(APPEND missing " ${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${REFERENCE} lacks:${missing}")
endif()
