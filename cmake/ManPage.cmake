# Writes the man page of the zavo program from its own --help, at build time.
#   cmake -DPROGRAM=... -DHELP2MAN=... -DOUTPUT=zavo.1.gz -P ManPage.cmake
# help2man takes the synopsis, description and options from `zavo --help`
# and the version from `zavo --version`; each command's --help becomes a
# section of its own, and the environment and exit statuses follow.
get_filename_component(dir ${OUTPUT} DIRECTORY)
set(include ${dir}/zavo.h2m)

function(help_of command out)
  execute_process(COMMAND ${PROGRAM} ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${command} --help failed")
  endif()
  # roff: a backslash is \e, and no line may start with a control character
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE top)
string(REGEX MATCH "Commands:\n.*" listing "${top}")
string(REGEX MATCHALL "\n  [a-z]+" commands "${listing}")
set(text "[COMMANDS]\n")
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  help_of(${command} help)
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
string(APPEND text "[ENVIRONMENT]
.TP
.B ZAVO_PLUGIN
The plug-in library to load when
.B \\-\\-plugin
is not given.
[PLUG-IN SEARCH]
Without
.BR \\-\\-plugin ,
the first of these is loaded: the library that
.B ZAVO_PLUGIN
names; the installed library directory relative to the program (as
installed, ../lib/<multiarch>/libzavo.so.4); the library in the build
tree beside the program; libzavo.so.4 on the loader's own search path.
[EXIT STATUS]
0 success; 1 bad input, a failing plug-in or no memory left; 2 a usage
error; 3 a fit
that did not converge (its results are written all the same); 130
interrupted by SIGINT or SIGTERM (the fits that ended are written); 129
and 141 after SIGHUP and SIGPIPE; a signal ignored when zavo starts (nohup,
a background job of a script) stays ignored. zavo view stopped by SIGINT or
SIGTERM exits 0.
")
file(WRITE ${include} "${text}")

execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                        "--name=reference host of fit-function plug-ins for dielectric spectroscopy"
                        --include=${include} --output=${dir}/zavo.1 ${PROGRAM}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
# compressed as Debian installs man pages: best compression, no name or time
execute_process(COMMAND gzip -9 -n -f ${dir}/zavo.1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${dir}/zavo.1")
endif()
