# Ceres Solver with its own dependencies (glog, gflags, SuiteSparse,
# CXSparse, LAPACK and BLAS) from their static archives, for the programs:
# the target zavo::solver links them into an executable, and Ceres as it is
# found (those libraries shared) into anything else.  A program maps and
# relocates every shared library it names at each start, and a one-start
# fit of a 201-point spectrum is over in a few milliseconds, so the start
# was half of the process's time.  The fit never calls LAPACK or BLAS
# (Ceres' dense QR and the covariance's SVD are Eigen's): what the program
# computes is the same either way.  Not every archive is position-
# independent (gflags', the Fortran runtime's), which is why a shared
# object such as the Python module keeps the shared libraries.
#
# Include after find_package(Ceres).  Every archive must exist, else the
# programs link Ceres as it is found too.
option(ZAVO_STATIC_SOLVER_DEPS "Link Ceres Solver's dependencies into the programs from their static archives" ON)

# The archive beside a shared library: /x/libfoo.so[.N...] -> /x/libfoo.a.
function(_zavo_archive_of library out)
  set(${out} "" PARENT_SCOPE)
  if(library MATCHES "^/.*\\.so(\\.[0-9.]+)?$")
    string(REGEX REPLACE "\\.so(\\.[0-9.]+)?$" ".a" archive "${library}")
    if(EXISTS "${archive}")
      set(${out} "${archive}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The file an imported target stands for.
function(_zavo_location_of target out)
  foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG IMPORTED_LOCATION)
    get_target_property(location ${target} ${property})
    if(location)
      set(${out} "${location}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Sets `out` to the archives of Ceres and its dependencies, in link order, or
# to "" (with the reason as a status message) if one is missing.
function(_zavo_solver_archives out)
  set(${out} "" PARENT_SCOPE)
  # the libraries: those of the imported targets, and LAPACK and BLAS, which
  # Ceres' own link interface names by path
  set(libraries "")
  foreach(target Ceres::ceres glog::glog gflags SuiteSparse::SPQR SuiteSparse::CHOLMOD
                 SuiteSparse::AMD SuiteSparse::CAMD SuiteSparse::COLAMD SuiteSparse::CCOLAMD
                 CXSparse::CXSparse SuiteSparse::Config)
    if(TARGET ${target})
      _zavo_location_of(${target} location)
      list(APPEND libraries "${location}")
    endif()
  endforeach()
  get_target_property(entries Ceres::ceres INTERFACE_LINK_LIBRARIES)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^/.*\\.so(\\.[0-9.]+)?$")
      list(APPEND libraries "${entry}")
    endif()
  endforeach()
  set(archives "")
  foreach(library IN LISTS libraries)
    if(library MATCHES "\\.a$")
      set(archive "${library}")
    else()
      _zavo_archive_of("${library}" archive)
    endif()
    if(NOT archive)
      message(STATUS "Ceres' dependencies: shared (no static archive of ${library})")
      return()
    endif()
    list(APPEND archives "${archive}")
  endforeach()
  # the Fortran runtime of the reference LAPACK, from the compiler
  foreach(runtime libgfortran.a libquadmath.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE archive OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${archive}")
      message(STATUS "Ceres' dependencies: shared (the compiler has no ${runtime})")
      return()
    endif()
    list(APPEND archives "${archive}")
  endforeach()
  set(${out} "${archives}" PARENT_SCOPE)
endfunction()

add_library(zavo_solver INTERFACE)
add_library(zavo::solver ALIAS zavo_solver)
set(_zavo_archives "")
if(ZAVO_STATIC_SOLVER_DEPS AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  _zavo_solver_archives(_zavo_archives)
endif()
# what the archives need that their shared forms named themselves: glog's
# unwinds the stack with libunwind, CHOLMOD's orders with METIS (shared
# alone, no development package needed) and runs OpenMP loops
if(_zavo_archives)
  find_library(ZAVO_UNWIND_LIBRARY NAMES libunwind.so.8 unwind)
  find_library(ZAVO_METIS_LIBRARY NAMES metis libmetis.so.5)
  find_package(OpenMP COMPONENTS CXX QUIET)
  if(NOT ZAVO_UNWIND_LIBRARY OR NOT ZAVO_METIS_LIBRARY OR NOT OpenMP_CXX_FOUND)
    message(STATUS "Ceres' dependencies: shared (libunwind, METIS or OpenMP not found)")
    set(_zavo_archives "")
  endif()
endif()
if(_zavo_archives)
  # an executable links the archives, anything else Ceres as found; the
  # compilation sees Ceres as found either way
  set(_zavo_executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  list(JOIN _zavo_archives "," _zavo_group)
  target_link_libraries(zavo_solver INTERFACE
    "$<${_zavo_executable}:$<LINK_GROUP:RESCAN,${_zavo_group}>>"
    "$<${_zavo_executable}:${ZAVO_UNWIND_LIBRARY}>" "$<${_zavo_executable}:${ZAVO_METIS_LIBRARY}>"
    "$<${_zavo_executable}:OpenMP::OpenMP_CXX>" "$<${_zavo_executable}:rt>"
    "$<$<NOT:${_zavo_executable}>:Ceres::ceres>"
    Eigen3::Eigen Threads::Threads m ${CMAKE_DL_LIBS})
  target_include_directories(zavo_solver INTERFACE
    "$<TARGET_PROPERTY:Ceres::ceres,INTERFACE_INCLUDE_DIRECTORIES>")
  target_compile_definitions(zavo_solver INTERFACE
    "$<TARGET_PROPERTY:Ceres::ceres,INTERFACE_COMPILE_DEFINITIONS>")
  target_compile_options(zavo_solver INTERFACE
    "$<TARGET_PROPERTY:Ceres::ceres,INTERFACE_COMPILE_OPTIONS>")
  message(STATUS "Ceres' dependencies: linked into the programs from their static archives")
else()
  target_link_libraries(zavo_solver INTERFACE Ceres::ceres)
endif()
