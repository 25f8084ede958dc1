cmake_policy(SET CMP0057 NEW)
# Reads the built plug-in and checks what a host's loader sees: the exported
# symbols are exactly the entry points, and the libraries it needs at run
# time are only the C library and the maths library.
#   cmake -DLIBRARY=... -DOBJDUMP=... -DEXPECTED="a;b;..." [-DALSO_ALLOWED="lib;..."]
#         -P CheckLibrary.cmake
# ALSO_ALLOWED names further libraries a build may need (a sanitizer build's).
foreach(v LIBRARY OBJDUMP EXPECTED)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "CheckLibrary: ${v} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()

if(headers MATCHES "pei-i386|pe-i386|pei-x86-64")
  # PE: the export name table and the imported DLLs
  # the name table runs to the first blank line; the relocations follow it
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n[^\n]+(\n[^\n]+)*" table "${headers}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" rows "${table}")
  set(exports)
  foreach(row ${rows})
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
    list(APPEND exports ${name})
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" needed_rows "${headers}")
  set(needed)
  foreach(row ${needed_rows})
    string(REGEX REPLACE "DLL Name: " "" name "${row}")
    string(TOUPPER "${name}" name)
    list(APPEND needed ${name})
  endforeach()
  set(allowed KERNEL32.DLL MSVCRT.DLL)
else()
  # ELF: defined dynamic symbols
  execute_process(COMMAND ${OBJDUMP} -T ${LIBRARY} OUTPUT_VARIABLE dynsyms RESULT_VARIABLE rc)
  string(REPLACE "\n" ";" lines "${dynsyms}")
  set(exports)
  foreach(line ${lines})
    # defined entries name a section other than *UND*
    if(line MATCHES "^[0-9a-f]+ .* ([.a-z]+)[ \t]+[0-9a-f]+[ \t]+(Base[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)$")
      if(NOT CMAKE_MATCH_1 STREQUAL "*UND*")
        list(APPEND exports ${CMAKE_MATCH_3})
      endif()
    endif()
  endforeach()
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed_rows "${headers}")
  set(needed)
  foreach(row ${needed_rows})
    string(REGEX REPLACE "NEEDED +" "" name "${row}")
    list(APPEND needed ${name})
  endforeach()
  set(allowed libc.so.6 libm.so.6)
endif()

list(APPEND allowed ${ALSO_ALLOWED})

list(SORT exports)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports differ\n  found:    ${exports}\n  expected: ${expected}")
endif()
foreach(lib ${needed})
  if(NOT lib IN_LIST allowed)
    message(FATAL_ERROR "${LIBRARY} needs ${lib} at run time (allowed: ${allowed})")
  endif()
endforeach()
list(LENGTH exports n)
message(STATUS "${LIBRARY}: ${n} exports, needs ${needed}")
