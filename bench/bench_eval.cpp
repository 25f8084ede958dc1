// Time per point of the two fit functions, the library called through its
// entry point as a host calls it, beside peers that show what the time is
// worth: the literal composition of the elements, the closed forms in
// std::complex, floors of bare maths calls and floor_exact, the floor of
// what the library's bits need (floor_exact.h).
//
// Names are eval/<who>/fn<index>/<vector>/<points>; the counter ns_per_point
// is the time of one call divided by its number of points.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "circuit.h"
#include "floor.h"
#include "floor_exact.h"
#include "naive_peer.h"
#include "workload.h"
#include "zavo.h"

namespace zavo_bench {
namespace {

using Evaluator = void (*)(const double *, std::int32_t, const double *, double *);

// The library as a host calls it: a FitCalculation through fitfunc_calculate.
template <std::uint32_t Index>
void library(const double *p, std::int32_t n, const double *freq, double *out) {
    FitCalculation calc;
    std::memset(&calc, 0, sizeof calc);
    calc.index = Index;
    calc.point_count = n;
    calc.x_values = freq;
    calc.y_values = out;
    calc.parameters = p;
    fitfunc_calculate(&calc);
}

// Whether eval gives the library's outputs to the bit on this workload.
bool gives_library_bits(Evaluator eval, std::uint32_t index, const Vector &params,
                        const std::vector<double> &freq) {
    const auto n = static_cast<std::int32_t>(freq.size());
    std::vector<double> got(2 * freq.size()), want(2 * freq.size());
    eval(params.data(), n, freq.data(), got.data());
    (index == 0 ? library<0> : library<1>)(params.data(), n, freq.data(), want.data());
    return std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) == 0;
}

void run(benchmark::State &state, Evaluator eval, Vector params, int n, bool bit_exact,
         std::uint32_t index) {
    const std::vector<double> freq = log_grid(n);
    std::vector<double> out(2 * freq.size());
    // a floor of the library's bits must give them on the vector it times
    if (bit_exact && !gives_library_bits(eval, index, params, freq)) {
        state.SkipWithError("not the library's bits on this workload");
        return;
    }
    for (auto _ : state) {
        eval(params.data(), n, freq.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_point"] = benchmark::Counter(
        1e-9 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Who {
    const char *name;
    Evaluator fn[2];
    bool bit_exact;  // checked to give the library's bits before it is timed
};

const Who kWho[] = {
    {"library", {library<0>, library<1>}, false},
    // the literal composition of the elements, from the models' objects
    {"literal", {zavo::evaluate_circuit_literal, zavo::evaluate_circuit_dyre_literal}, true},
    {"naive", {naive_evaluate<false>, naive_evaluate<true>}, false},
    {"floor_literal", {floor_evaluate<true, false>, floor_evaluate<true, true>}, false},
    {"floor_hoisted", {floor_evaluate<false, false>, floor_evaluate<false, true>}, false},
    {"floor_exact", {floor_exact<false>, floor_exact<true>}, true},
};

void register_all() {
    const struct {
        const char *name;
        Vector params;
    } vectors[] = {{"reference", reference_vector()}, {"nonint", non_integer_vector()}};
    for (const auto &v : vectors)
        for (int n : {100, 100000})
            for (int fn = 0; fn < 2; ++fn)
                for (const Who &w : kWho) {
                    const std::string name = std::string("eval/") + w.name + "/fn" +
                                             std::to_string(fn) + "/" + v.name + "/" +
                                             std::to_string(n);
                    benchmark::RegisterBenchmark(name.c_str(), run, w.fn[fn], v.params, n,
                                                 w.bit_exact, static_cast<std::uint32_t>(fn));
                }
}

// A quarter of a second of evaluations before the first measurement, so
// that neither the loader's lazy binding nor a processor still raising its
// clock lands on whichever case happens to run first.
void warm_up() {
    const Vector p = non_integer_vector();
    const std::vector<double> freq = log_grid(1000);
    std::vector<double> out(2 * freq.size());
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
        library<0>(p.data(), 1000, freq.data(), out.data());
        naive_evaluate<false>(p.data(), 1000, freq.data(), out.data());
    }
    benchmark::DoNotOptimize(out.data());
}

}  // namespace
}  // namespace zavo_bench

int main(int argc, char **argv) {
    zavo_bench::register_all();
    zavo_bench::warm_up();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
