// What the compiler is kept from doing to the evaluators' per-point loops.
//
// GCC's SLP vectoriser pairs the real and imaginary parts of the plans'
// intermediates into 16-byte vectors.  Where a pair is loaded straight after
// its two halves were stored (the cosine and sine that sincos writes, the
// stages of the elements), the processor cannot forward the stores to the
// load and waits for them to reach the cache, some 15 cycles each time; in
// these loops that costs more than the paired arithmetic saves.  Kept to
// the functions named: elsewhere a pairing may decide which of two NaN
// operands an SSE instruction passes on, and the outputs stay as they are.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define ZAVO_NO_SLP_VECTORIZE [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define ZAVO_NO_SLP_VECTORIZE
#endif
