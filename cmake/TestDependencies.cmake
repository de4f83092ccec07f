# Whether the tests, benchmarks and fuzz targets are built (OSTREL_TESTS),
# from OSTREL_BUILD_TESTS: ON builds them and fails where what they need is
# missing, OFF leaves them out, and AUTO (the default) builds them when
# GoogleTest and Google Benchmark are there and otherwise says in one line
# what it leaves out and which command brings it, so that a development
# build needs none of the test-only packages.
if(OSTREL_BUILD_TESTS STREQUAL "AUTO")
  set(ostrel_missing)
  if(CMAKE_CROSSCOMPILING)
    # A cross build compiles GoogleTest from its sources and has no benchmarks.
    if(NOT EXISTS /usr/src/googletest/googletest/CMakeLists.txt)
      list(APPEND ostrel_missing "GoogleTest's sources")
    endif()
  else()
    find_package(GTest QUIET)
    find_package(benchmark QUIET)
    if(NOT GTest_FOUND)
      list(APPEND ostrel_missing GoogleTest)
    endif()
    if(NOT benchmark_FOUND)
      list(APPEND ostrel_missing "Google Benchmark")
    endif()
  endif()
  if(ostrel_missing)
    list(JOIN ostrel_missing " and " ostrel_missing_text)
    message(STATUS "Tests, benchmarks and fuzz targets left out: ${ostrel_missing_text} not found "
                   "(scripts/install-deps.sh installs them)")
    set(OSTREL_TESTS OFF)
  else()
    set(OSTREL_TESTS ON)
  endif()
elseif(OSTREL_BUILD_TESTS)
  set(OSTREL_TESTS ON)
else()
  set(OSTREL_TESTS OFF)
endif()
