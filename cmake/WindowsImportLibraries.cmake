# What a Windows program links to call Ostrel.dll by its exported names:
# ostrel_import, in-tree Ostrel::ostrel, with the headers and
# libOstrel.dll.a. Both import libraries, libOstrel.dll.a for MinGW and
# Ostrel.lib for Microsoft's linker and lld-link, are written from the built
# DLL's export table (cmake/scripts/ImportLibraries.cmake) into
# OSTREL_IMPORT_LIBRARY_DIR. The one the MinGW linker writes itself is of no
# use to a caller: it puts a second underscore before the decorated names
# (__OstrelOpen@16), and a caller's _OstrelOpen@16 finds nothing in it.
find_program(OSTREL_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)
find_program(OSTREL_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

# Global, for cmake/InstallWindows.cmake.
set(OSTREL_IMPORT_LIBRARY_DIR ${PROJECT_BINARY_DIR}/import_libraries CACHE INTERNAL
    "Where the import libraries of Ostrel.dll are written")
set(OSTREL_IMPORT_LIBRARIES
    ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a ${OSTREL_IMPORT_LIBRARY_DIR}/Ostrel.lib)
add_custom_command(
  OUTPUT ${OSTREL_IMPORT_LIBRARIES}
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:ostrel> -DOUT=${OSTREL_IMPORT_LIBRARY_DIR}
          -DREADOBJ=${OSTREL_READOBJ} -DDLLTOOL=${OSTREL_DLLTOOL} -DLLD_LINK=${OSTREL_LLD_LINK}
          -P ${PROJECT_SOURCE_DIR}/cmake/scripts/ImportLibraries.cmake
  DEPENDS ostrel ${PROJECT_SOURCE_DIR}/cmake/scripts/ImportLibraries.cmake
  COMMENT "Import libraries of Ostrel.dll from its export table"
  VERBATIM)
add_custom_target(ostrel_import_libraries ALL DEPENDS ${OSTREL_IMPORT_LIBRARIES})

add_library(ostrel_import INTERFACE)
target_link_libraries(ostrel_import INTERFACE ostrel_headers ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a)
add_dependencies(ostrel_import ostrel_import_libraries)
