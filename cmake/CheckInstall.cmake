# Installs the build tree into a scratch prefix and moves it, builds a
# downstream project against it with find_package and with pkg-config, and
# the example host with the header alone, and runs them.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(prefix ${SCRATCH}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/CheckRun.cmake)

# The build's install_manifest.txt lists what its user installed, the
# files an uninstall removes; `cmake --install` rewrites it, so the scratch
# install puts back what was there (nothing, or the user's list).
set(manifest ${BUILD_DIR}/install_manifest.txt)
set(had_manifest NO)
set(users_manifest "")
if(EXISTS ${manifest})
  set(had_manifest YES)
  file(READ ${manifest} users_manifest)
  file(COPY_FILE ${manifest} ${SCRATCH}/users_manifest.txt)
endif()
# installed, then moved: nothing in the tree may name where it was installed
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/installed
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXISTS ${SCRATCH}/users_manifest.txt)
  file(RENAME ${SCRATCH}/users_manifest.txt ${manifest})
else()
  file(REMOVE ${manifest})
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
file(RENAME ${SCRATCH}/installed ${prefix})
file(GLOB_RECURSE pcs ${prefix}/*/zavo.pc)
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
get_filename_component(libdir ${pcdir} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install -B ${SCRATCH}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DZAVO_EXAMPLES=${SOURCE_DIR}/examples)
run(${CMAKE_COMMAND} --build ${SCRATCH}/build)
foreach(exe consumer_cmake consumer_pkgconfig)
  run(${SCRATCH}/build/${exe})
endforeach()
message(STATUS "installed package found by find_package and pkg-config")

# the example host, given the library and by its default, the installed
# plug-in by the loader's search
foreach(args "${libdir}/libzavo.so" "")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir}
                          ${SCRATCH}/build/describe_plugin ${args}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^package zavo, 2 functions\n\nfunction 0: DRC-DRC-")
    message(FATAL_ERROR "describe_plugin ${args} failed (${rc}): ${out}${err}")
  endif()
endforeach()
message(STATUS "the example host built from its file alone describes the installed plug-in")

# With the host: the installed program finds the installed plug-in by
# itself, and its man page and bash completion are there.
if(EXISTS ${prefix}/bin/zavo)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZAVO_PLUGIN --unset=LD_LIBRARY_PATH
                          ${prefix}/bin/zavo list
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^package zavo\n")
    message(FATAL_ERROR "installed zavo list failed (${rc}): ${out}${err}")
  endif()
  foreach(file share/man/man1/zavo.1.gz share/bash-completion/completions/zavo)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # the man page holds every command's help, the search, the environment and
  # the exit statuses
  execute_process(COMMAND gzip -dc ${prefix}/share/man/man1/zavo.1.gz OUTPUT_VARIABLE man RESULT_VARIABLE rc)
  foreach(part ".SS list" ".SS describe" ".SS eval" ".SS fit" ".SS guess" ".SS view"
              ".SH \"PLUG-IN SEARCH\"" "ZAVO_PLUGIN"
              "130\ninterrupted")
    string(FIND "${man}" "${part}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "the man page lacks ${part}")
    endif()
  endforeach()
  message(STATUS "installed zavo finds its plug-in; man page and completion installed")

  # its modules from where they are installed: the plot is drawn, and the
  # view's server listens and prints its URL until SIGTERM stops it
  set(example ${SOURCE_DIR}/examples/n87-ferrite)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZAVO_PLUGIN --unset=LD_LIBRARY_PATH
                          ${prefix}/bin/zavo fit 0 ${example}/n87_25C.csv --params ${example}/params.json
                          --starts 1 --quiet --plot ${SCRATCH}/plot.png
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${SCRATCH}/plot.png)
    message(FATAL_ERROR "installed zavo fit --plot failed (${rc}): ${err}")
  endif()
  # stopped once it has printed its URL (or ended), not after a fixed time:
  # on a loaded machine the start can take longer than any short limit
  set(wait_for_url [[
"$0" view 0 "$1" --no-browser > "$2" &
server=$!
i=0
until grep -q '^http' "$2" || ! kill -0 $server 2>/dev/null || [ $i -ge 1200 ]; do
  sleep 0.05
  i=$((i + 1))
done
kill -TERM $server 2>/dev/null
wait $server
]])
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZAVO_PLUGIN --unset=LD_LIBRARY_PATH
                          sh -c "${wait_for_url}" ${prefix}/bin/zavo ${example}/n87_25C.csv
                          ${SCRATCH}/view.out
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  file(READ ${SCRATCH}/view.out out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^http://127\\.0\\.0\\.1:[0-9]+/\\?token=[0-9a-f]+\n")
    message(FATAL_ERROR "installed zavo view failed (${rc}): ${out}${err}")
  endif()
  message(STATUS "installed zavo loads its modules: the plot drawn, the view served")
endif()

# the user's list of installed files, as it was
set(has_manifest NO)
set(now "")
if(EXISTS ${manifest})
  set(has_manifest YES)
  file(READ ${manifest} now)
endif()
if(NOT has_manifest STREQUAL had_manifest OR NOT "${now}" STREQUAL "${users_manifest}")
  message(FATAL_ERROR "${manifest}, the list of what the build's user installed, was changed")
endif()
