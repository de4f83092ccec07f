# What `cmake --install` puts where (GNUInstallDirs), and the two ways a
# program finds it afterwards: the CMake package Ostrel and pkg-config's
# ostrel.pc.
#
# Versions. OstrelVersion answers 100 * major + 10 * minor + patch: 301 is the
# package version 3.0.1 (project() in the top-level CMakeLists.txt), and
# configuring stops if the two ever disagree. The shared object is named after
# the major alone, libostrel.so.3 -> libostrel.so.3.0.1: the major rises when
# a program built against the previous library would no longer run with it,
# and a minor or patch release (3.0.2, 3.1.0) is a drop-in under the same name.
# The CMake package accepts a request for any version with the same major.
#
# Native layout (under the prefix):
#   include/ostrel/ostrel.h, VNADevice.h   #include <ostrel.h>
#   lib/libostrel.so.3.0.1, .so.3, .so     Ostrel::ostrel
#   lib/libostrel.a                        Ostrel::ostrel_static
#   lib/libostreldevice.so                 the device library both link: the
#                                          simulated instrument, until a backend
#                                          for the real one takes its place;
#                                          libostrel.so finds it beside itself
#   lib/cmake/Ostrel/                      find_package(Ostrel 3 CONFIG REQUIRED)
#   lib/pkgconfig/ostrel.pc                pkg-config --cflags --libs ostrel
#   bin/ostrel-sweep                       the sweep tool (when CLI11 is there)
#   bin/ostrel-live                        the live view, its page built in
#                                          (when cpp-httplib is there)
#   share/doc/Ostrel/LICENSE
# Nothing installed names the prefix: the package and ostrel.pc find their
# files relative to where they lie, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

file(STRINGS ${PROJECT_SOURCE_DIR}/include/ostrel.h ostrel_version_line
     REGEX "^#define OSTREL_VERSION [0-9]+$")
string(REGEX REPLACE "^#define OSTREL_VERSION " "" ostrel_version_number "${ostrel_version_line}")
math(EXPR ostrel_version_expected
     "${PROJECT_VERSION_MAJOR} * 100 + ${PROJECT_VERSION_MINOR} * 10 + ${PROJECT_VERSION_PATCH}")
if(NOT ostrel_version_number STREQUAL ostrel_version_expected
   OR PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 9)
  message(FATAL_ERROR "OSTREL_VERSION ${ostrel_version_number} in include/ostrel.h does not "
                      "spell the project version ${PROJECT_VERSION}")
endif()

# The Windows build installs a release folder of its own.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/InstallWindows.cmake)
  return()
endif()

set(OSTREL_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/ostrel)
set(OSTREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
set(OSTREL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ostrel.h includes "VNADevice.h" from its own folder, so the two lie together.
install(FILES ${PROJECT_SOURCE_DIR}/include/ostrel.h
              ${PROJECT_SOURCE_DIR}/device_library/VNADevice.h
        DESTINATION ${OSTREL_INSTALL_HEADERDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The device library is in the package too, the simulated instrument in its
# place: libostrel.so needs it.
install(TARGETS ostrel ostrel_static ostrel_sim EXPORT OstrelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${OSTREL_INSTALL_HEADERDIR})

# The tools find the libraries in the prefix's own library folder.
foreach(tool ostrel-sweep ostrel-live)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(EXPORT OstrelTargets NAMESPACE Ostrel:: DESTINATION ${OSTREL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OstrelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/OstrelConfig.cmake
              ${PROJECT_BINARY_DIR}/OstrelConfigVersion.cmake
        DESTINATION ${OSTREL_INSTALL_CMAKEDIR})

# ostrel.pc names its prefix relative to its own folder (${pcfiledir}).
file(RELATIVE_PATH OSTREL_PKGCONFIG_TO_PREFIX
     /prefix/${OSTREL_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" OSTREL_PKGCONFIG_TO_PREFIX "${OSTREL_PKGCONFIG_TO_PREFIX}")
# Static linking needs the device library and the C++ runtime as well.
set(OSTREL_PKGCONFIG_PRIVATE_LIBS "-l${OSTREL_DEVICE_LIBRARY_NAME} -lstdc++")
configure_file(${PROJECT_SOURCE_DIR}/cmake/ostrel.pc.in ${PROJECT_BINARY_DIR}/ostrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ostrel.pc DESTINATION ${OSTREL_INSTALL_PKGCONFIGDIR})
