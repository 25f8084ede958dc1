# Installs the build tree into a scratch prefix, builds a downstream project
# against it with find_package and with pkg-config, and runs both programs.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE pcs ${prefix}/*/zavo.pc)
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install -B ${SCRATCH}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_RPATH=${prefix}/lib)
run(${CMAKE_COMMAND} --build ${SCRATCH}/build)
foreach(exe consumer_cmake consumer_pkgconfig)
  run(${SCRATCH}/build/${exe})
endforeach()
message(STATUS "installed package found by find_package and pkg-config")
