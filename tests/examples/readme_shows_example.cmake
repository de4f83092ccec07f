# Fails unless README.md holds measuring_loop.c, byte for byte, as a ```c
# block.
cmake_minimum_required(VERSION 3.25)
file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)
string(FIND "${readme}" "```c\n${example}```\n" position)
if(position EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${EXAMPLE} as a ```c block; copy it there")
endif()
