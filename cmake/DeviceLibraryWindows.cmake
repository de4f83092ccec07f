# The device library on Windows: the import library through which
# Ostrel.dll reaches VNADLL.dll, and stand-in VNADLL.dlls built from an
# implementation of VNADevice.h.
set(OSTREL_VNADLL_DEF ${PROJECT_SOURCE_DIR}/device_library/VNADLL.def)
set(OSTREL_VNADLL_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/device_library/libVNADLL.a)

if(NOT OSTREL_DLLTOOL)
  find_program(OSTREL_DLLTOOL NAMES ${CMAKE_CXX_COMPILER_TARGET}-dlltool dlltool REQUIRED)
endif()

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/device_library)
add_custom_command(
  OUTPUT ${OSTREL_VNADLL_IMPORT_LIBRARY}
  COMMAND ${OSTREL_DLLTOOL} --input-def ${OSTREL_VNADLL_DEF} --dllname VNADLL.dll
          --output-lib ${OSTREL_VNADLL_IMPORT_LIBRARY}
  DEPENDS ${OSTREL_VNADLL_DEF}
  COMMENT "Import library of VNADLL.dll"
  VERBATIM)
add_custom_target(ostrel_vnadll_import_library DEPENDS ${OSTREL_VNADLL_IMPORT_LIBRARY})

# ostrel_copy_ostrel_dll(<target> <dir> [<dependency>...])
# A target, built by default, that keeps a copy of Ostrel.dll in <dir>
# whenever it changes: Windows finds Ostrel.dll and VNADLL.dll beside the
# program that loads them.
function(ostrel_copy_ostrel_dll target dir)
  add_custom_command(
    OUTPUT ${dir}/Ostrel.dll
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ostrel> ${dir}/Ostrel.dll
    DEPENDS ostrel
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${dir}/Ostrel.dll ${ARGN})
endfunction()

# ostrel_add_vnadll(<target> <source or object>...)
# A VNADLL.dll that exports the device library's five names, forwarding
# each to the VNADevice members of the given implementation. The target's
# output directory is the caller's to set; Ostrel.dll finds a VNADLL.dll in
# the directory of the program that loads it.
function(ostrel_add_vnadll target)
  add_library(${target} SHARED ${ARGN}
    ${PROJECT_SOURCE_DIR}/device_library/windows/vnadll_exports.cpp
    ${OSTREL_VNADLL_DEF})
  target_link_libraries(${target} PRIVATE ostrel_device_library_headers)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME VNADLL)
endfunction()
