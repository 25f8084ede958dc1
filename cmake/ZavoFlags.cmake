# Compiler flags, decided out loud.

# IEEE semantics the models depend on: infinities, NaNs and signed zeros
# flow through the arithmetic and its special-value rules absorb them.
#  -ffp-contract=off  no fused multiply-add: every product is rounded to
#                     double before it is summed, so results are the same
#                     bits on every target.
#  -fno-fast-math     also turns off finite-math-only, no-signed-zeros and
#                     limited-range complex arithmetic, should a toolchain or
#                     the environment's flags have switched them on.
#  -msse2 -mfpmath=sse  on 32-bit x86: double arithmetic in SSE registers, not
#                     the x87's 80-bit ones, so intermediates are doubles.
set(ZAVO_NUMERIC_FLAGS -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$" OR
   (CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "86"))
  list(APPEND ZAVO_NUMERIC_FLAGS -msse2 -mfpmath=sse)
endif()

# The project's own targets link zavo_warnings (privately: a consumer of
# the package chooses its own warnings).
add_library(zavo_warnings INTERFACE)
target_compile_options(zavo_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${ZAVO_WARNINGS_AS_ERRORS}>:-Werror>)

# Every target of the project gets the numeric flags: the tests, the host
# and the benchmarks compare against the library's exact results.
add_compile_options(${ZAVO_NUMERIC_FLAGS})
