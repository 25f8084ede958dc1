// What the compiler is kept from, and held to, in the evaluators' per-point
// loops.
//
// GCC's SLP vectoriser pairs the real and imaginary parts of the plans'
// intermediates into 16-byte vectors.  Where a pair is loaded straight after
// its two halves were stored (the cosine and sine that sincos writes, the
// stages of the elements), the processor cannot forward the stores to the
// load and waits for them to reach the cache, some 15 cycles each time; in
// these loops that costs more than the paired arithmetic saves.  Kept to
// the functions named: elsewhere a pairing may decide which of two NaN
// operands an SSE instruction passes on, and the outputs stay as they are.
//
// The three choices below hold on x86-64, with sixteen SSE registers for the
// stages.  With the eight of 32-bit x86 each made the loops slower (the
// merged loop spills, and the scalar code and the inline circuit more so),
// so there the loops stay as the compiler makes them.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ZAVO_NO_SLP_VECTORIZE [[gnu::optimize("no-tree-slp-vectorize")]]
#else
#define ZAVO_NO_SLP_VECTORIZE
#endif

// broadened_at merged into the per-point loop.
#if defined(__GNUC__) && defined(__x86_64__)
#define ZAVO_INLINE_INTO_LOOP [[gnu::always_inline]] inline
#else
#define ZAVO_INLINE_INTO_LOOP inline
#endif

namespace zavo {

// The rest of the circuit formed inline at each point, with the shared
// combine only where a NaN arises (circuit.cpp); else combine at every point.
#if defined(__x86_64__)
constexpr bool kCircuitInline = true;
#else
constexpr bool kCircuitInline = false;
#endif

}  // namespace zavo
