// The memory of a multi-start fit, counted by this program's own operator
// new: what a fit holds at its peak does not grow with its starts.  Alone
// in its program, since it replaces the allocation functions of the whole
// of it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "errors.h"
#include "fit.h"
#include "parameters.h"
#include "start_file.h"
#include "test_plugin.h"

namespace {

// The bytes allocated through operator new and not yet given back, and the
// most there were since the last reset.
std::atomic<long> g_live{0}, g_peak{0};

void *allocate(std::size_t size) {
    void *p = std::malloc(std::max<std::size_t>(size, 1));
    if (p == nullptr) throw std::bad_alloc();
    const long live = g_live += static_cast<long>(malloc_usable_size(p));
    long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void release(void *p) noexcept {
    if (p == nullptr) return;
    g_live -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }

namespace zavo_host {
namespace {

// The most a fit held at once beyond what was held before it.
long peak_of(const std::function<void()> &work) {
    const long before = g_live.load();
    g_peak = before;
    work();
    return g_peak.load() - before;
}

// One Havriliak-Negami relaxation (3 varied) at 31 points from 1 Hz to
// 1 MHz, as `zavo eval --freq 1:1e6:31` writes it, its eps' and eps''
// multiplied by 1 + `ripple` times a sine and a cosine of the point.
struct Relaxation {
    FunctionInfo function = plugin().describe(0);
    ParameterSetup setup;
    Spectrum spectrum;

    explicit Relaxation(double ripple) {
        setup = resolve_parameters(
                    start_file({{"ε∞", 3.0}, {"Δε1", 10.0}, {"τHN1", 1e-4}}, {{"σdc", 1e-12}}),
                    function)
                    .value();
        Spectrum &s = spectrum;
        s.file = "relaxation";
        for (int k = 0; k < 31; ++k) s.frequency.push_back(std::pow(10.0, k / 5.0));
        std::vector<double> model(2 * s.frequency.size());
        if (plugin().calculate(function.index, s.frequency, values_of(setup).data(),
                               model.data()) != FITFUNC_OK)
            throw HostError("the relaxation cannot be evaluated");
        for (std::size_t i = 0; i < s.frequency.size(); ++i) {
            const double x = static_cast<double>(i);
            s.eps_real.push_back(model[2 * i] * (1 + ripple * std::sin(7 * x)));
            s.eps_imag.push_back(model[2 * i + 1] * (1 + ripple * std::cos(5 * x)));
            s.line.push_back(i + 2);
        }
    }

    FitResult fit(int starts) const {
        FitOptions options;
        options.threads = 1;
        options.starts = starts;
        return fit_spectrum(plugin(), function, spectrum, setup, options);
    }
};

// `--starts` 300 and 3000 on one thread, every start converging.  On the
// model itself they converge to chi2s of rounding level, one of which
// reaches the best: the fit with ten times the starts holds less than a
// byte a start more at its peak (a fit that kept each start to its end
// held 320 bytes a start more).  With 0.5 % of ripple every start reaches
// the best, and each holds its chi2 alone, for the count (8 bytes, up to
// twice that with a vector's room to grow).
TEST(FitMemory, DoesNotGrowWithTheStarts) {
    const Relaxation exact(0), rippled(0.005);
    exact.fit(40);  // the plug-in's, the solver's and the pool's first allocations
    for (const Relaxation *r : {&exact, &rippled}) {
        FitResult few, many;
        const long held_few = peak_of([&] { few = r->fit(300); });
        const long held_many = peak_of([&] { many = r->fit(3000); });
        ASSERT_EQ(many.starts, 3000);
        ASSERT_EQ(many.starts_converged, 3000);
        const bool every = r == &rippled;
        EXPECT_EQ(many.starts_reached_best, every ? 3000 : few.starts_reached_best);
        EXPECT_LT(held_many - held_few, (every ? 16 : 1) * 2700)
            << held_few << " bytes at 300 starts, " << held_many << " at 3000";
    }
}

}  // namespace
}  // namespace zavo_host
