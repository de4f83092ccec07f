# The Windows release folder: what `cmake --install` of the 32-bit Windows
# build puts under its prefix, for a user who drops Ostrel.dll into a
# measuring program (cmake/release-README.txt, installed as README.txt, is
# their guide):
#   bin/Ostrel.dll              the library
#   bin/ostrel-sweep.exe        the sweep tool (when CLI11 is there to build it)
#   lib/libOstrel.dll.a         import library for MinGW
#   lib/Ostrel.lib              import library for Microsoft's linker and lld-link
#   include/ostrel.h, VNADevice.h
#   simulator/VNADLL.dll        the simulated instrument, kept apart: beside a
#                               measuring program belongs the instrument's own
#   README.txt, LICENSE.txt
# Both import libraries are written from the built DLL's export table
# (cmake/ImportLibraries.cmake). The one the MinGW linker writes itself is
# not installed: it puts a second underscore before the decorated names
# (__OstrelOpen@16), and a MinGW caller's _OstrelOpen@16 finds nothing in it.
find_program(OSTREL_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)
find_program(OSTREL_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

set(OSTREL_IMPORT_LIBRARY_DIR ${PROJECT_BINARY_DIR}/import_libraries)
add_custom_command(
  OUTPUT ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a ${OSTREL_IMPORT_LIBRARY_DIR}/Ostrel.lib
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:ostrel> -DOUT=${OSTREL_IMPORT_LIBRARY_DIR}
          -DREADOBJ=${OSTREL_READOBJ} -DDLLTOOL=${OSTREL_DLLTOOL} -DLLD_LINK=${OSTREL_LLD_LINK}
          -P ${PROJECT_SOURCE_DIR}/cmake/ImportLibraries.cmake
  DEPENDS ostrel ${PROJECT_SOURCE_DIR}/cmake/ImportLibraries.cmake
  COMMENT "Import libraries of Ostrel.dll from its export table"
  VERBATIM)
add_custom_target(ostrel_import_libraries ALL
  DEPENDS ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a ${OSTREL_IMPORT_LIBRARY_DIR}/Ostrel.lib)

# The DLL alone: install(TARGETS) would bring the linker's import library too.
install(FILES $<TARGET_FILE:ostrel> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a ${OSTREL_IMPORT_LIBRARY_DIR}/Ostrel.lib
        DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES $<TARGET_FILE:ostrel_sim_vnadll> DESTINATION simulator)
# The tool is a caller like any other: it finds Ostrel.dll beside itself.
if(TARGET ostrel-sweep)
  install(FILES $<TARGET_FILE:ostrel-sweep> DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/ostrel.h
              ${PROJECT_SOURCE_DIR}/device_library/VNADevice.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/release-README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
