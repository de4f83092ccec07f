# Writes the two import libraries of Ostrel.dll from the DLL's own export
# table, so that every name in them is one the DLL exports, as it exports it:
#   libOstrel.dll.a  for MinGW (GNU dlltool)
#   Ostrel.lib       for Microsoft's linker and lld-link (lld-link /def)
# Each imports by name: a caller's reference to _OstrelOpen@16 (or
# __imp__OstrelOpen@16) is looked up in Ostrel.dll as "_OstrelOpen@16".
#   cmake -DDLL=Ostrel.dll -DOUT=dir -DREADOBJ=llvm-readobj -DDLLTOOL=dlltool
#         -DLLD_LINK=lld-link -P cmake/scripts/ImportLibraries.cmake
get_filename_component(dll_name ${DLL} NAME)
get_filename_component(stem ${DLL} NAME_WE)

execute_process(COMMAND ${READOBJ} --coff-exports ${DLL}
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Ordinal: [0-9]+\n +Name: [^\n]+" exports "${table}")
if(NOT exports)
  message(FATAL_ERROR "${DLL} exports nothing")
endif()

set(def "; The export table of ${dll_name}, read back from the DLL.\nLIBRARY ${dll_name}\nEXPORTS\n")
foreach(export IN LISTS exports)
  string(REGEX REPLACE "Ordinal: ([0-9]+)\n +Name: ([^\n]+)" "\\2 @\\1" entry "${export}")
  string(APPEND def "${entry}\n")
endforeach()
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/${stem}.def "${def}")

# The def names are the exported names exactly: no underscore is added.
# dlltool names its own symbols after the output path, hence the relative one.
execute_process(COMMAND ${DLLTOOL} --no-leading-underscore --input-def ${stem}.def
                        --dllname ${dll_name} --output-lib lib${stem}.dll.a
                WORKING_DIRECTORY ${OUT} COMMAND_ERROR_IS_FATAL ANY)
# Given a .def and no objects, lld-link writes only the import library;
# names holding an @ are taken as decorated already and kept as they are.
execute_process(COMMAND ${LLD_LINK} /nologo /machine:x86 /def:${OUT}/${stem}.def
                        /out:${OUT}/${dll_name} /implib:${OUT}/${stem}.lib
                COMMAND_ERROR_IS_FATAL ANY)
