// The floating-point control state a host expects the plug-in to leave as
// it was: the MXCSR control bits (rounding, exception masks, flush-to-zero,
// denormals-are-zero) and the x87 control word.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>

#include <cstdint>

#define ZAVO_TEST_HAVE_FP_CONTROL 1

namespace zavo_test {

struct ControlState {
    unsigned mxcsr;  // control bits only: the sticky flags may change
    std::uint16_t x87;

    static ControlState now() {
        ControlState s;
        s.mxcsr = _mm_getcsr() & ~0x3Fu;
        __asm__ volatile("fnstcw %0" : "=m"(s.x87));
        return s;
    }

    bool operator==(const ControlState &o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
};

}  // namespace zavo_test
#endif
