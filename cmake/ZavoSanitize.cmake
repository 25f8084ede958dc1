# Sanitizer builds (clang): ZAVO_SANITIZE is a list of -fsanitize= groups,
# "address;undefined" or "thread"; empty for ordinary builds.
#
# Every target is instrumented, the test programs and the plug-in alike: a
# plug-in the tests load with dlopen must carry the same instrumentation as
# the program that loads it.  The sanitizer runtime is linked into the
# programs only, so the plug-in is left with undefined references to it and
# is linked without -Wl,--no-undefined (see src/CMakeLists.txt).
#
#  -fno-sanitize-recover=all  the first finding stops the program with a
#                     non-zero status, so a test or a fuzz run fails on it.
#  float-divide-by-zero stays unchecked: the models divide by zero on
#                     purpose and rely on the infinities it gives ("undefined"
#                     does not include it; nothing here adds it).
#  -fno-omit-frame-pointer -g  readable stack traces in reports.
set(ZAVO_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined or thread")

if(ZAVO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZAVO_SANITIZE needs clang (found ${CMAKE_CXX_COMPILER_ID})")
  endif()
  list(JOIN ZAVO_SANITIZE "," zavo_sanitizers)
  set(ZAVO_SANITIZE_FLAGS -fsanitize=${zavo_sanitizers} -fno-sanitize-recover=all
      -fno-omit-frame-pointer -g)
  add_compile_options(${ZAVO_SANITIZE_FLAGS})
  add_link_options(-fsanitize=${zavo_sanitizers}
    # the instrumented plug-in refers to UBSan's C++ runtime (its
    # function-type checks); C programs that link it need that runtime too
    "$<$<LINK_LANGUAGE:C>:-fsanitize-link-c++-runtime;-lstdc++>")
  unset(zavo_sanitizers)
endif()
