// fit --auto judged on spectra of known elements (auto_generator.h) against
// the fit started at the true parameters with the same bounds, side by side
// in one run: how often --auto reaches a reduced chi2 within 5 % of it, how
// often it picks the true number of HN terms, and its wall time per
// spectrum with 4 candidate fits at once; then the bundled N87 spectra with
// no parameter file.  ZAVO_AUTO_SPECTRA sets the number of synthetic
// spectra (default 40), ZAVO_AUTO_JOBS the fits at once (default 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "auto_generator.h"
#include "auto_model.h"
#include "input_file.h"

namespace {

using namespace zavo_host;
using Clock = std::chrono::steady_clock;

// Only an unset variable gives the fallback. One that is set but does not start with a number
// reads as 0 through atoi.
int env_int(const char *name, int fallback) {
    const char *v = std::getenv(name);
    return v != nullptr ? std::atoi(v) : fallback;
}

// Each spectrum is fitted twice, by fit_auto and then by fit_spectrum from the truth, and the two
// reduced chi2 are compared. The benchmark's own time also covers drawing the spectra and the
// reference fits, so the cost of --auto alone is in the s_per_spectrum counter.
void BM_AutoSynthetic(benchmark::State &state) {
    const Plugin plugin(ZAVO_PLUGIN_PATH);
    const FunctionInfo function = plugin.describe(0);
    const int count = env_int("ZAVO_AUTO_SPECTRA", 40), jobs = env_int("ZAVO_AUTO_JOBS", 4);
    int within = 0, right_hn = 0;
    double seconds = 0, worst = 0, cpu_seconds = 0;
    for (auto _ : state) {
        std::printf("%4s %5s %6s %-22s %-22s %11s %11s %7s\n", "seed", "pts", "dec", "true",
                    "chosen", "red.chi2", "from truth", "wall s");
        for (int i = 0; i < count; ++i) {
            // Fixed seeds make runs comparable: a count of 40 uses 1000 to 1039, and a larger
            // count keeps those spectra and adds new ones.
            const unsigned seed = 1000u + static_cast<unsigned>(i);
            const zavo_bench::Draw d = zavo_bench::draw_spectrum(plugin, function, seed);
            // Both clocks start after the draw, which may take many attempts.
            const auto t0 = Clock::now();
            // On POSIX std::clock adds up the processor time of all threads, so four threads busy
            // for 2 s count as 8 s and cpu can exceed wall.
            const std::clock_t c0 = std::clock();
            const AutoFit a = fit_auto(plugin, function, d.spectrum, nullptr, FitOptions{}, jobs);
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
            cpu_seconds += cpu;
            // the peer: the true elements from the true values, same bounds
            ParameterSetup truth =
                start_from_estimates(function, d.spectrum, a.estimates, d.elements, nullptr);
            // The bounds come from a.estimates, so a true value may lie outside them: 3 with
            // bounds 4 to 10 starts at 4. Parameters held fixed take the draw's value unclamped,
            // which is the plug-in's default for elements the draw left out.
            for (std::size_t p = 0; p < truth.size(); ++p)
                truth[p].value =
                    truth[p].vary ? std::clamp(d.truth[p], truth[p].min, truth[p].max) : d.truth[p];
            const FitResult reference =
                fit_spectrum(plugin, function, d.spectrum, truth, FitOptions{});
            const double got = a.best().fit.reduced_chi2, ref = reference.reduced_chi2;
            // The test is one-sided: with ref 1.00, a got of 1.05 passes and 1.06 does not, while
            // anything lower than ref passes too. A NaN on either side counts as a miss.
            const bool ok = got <= 1.05 * ref;
            within += ok;
            // Only the number of HN terms is compared; a wrong drc or udr choice shows in the
            // printed names alone.
            right_hn += a.best().elements.hn == d.elements.hn;
            seconds += wall;
            worst = std::max(worst, wall);
            auto names = [](const ModelElements &m) {
                std::string t;
                for (const std::string &n : element_names(m)) t += (t.empty() ? "" : "+") + n;
                return t;
            };
            std::printf("%4u %5zu %6.1f %-22s %-22s %11.4g %11.4g %7.2f%s\n", seed,
                        d.spectrum.size(),
                        std::log10(d.spectrum.frequency.back() / d.spectrum.frequency.front()),
                        names(d.elements).c_str(), names(a.best().elements).c_str(), got, ref, wall,
                        ok ? "" : "  (chi2 beyond 5 %)");
        }
    }
    std::printf(
        "within 5 %% of the fit from the truth: %d of %d; true number of HN terms: %d of %d; "
        "wall time per spectrum %.2f s mean, %.2f s worst (%d fits at once); processor time %.2f s "
        "per spectrum\n",
        within, count, right_hn, count, seconds / count, worst, jobs, cpu_seconds / count);
    // Fractions from 0 to 1, so 38 of 40 gives 0.95.
    state.counters["within_5pct"] = static_cast<double>(within) / count;
    state.counters["hn_right"] = static_cast<double>(right_hn) / count;
    state.counters["s_per_spectrum"] = seconds / count;
    state.counters["cpu_s_per_spectrum"] = cpu_seconds / count;
}
// The totals are summed across iterations but divided by count alone, so the single iteration
// matters: a second would turn 38 of 40 into 76 of 40.
BENCHMARK(BM_AutoSynthetic)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// No true elements are known here, so the fit is judged by its residual and its convergence flag.
void BM_AutoN87(benchmark::State &state) {
    const Plugin plugin(ZAVO_PLUGIN_PATH);
    const FunctionInfo function = plugin.describe(0);
    const int jobs = env_int("ZAVO_AUTO_JOBS", 4);
    double worst_rms = 0;
    for (auto _ : state) {
        for (const char *t : {"25", "55", "85"}) {
            const std::string path = std::string(ZAVO_N87_DIR) + "/n87_" + t + "C.csv";
            const Spectrum s = read_spectrum(read_whole_file(path), path).value();
            const auto t0 = Clock::now();
            const AutoFit a = fit_auto(plugin, function, s, nullptr, FitOptions{}, jobs);
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            // Every frequency contributes two residuals, hence the factor 2: a chi2 of 0.02 over
            // 100 points gives sqrt(0.02 / 200) = 0.01.
            const double rms = std::sqrt(a.best().fit.chi2 / (2.0 * static_cast<double>(s.size())));
            worst_rms = std::max(worst_rms, rms);
            std::string names;
            for (const std::string &n : element_names(a.best().elements))
                names += (names.empty() ? "" : "+") + n;
            std::printf("n87_%sC: %s, rms log10 residual %.4f, %s, %.2f s\n", t, names.c_str(), rms,
                        a.best().fit.converged ? "converged" : "NOT converged", wall);
        }
    }
    // The largest rms of the three spectra, so one bad fit is not averaged away.
    state.counters["worst_rms"] = worst_rms;
}
BENCHMARK(BM_AutoN87)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
