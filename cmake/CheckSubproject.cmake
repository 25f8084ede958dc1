# Builds tests/subproject, a parent project with zavo as its subdirectory,
# runs its program, installs it into a scratch prefix and checks that the
# prefix holds the parent's program only and that no CPack config of zavo's
# was written; then, with ZAVO_INSTALL=ON, that zavo's files are installed.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... [-DC_COMPILER=... -DCXX_COMPILER=...]
#         -P CheckSubproject.cmake
file(REMOVE_RECURSE ${SCRATCH})
set(build ${SCRATCH}/build)

include(${CMAKE_CURRENT_LIST_DIR}/CheckRun.cmake)

# the files under `prefix`, relative to it
function(installed_files prefix result)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

set(compilers)
foreach(lang C CXX)
  if(${lang}_COMPILER)
    list(APPEND compilers -DCMAKE_${lang}_COMPILER=${${lang}_COMPILER})
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${build} -G Ninja
    -DZAVO_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release ${compilers})
run(${CMAKE_COMMAND} --build ${build})
run(${build}/consumer)

run(${CMAKE_COMMAND} --install ${build} --prefix ${SCRATCH}/parent)
installed_files(${SCRATCH}/parent files)
if(NOT files STREQUAL "bin/consumer")
  message(FATAL_ERROR "installing the parent project installed: ${files}\n"
    "(expected bin/consumer only)")
endif()
file(GLOB_RECURSE cpack_configs ${build}/CPack*Config.cmake)
foreach(config ${cpack_configs})
  file(STRINGS ${config} names REGEX "CPACK_PACKAGE_NAME \"zavo\"")
  if(names)
    message(FATAL_ERROR "${config}: a CPack config named zavo in the parent's build")
  endif()
endforeach()

# asked for, the parent installs zavo's library, header and package files
run(${CMAKE_COMMAND} -DZAVO_INSTALL=ON ${build})
run(${CMAKE_COMMAND} --install ${build} --prefix ${SCRATCH}/with-zavo)
installed_files(${SCRATCH}/with-zavo files)
foreach(pattern "include/zavo.h" "/libzavo\\.so" "/zavoConfig\\.cmake" "/zavo\\.pc")
  if(NOT files MATCHES "${pattern}")
    message(FATAL_ERROR "with ZAVO_INSTALL=ON the parent did not install ${pattern}: ${files}")
  endif()
endforeach()
message(STATUS "as a subproject zavo installs nothing of its own, unless ZAVO_INSTALL is on")
