# ostrel_client: what a program built in this tree with MinGW links to call
# Ostrel.dll by its exported names, as any other Windows program would: the
# public headers and an import library made from exports/ostrel.exports
# (cmake/ExportsToClientDef.cmake). Needs OSTREL_DLLTOOL (the toolchain's).
if(TARGET ostrel_client)
  return()
endif()
set(OSTREL_CLIENT_DEF ${PROJECT_BINARY_DIR}/OstrelClient.def)
set(OSTREL_CLIENT_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/libOstrelClient.a)
add_custom_command(
  OUTPUT ${OSTREL_CLIENT_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -DEXPORTS=${PROJECT_SOURCE_DIR}/exports/ostrel.exports
          -DDEF=${OSTREL_CLIENT_DEF} -P ${PROJECT_SOURCE_DIR}/cmake/ExportsToClientDef.cmake
  COMMAND ${OSTREL_DLLTOOL} --input-def ${OSTREL_CLIENT_DEF} --dllname Ostrel.dll
          --output-lib ${OSTREL_CLIENT_IMPORT_LIBRARY}
  DEPENDS ${PROJECT_SOURCE_DIR}/exports/ostrel.exports
          ${PROJECT_SOURCE_DIR}/cmake/ExportsToClientDef.cmake
  COMMENT "Import library of Ostrel.dll for MinGW-built callers"
  VERBATIM)
add_custom_target(ostrel_client_import_library DEPENDS ${OSTREL_CLIENT_IMPORT_LIBRARY})
add_library(ostrel_client INTERFACE)
target_include_directories(ostrel_client INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/device_library)
target_link_libraries(ostrel_client INTERFACE ${OSTREL_CLIENT_IMPORT_LIBRARY})
add_dependencies(ostrel_client ostrel_client_import_library)
