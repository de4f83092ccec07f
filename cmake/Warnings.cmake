# Warnings are errors with GCC and Clang. ostrel_library_warnings adds what
# the library itself must also obey: no code runs when it is loaded or
# unloaded (Clang can prove that; GCC has no such warning).
set(OSTREL_WARNINGS -Wall -Wextra -Wpedantic -Werror)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${OSTREL_WARNINGS}>")

function(ostrel_library_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wglobal-constructors -Wexit-time-destructors)
  endif()
endfunction()
