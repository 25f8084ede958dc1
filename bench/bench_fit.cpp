// The reference host's fit of a 60-point synthetic spectrum with function 0:
// blocking electrodes in series with a conducting sample with one
// Havriliak-Negami relaxation, eight parameters varied from a start 20 to
// 50 % off.  Reports the model evaluations per fit beside the wall time:
// one start on one thread and with its Jacobian's columns on eight, the
// default multi-start on one thread and on every core (threads 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "fit.h"
#include "parameters.h"
#include "plugin.h"
#include "synthetic.h"

namespace {

using namespace zavo_host;

// state.range(0): starts (0: the default), state.range(1): threads.
void BM_Fit60Points(benchmark::State &state) {
    const Plugin plugin(ZAVO_PLUGIN_PATH);
    const FunctionInfo function = plugin.describe(0);
    struct Start {
        const char *name;
        double truth, start;
    };
    const Start varied[] = {{"R1", 1e10, 1.4e10},  {"C1", 1e-9, 7e-10},   {"αdrc1", 0.1, 0.15},
                            {"σdc", 1e-8, 1.3e-8}, {"ε∞", 3.0, 3.5},      {"Δε1", 5.0, 4.0},
                            {"αHN1", 0.2, 0.25},   {"τHN1", 1e-6, 1.5e-6}};
    ParameterFile file;
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    for (const Start &v : varied) {
        ParameterEntry e;
        e.name = v.name;
        e.value = v.start;
        file.entries.push_back(e);
        truth[static_cast<std::size_t>(find_parameter(function, v.name)->position)] = v.truth;
    }
    const ParameterSetup setup = resolve_parameters(file, function).value();
    const Spectrum spectrum = synthetic_spectrum(plugin, function, truth, 60, 0.005, 7u);

    FitOptions options;
    if (state.range(0) > 0) options.starts = static_cast<int>(state.range(0));
    options.threads = static_cast<int>(state.range(1));
    long evaluations = 0;
    bool converged = true;
    for (auto _ : state) {
        FitResult fit = fit_spectrum(plugin, function, spectrum, setup, options);
        evaluations = fit.evaluations;
        converged = converged && fit.converged;
        benchmark::DoNotOptimize(fit.values.data());
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
    if (!converged) state.SkipWithError("the fit did not converge");
}
BENCHMARK(BM_Fit60Points)
    ->ArgNames({"starts", "threads"})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
