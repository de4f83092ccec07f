# Fails unless the interface reference (docs/reference.md) holds
# measuring_loop.c, byte for byte, as a ```c block.
cmake_minimum_required(VERSION 3.25)
file(READ "${REFERENCE}" reference)
file(READ "${EXAMPLE}" example)
string(FIND "${reference}" "```c\n${example}```\n" position)
if(position EQUAL -1)
  message(FATAL_ERROR "${REFERENCE} does not show ${EXAMPLE} as a ```c block; copy it there")
endif()
