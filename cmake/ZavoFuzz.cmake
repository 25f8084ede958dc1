# libFuzzer targets (clang, with ZAVO_FUZZ on; the sanitize preset builds
# them).  zavo_add_fuzzer() builds one target and registers two tests:
#
#   fuzz_replay.<name>  label "replay": runs the target once over every input
#                       of its corpus (-runs=0).  Part of every ctest run of
#                       the build, so a saved finding stays a regression test.
#   fuzz.<name>         label "fuzz": fuzzes for ZAVO_FUZZ_SECONDS (an
#                       environment variable read when the test runs, 60 by
#                       default), starting from the corpus; a finding fails
#                       the test and its input is saved into the corpus.
#                       Excluded from ordinary runs; scripts/fuzz runs them.
#
#   zavo_add_fuzzer(fuzz_foo foo_fuzz.cpp ... [LIBS lib ...] [CORPUS dir])
#
# The name must contain "fuzz".  CORPUS defaults to tests/fuzz/corpus/<name>.
option(ZAVO_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(ZAVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZAVO_FUZZ needs clang (found ${CMAKE_CXX_COMPILER_ID})")
  endif()
  # coverage feedback from every target, the plug-in above all; the libFuzzer
  # driver itself is linked into the fuzz targets only
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(zavo_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORPUS" "LIBS")
  if(NOT name MATCHES "fuzz")
    message(FATAL_ERROR "zavo_add_fuzzer: ${name}: the name must contain \"fuzz\"")
  endif()
  if(NOT ZAVO_FUZZ)
    return()
  endif()
  if(NOT arg_CORPUS)
    set(arg_CORPUS ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()

  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE zavo_warnings ${arg_LIBS})

  add_test(NAME fuzz_replay.${name}
    COMMAND ${name} -runs=0 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}.replay- ${arg_CORPUS})
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS replay)

  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${arg_CORPUS}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.run
            -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  # the duration is chosen when the test runs; the runner bounds it
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 0)
endfunction()
