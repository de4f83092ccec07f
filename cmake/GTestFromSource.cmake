# Google Test for a cross build, compiled for the target from the sources
# that Debian's googletest package installs (the machine has Google Test
# only for itself). It is compiled without the project's warning flags,
# which are for our own code. Defines GTest::gtest and GTest::gtest_main.
set(OSTREL_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
    "Google Test's sources, compiled in cross builds")
get_directory_property(ostrel_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${OSTREL_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ostrel_saved_options}")
