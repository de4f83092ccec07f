# Sanitizers. OSTREL_SANITIZE names them for every target (for example
# address,undefined or thread); a build may also be given them the usual
# way, in CMAKE_C_FLAGS, CMAKE_CXX_FLAGS and the linker flags, as packagers
# and fuzzing services do. OSTREL_SANITIZED tells the parts that differ
# under a sanitizer whether either way is in use: a shared library leaves the
# sanitizer's runtime to the program that loads it (so no --no-undefined),
# and a sanitized library has symbols and memory use of its own.
set(OSTREL_SANITIZE "" CACHE STRING
    "Sanitizers for every target, e.g. address,undefined or thread")
if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
endif()

set(ostrel_flags_in_use "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" ostrel_build_type)
  string(APPEND ostrel_flags_in_use " ${CMAKE_C_FLAGS_${ostrel_build_type}} ${CMAKE_CXX_FLAGS_${ostrel_build_type}}")
endif()
if(OSTREL_SANITIZE OR ostrel_flags_in_use MATCHES "-fsanitize=")
  set(OSTREL_SANITIZED ON)
else()
  set(OSTREL_SANITIZED OFF)
endif()
