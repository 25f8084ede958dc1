# zavo_needs_at_run_time(TARGET DEPENDENCY...): TARGET loads or runs each
# DEPENDENCY (the plug-in, the zavo program) without linking it.  Under
# Ninja the dependency's file is a dependency of TARGET's link step only, so
# TARGET's sources compile while the dependency is still being built;
# add_dependencies, which other generators get, holds the compiling back.
function(zavo_needs_at_run_time target)
  foreach(dependency ${ARGN})
    if(CMAKE_GENERATOR MATCHES "Ninja")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${dependency}>)
    else()
      add_dependencies(${target} ${dependency})
    endif()
  endforeach()
endfunction()
