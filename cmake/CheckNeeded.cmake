# Reads a built binary's dynamic section and fails if it needs, at start, a
# library it must not: the program loads the HTTP server of `zavo view` and
# the plot as modules (host/module_loader.h), so none of the libraries they
# bring may come back among its NEEDED entries.
#   cmake -DBINARY=... -DOBJDUMP=... -DFORBIDDEN="libfoo;libbar" -P CheckNeeded.cmake
# FORBIDDEN names libraries without their .so suffix and version.
foreach(v BINARY OBJDUMP FORBIDDEN)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "CheckNeeded: ${v} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" rows "${headers}")
set(needed)
foreach(row ${rows})
  string(REGEX REPLACE "NEEDED +" "" name "${row}")
  list(APPEND needed ${name})
endforeach()
# a dynamic section read right names the C library
if(NOT needed MATCHES "(^|;)libc\\.so")
  message(FATAL_ERROR "${BINARY}: no NEEDED entry of the C library read (${needed})")
endif()
foreach(lib ${needed})
  foreach(forbidden ${FORBIDDEN})
    if(lib MATCHES "^${forbidden}\\.so")
      message(FATAL_ERROR "${BINARY} needs ${lib} at start; it belongs to a module")
    endif()
  endforeach()
endforeach()
list(LENGTH needed n)
message(STATUS "${BINARY}: ${n} libraries needed, none of ${FORBIDDEN}")
