# cmake -DOUTPUT=<file> -DROWS=<n> -P check_csv_file.cmake: the file holds a
# header and ROWS rows (after its '#' comment lines), and no partial file is
# left beside it.
file(STRINGS ${OUTPUT} lines REGEX "^[^#]")
list(LENGTH lines count)
math(EXPR expected "${ROWS} + 1")
if(NOT count EQUAL expected)
  message(FATAL_ERROR "${OUTPUT} holds ${count} lines, not ${expected}")
endif()
file(GLOB left ${OUTPUT}.partial*)
if(left)
  message(FATAL_ERROR "${left} was left behind")
endif()
