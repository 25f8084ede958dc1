# The plug-in as a 32-bit Windows host loads it: zavo.dll, exporting exactly
# the entry points listed in zavo.def, carrying a version record, and
# importing nothing but KERNEL32 and msvcrt.
enable_language(RC)

# FILEVERSION and PRODUCTVERSION take the four numbers comma-separated
string(REPLACE "." "," ZAVO_RC_VERSION "${PROJECT_VERSION}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/zavo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/zavo.rc @ONLY)

target_sources(zavo PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/zavo.def
  ${CMAKE_CURRENT_BINARY_DIR}/zavo.rc)
set_target_properties(zavo PROPERTIES
  # the host looks for zavo.dll, not libzavo.dll
  PREFIX ""
  IMPORT_PREFIX "")

target_link_options(zavo PRIVATE
  # libgcc (and any libstdc++ or thread support it pulls in) inside the DLL:
  # nothing to ship beside it
  -static -static-libgcc -static-libstdc++
  # exports from zavo.def only, never an automatic export of other symbols
  -Wl,--exclude-all-symbols)
