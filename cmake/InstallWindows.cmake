# The Windows release folder: what `cmake --install` of the 32-bit Windows
# build puts under its prefix, for a user who drops Ostrel.dll into a
# measuring program (cmake/release-README.txt, installed as README.txt, is
# their guide):
#   bin/Ostrel.dll              the library
#   bin/ostrel-sweep.exe        the sweep tool (when CLI11 is there to build it)
#   bin/ostrel-live.exe         the live view (when cpp-httplib's source is there)
#   lib/libOstrel.dll.a         import library for MinGW
#   lib/Ostrel.lib              import library for Microsoft's linker and lld-link
#   include/ostrel.h, VNADevice.h
#   simulator/VNADLL.dll        the simulated instrument, kept apart: beside a
#                               measuring program belongs the instrument's own
#   README.txt, LICENSE.txt
# The import libraries are those of cmake/WindowsImportLibraries.cmake.

# The DLL alone: install(TARGETS) would bring the linker's import library too.
install(FILES $<TARGET_FILE:ostrel> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OSTREL_IMPORT_LIBRARY_DIR}/libOstrel.dll.a ${OSTREL_IMPORT_LIBRARY_DIR}/Ostrel.lib
        DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES $<TARGET_FILE:ostrel_sim_vnadll> DESTINATION simulator)
# The tool is a caller like any other: it finds Ostrel.dll beside itself.
foreach(tool ostrel-sweep ostrel-live)
  if(TARGET ${tool})
    install(FILES $<TARGET_FILE:${tool}> DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/ostrel.h
              ${PROJECT_SOURCE_DIR}/device_library/VNADevice.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/release-README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
