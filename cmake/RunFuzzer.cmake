# Fuzzes one libFuzzer target for a bounded time, starting from its corpus.
#   cmake -DFUZZER=... -DCORPUS=dir -DWORK=dir -P RunFuzzer.cmake
# The duration is the environment's ZAVO_FUZZ_SECONDS, 60 if unset.
#
# New coverage goes to WORK/corpus, so the checked-in corpus only changes on
# a finding: the failing input (crash-, leak-, timeout-, oom-...) is copied
# into CORPUS, where the target's replay test runs it from then on, and the
# run fails.  Commit the copied file together with the fix.
foreach(v FUZZER CORPUS WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunFuzzer: ${v} not set")
  endif()
endforeach()

set(seconds 60)
if(DEFINED ENV{ZAVO_FUZZ_SECONDS})
  set(seconds $ENV{ZAVO_FUZZ_SECONDS})
endif()
if(NOT seconds MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ZAVO_FUZZ_SECONDS must be a whole number of seconds, not '${seconds}'")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)

get_filename_component(name ${FUZZER} NAME)
message(STATUS "${name}: fuzzing for ${seconds} s from ${CORPUS}")
# -timeout: one input running this long counts as a finding (a hang)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${seconds} -timeout=20 -print_final_stats=1
          -artifact_prefix=${WORK}/findings/ ${WORK}/corpus ${CORPUS}
  RESULT_VARIABLE rc)

file(GLOB findings ${WORK}/findings/*)
if(rc EQUAL 0 AND NOT findings)
  return()
endif()
if(NOT findings)
  message(FATAL_ERROR "${name} failed (status ${rc}) without saving an input")
endif()
foreach(f ${findings})
  file(COPY ${f} DESTINATION ${CORPUS})
  get_filename_component(fname ${f} NAME)
  message("saved ${CORPUS}/${fname}: replay it with ${FUZZER} ${CORPUS}/${fname}")
endforeach()
message(FATAL_ERROR "${name} found a failing input (status ${rc}); "
  "once it is fixed, commit the saved input so that fuzz_replay.${name} keeps checking it")
