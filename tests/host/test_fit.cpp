// The fit through the loaded plug-in: spectra generated from a known
// parameter vector with seeded multiplicative noise are fitted back from a
// perturbed start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit.h"
#include "fit_series.h"
#include "local_fit.h"
#include "parameters.h"
#include "plugin.h"
#include "residuals.h"
#include "start_file.h"
#include "start_points.h"
#include "start_tally.h"
#include "synthetic.h"
#include "test_plugin.h"
#include "varied_space.h"

namespace zavo_host {
namespace {

// 60 points with 0.5 % noise.
Spectrum noisy_spectrum(const FunctionInfo &function, const std::vector<double> &truth,
                        unsigned seed) {
    // Sixty frequencies and a relative noise of 0.005 are fixed here, and round_trip relies on
    // both: it expects 60 points and derives its chi2 window from 0.005.
    return synthetic_spectrum(plugin(), function, truth, 60, 0.005, seed);
}

// A parameter the fit may move. `truth` goes only into the generated spectrum and `start`, `min`
// and `max` only into the parameter file, so the fit is never given the answer.
struct Varied {
    const char *name;
    double truth;
    double start;
    double min = -INFINITY;
    double max = INFINITY;
};

// Fits from the start values and checks that every varied parameter is
// recovered within four of its standard errors.
void round_trip(uint32_t index, const std::map<std::string, double> &fixed,
                const std::vector<Varied> &varied) {
    // Two things are built side by side: the full truth vector, indexed by position and starting
    // from the defaults, and the parameter file, which names only some parameters. Names must
    // exist in the function, because find_parameter returns null for one it does not know.
    const FunctionInfo function = plugin().describe(index);
    ParameterFile file;
    file.file = "params";
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    // A fixed value enters both the file and the truth. If the two differed, the fit would hold a
    // wrong value and push the mismatch into the varied parameters.
    for (const auto &[name, value] : fixed) {
        ParameterEntry e;
        e.name = name;
        e.value = value;
        e.vary = false;
        file.entries.push_back(e);
        truth[static_cast<std::size_t>(find_parameter(function, name)->position)] = value;
    }
    for (const Varied &v : varied) {
        ParameterEntry e;
        e.name = v.name;
        e.value = v.start;
        e.min = v.min;
        e.max = v.max;
        file.entries.push_back(e);
        truth[static_cast<std::size_t>(find_parameter(function, v.name)->position)] = v.truth;
    }
    Expected<ParameterSetup> setup = resolve_parameters(file, function);
    ASSERT_TRUE(setup.ok()) << setup.error().to_string();
    // The index shifts the seed, so each function gets its own noise, the same on every run.
    const Spectrum spectrum = noisy_spectrum(function, truth, 20240601u + index);
    ASSERT_FALSE(check_fittable(spectrum, setup.value(), Weighting::log).has_value());

    FitResult fit = fit_spectrum(plugin(), function, spectrum, setup.value(), FitOptions{});
    EXPECT_TRUE(fit.converged) << fit.solver_message;
    EXPECT_EQ(fit.points, 60u);
    EXPECT_GT(fit.evaluations, 0);
    // log10 residuals of 0.5 % noise scatter by 0.005 / ln 10
    const double noise_variance = std::pow(0.005 / std::log(10.0), 2);
    // The variance is (0.005 / 2.3026)^2, about 4.7e-6, so reduced chi2 must lie between about
    // 2.4e-6 and 9.4e-6. Too high a value means a misfit, too low a value wrong scaling or a wrong
    // count of degrees of freedom.
    EXPECT_GT(fit.reduced_chi2, 0.5 * noise_variance);
    EXPECT_LT(fit.reduced_chi2, 2.0 * noise_variance);
    // The correlation matrix has one row per varied parameter, whereas `values` and `errors` are
    // indexed by position in the full parameter list.
    ASSERT_EQ(fit.correlation.size(), varied.size());
    for (const Varied &v : varied) {
        const std::size_t at = static_cast<std::size_t>(find_parameter(function, v.name)->position);
        const double error = fit.errors[at];
        // Checked before the comparison below, since an infinite error would let any fitted value
        // pass.
        ASSERT_TRUE(std::isfinite(error) && error > 0) << v.name;
        EXPECT_LT(std::fabs(fit.values[at] - v.truth), 4 * error)
            << v.name << ": fitted " << fit.values[at] << " +- " << error << ", true " << v.truth;
    }
    for (std::size_t i = 0; i < fit.correlation.size(); ++i)
        EXPECT_NEAR(fit.correlation[i][i], 1.0, 1e-12);
}

// Blocking electrodes (the first DRC element) in series with a conducting
// sample with one Havriliak-Negami relaxation.
TEST(RoundTrip, RecoversFunction0) {
    // βdrc1 is held at 1 in data and fit alike, and eight parameters vary. Those not named, such
    // as βHN1, stay at their defaults on both sides.
    round_trip(0, {{"βdrc1", 1.0}},
               {{"R1", 1e10, 1.4e10},
                {"C1", 1e-9, 7e-10},
                {"αdrc1", 0.1, 0.15, 0, 0.9},
                {"σdc", 1e-8, 1.3e-8},
                {"ε∞", 3.0, 3.5},
                {"Δε1", 5.0, 4.0},
                {"αHN1", 0.2, 0.25, 0, 0.9},
                {"τHN1", 1e-6, 1.5e-6}});
}

// The Dyre hopping term with its relaxation time varied, beside ε∞ and σdc.
TEST(RoundTrip, RecoversFunction1WithTheDyreTime) {
    // τD starts at twice its truth.
    round_trip(1, {}, {{"σdc", 1e-8, 1.2e-8}, {"ε∞", 3.0, 2.5}, {"τD", 1e-4, 2e-4}});
}

TEST(Fit, NothingVariedEvaluatesOnce) {
    const FunctionInfo function = plugin().describe(0);
    // An empty file leaves every parameter fixed at its default, and the spectrum is generated
    // from those same values.
    ParameterSetup setup = resolve_parameters(ParameterFile{}, function).value();
    Spectrum s = noisy_spectrum(function, values_of(setup), 1);
    FitResult fit = fit_spectrum(plugin(), function, s, setup, FitOptions{});
    EXPECT_TRUE(fit.converged);
    EXPECT_EQ(fit.evaluations, 1);
    EXPECT_TRUE(fit.correlation.empty());
}

// A stop request that turns true at its `g_stop_after`-th question; counts
// the questions.
std::atomic<long> g_stop_asked{0}, g_stop_after{0};
// The first `g_stop_after` questions are answered false and every later one true, so 0 stops at
// the very first. The counters are atomic so that questions from several threads are still counted
// correctly.
bool stop_after_some() { return ++g_stop_asked > g_stop_after.load(); }

// A start of five varied parameters of electrodes and one relaxation (the
// default waves of starts).
ParameterFile five_varied() {
    return start_file(
        {{"R1", 1.4e10}, {"C1", 7e-10}, {"σdc", 1.3e-8}, {"Δε1", 4.0}, {"τHN1", 1.5e-6}});
}

// A fit asked to stop throws FitInterrupted, whether the stop comes before
// its first local fit, in the first iterations of its starts, half way or at
// the last question, after every local fit ended; one never told to stop
// gives the bits of a fit without the question.
TEST(Fit, AStopRequestAbandonsTheFit) {
    const FunctionInfo function = plugin().describe(0);
    const ParameterSetup setup = resolve_parameters(five_varied(), function).value();
    std::vector<double> truth = values_of(setup);
    truth[static_cast<std::size_t>(find_parameter(function, "R1")->position)] = 1e10;
    truth[static_cast<std::size_t>(find_parameter(function, "τHN1")->position)] = 1e-6;
    const Spectrum s = noisy_spectrum(function, truth, 7);
    FitOptions options;  // five varied: the default waves of starts
    const FitResult plain = fit_spectrum(plugin(), function, s, setup, options);
    ASSERT_GE(plain.starts, 4);
    options.stop = stop_after_some;
    g_stop_asked = 0;
    g_stop_after = std::numeric_limits<long>::max();
    const FitResult asked = fit_spectrum(plugin(), function, s, setup, options);
    EXPECT_EQ(asked.chi2, plain.chi2);
    EXPECT_EQ(asked.values, plain.values);
    EXPECT_EQ(asked.evaluations, plain.evaluations);
    const long questions = g_stop_asked.load();
    ASSERT_GT(questions, 3 * plain.starts)
        << "each start asks before it begins, at every iteration and after its solves";
    for (long after : {0L, 1L, questions / 2, questions - 1}) {
        g_stop_asked = 0;
        g_stop_after = after;
        EXPECT_THROW(fit_spectrum(plugin(), function, s, setup, options), FitInterrupted) << after;
    }
}

// A stop early in a wave of many starts ends it after the part of the wave
// under way: the later starts are not begun, each to take up the stop
// anew (asking it once at least), as those of --starts 2147483647 did for
// minutes after a SIGTERM.
TEST(Fit, AStopEndsAWaveOfManyStartsAfterItsPart) {
    const FunctionInfo function = plugin().describe(0);
    const ParameterSetup setup = resolve_parameters(five_varied(), function).value();
    const Spectrum s = noisy_spectrum(function, values_of(setup), 7);
    FitOptions options;
    options.starts = 200000;
    options.threads = 2;
    options.stop = stop_after_some;
    g_stop_asked = 0;
    g_stop_after = 50;
    EXPECT_THROW(fit_spectrum(plugin(), function, s, setup, options), FitInterrupted);
    EXPECT_LT(g_stop_asked.load(), 50000) << "of 200000 starts";
}

// The bits of every number of a fit's result but its evaluations and time.
std::vector<uint64_t> result_bits(const FitResult &fit) {
    std::vector<double> all = {fit.chi2, fit.reduced_chi2, fit.aic, fit.bic};
    all.insert(all.end(), fit.values.begin(), fit.values.end());
    all.insert(all.end(), fit.errors.begin(), fit.errors.end());
    for (const std::vector<double> &row : fit.correlation)
        all.insert(all.end(), row.begin(), row.end());
    std::vector<uint64_t> out;
    for (double v : all) {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        out.push_back(u);
    }
    for (ParameterStatus st : fit.status) out.push_back(static_cast<uint64_t>(st));
    out.push_back(static_cast<uint64_t>(fit.best_start));
    out.push_back(static_cast<uint64_t>(fit.starts_converged));
    out.push_back(static_cast<uint64_t>(fit.starts_reached_best));
    return out;
}

// A multi-start whose starts drop their Jacobians as they end (memory flat
// in the starts) gives the bits of one whose starts keep them; only the
// kept start's Jacobian is taken again.  Also where the kept start ends on
// a bound (αHN1 at 0.1), whose column's forward step leaves the box.
// The spectrum of electrodes (DRC1) before a conducting sample with one
// relaxation, with noise, and the parameter file of a start off its values,
// six varied, αHN1 at most `alpha_max`.
Spectrum sample_spectrum(const FunctionInfo &function) {
    std::vector<double> truth;
    for (const ParameterInfo &p : function.parameters) truth.push_back(p.default_value);
    const auto set = [&](const char *name, double v) {
        truth[static_cast<std::size_t>(find_parameter(function, name)->position)] = v;
    };
    set("R1", 1e10), set("C1", 1e-9), set("σdc", 1e-8), set("Δε1", 5.0), set("αHN1", 0.2),
        set("τHN1", 1e-6);
    return noisy_spectrum(function, truth, 11);
}

ParameterFile sample_start(double alpha_max) {
    ParameterFile file;
    for (const auto &[name, value] :
         std::vector<std::pair<const char *, double>>{{"R1", 1.4e10},
                                                      {"C1", 7e-10},
                                                      {"σdc", 1.3e-8},
                                                      {"Δε1", 4.0},
                                                      {"αHN1", 0.05},
                                                      {"τHN1", 1.5e-6}}) {
        ParameterEntry e;
        e.name = name;
        e.value = value;
        if (std::string(name) == "αHN1") e.max = alpha_max;
        file.entries.push_back(e);
    }
    return file;
}

TEST(Fit, StartsThatDropTheirJacobiansGiveTheSameResult) {
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s = sample_spectrum(function);
    for (const double alpha_max : {0.9, 0.1}) {
        const ParameterSetup setup = resolve_parameters(sample_start(alpha_max), function).value();
        for (const int starts : {0, 3, 8}) {  // 0: the default waves
            FitOptions keeping;
            keeping.starts = starts;
            keeping.starts_keeping_jacobians = 1000;
            FitOptions dropping = keeping;
            dropping.starts_keeping_jacobians = 0;
            const FitResult kept = fit_spectrum(plugin(), function, s, setup, keeping);
            const FitResult again = fit_spectrum(plugin(), function, s, setup, dropping);
            ASSERT_GE(kept.starts, 3);
            EXPECT_EQ(result_bits(again), result_bits(kept)) << starts << " " << alpha_max;
            EXPECT_EQ(again.converged, kept.converged);
            // the kept start's point and its columns once more
            EXPECT_EQ(again.evaluations, kept.evaluations + 1 + 6) << starts << " " << alpha_max;
            const std::size_t alpha =
                static_cast<std::size_t>(find_parameter(function, "αHN1")->position);
            if (alpha_max < 0.5) {
                EXPECT_EQ(kept.status[alpha], ParameterStatus::at_upper);
            }
        }
    }
}

// What `--starts N` chooses, by its documented rule, from local fits all
// kept to the end: every start scouted with 25 iterations, the four lowest
// of those still descending then given the rest of the budget, and the
// best of all (start_tally.h's better(), the earlier start of equal ones)
// kept; the starts that converged, and those within 1e-6 of the best's
// chi2, counted.
struct EveryStartKept {
    LocalFit best;
    int best_start = 0, converged = 0, reached_best = 0, continued_converged = 0;
    long evaluations = 0;
};

EveryStartKept keep_every_start(const FunctionInfo &function, const Spectrum &s,
                                const ParameterSetup &setup, int starts) {
    const SpectrumResiduals residuals(plugin(), function.index, s, Weighting::log);
    const VariedSpace space(setup);
    const std::vector<double> values = values_of(setup);
    FitOptions scout, rest;
    scout.max_iterations = 25;
    rest.max_iterations = FitOptions{}.max_iterations - 25;
    std::vector<LocalFit> fits;
    for (int i = 0; i < starts; ++i)
        fits.push_back(
            fit_locally(residuals, space, values, start_point(space, i), scout, nullptr));
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < fits.size(); ++j)
        if (fits[j].evaluable && !fits[j].converged && fits[j].iterations >= 25) open.push_back(j);
    std::stable_sort(open.begin(), open.end(),
                     [&](std::size_t a, std::size_t b) { return fits[a].chi2 < fits[b].chi2; });
    open.resize(std::min<std::size_t>(open.size(), 4));
    EveryStartKept out;
    for (std::size_t j : open) {
        LocalFit further = fit_locally(residuals, space, values, fits[j].q, rest, nullptr);
        further.evaluations += fits[j].evaluations;
        further.iterations += fits[j].iterations;
        fits[j] = std::move(further);
        out.continued_converged += fits[j].converged;
    }
    std::size_t best = 0;
    for (std::size_t j = 1; j < fits.size(); ++j)
        if (better(fits[j], fits[best])) best = j;
    out.best = fits[best];
    out.best_start = static_cast<int>(best);
    for (const LocalFit &f : fits) {
        out.evaluations += f.evaluations;
        if (!f.converged) continue;
        ++out.converged;
        if (f.chi2 <= out.best.chi2 * (1 + 1e-6)) ++out.reached_best;
    }
    return out;
}

// A multi-start that keeps of its starts only the best, the open ones and
// the chi2 of those converged near the lowest, and drops the rest of each
// as it ends, chooses and counts as one that keeps every start to the end,
// on one thread and on four, whether the starts keep their Jacobians or
// not.  Seven varied, the electrodes' αdrc1 among them: 92 of the 120
// starts converge, the four continued among them, and the best is the 83rd.
TEST(Fit, ManyStartsChooseAsIfEveryStartWereKept) {
    const FunctionInfo function = plugin().describe(0);
    const Spectrum s = sample_spectrum(function);
    ParameterFile file = sample_start(0.9);
    ParameterEntry drc;
    drc.name = "αdrc1";
    drc.value = 0.3;
    drc.min = 0;
    drc.max = 0.9;
    file.entries.push_back(drc);
    const ParameterSetup setup = resolve_parameters(file, function).value();
    const int starts = 120;
    const EveryStartKept every = keep_every_start(function, s, setup, starts);
    ASSERT_LT(every.converged, starts);
    ASSERT_GT(every.continued_converged, 0);
    ASSERT_GT(every.best_start, 0);
    const VariedSpace space(setup);
    std::vector<double> best_values = values_of(setup);
    space.fill(every.best.q.data(), best_values);
    for (const int threads : {1, 4})
        for (const int keeping : {1000, 0}) {
            FitOptions options;
            options.starts = starts;
            options.threads = threads;
            options.starts_keeping_jacobians = keeping;
            const FitResult fit = fit_spectrum(plugin(), function, s, setup, options);
            EXPECT_EQ(fit.starts, starts);
            EXPECT_EQ(fit.best_start, every.best_start) << threads << " " << keeping;
            EXPECT_EQ(fit.starts_converged, every.converged);
            EXPECT_EQ(fit.starts_reached_best, every.reached_best);
            EXPECT_EQ(fit.chi2, every.best.chi2);
            EXPECT_EQ(fit.values, best_values);
            EXPECT_EQ(fit.iterations, every.best.iterations);
            EXPECT_EQ(fit.best_evaluations, every.best.evaluations);
            // a start that dropped its Jacobian has the kept one's taken again
            EXPECT_EQ(fit.evaluations, every.evaluations + (keeping == 0 ? 1 + 7 : 0));
        }
}

// A file of a series whose fit runs out of memory is an entry that says so,
// naming the file as the other errors of a fit do (the fit's memory is given
// back by then, and the series goes on).
TEST(Fit, AFitThatRunsOutOfMemoryIsAnEntrySayingSo) {
    const FunctionInfo function = plugin().describe(0);
    const ParameterSetup setup = resolve_parameters(ParameterFile{}, function).value();
    SeriesInput input;
    input.spectrum = noisy_spectrum(function, values_of(setup), 1);
    input.spectrum.file = "big.csv";
    input.fitted = input.spectrum;
    const std::optional<SeriesEntry> entry = series_entry(
        0, std::move(input), setup, Weighting::log, [](SeriesEntry &) { throw std::bad_alloc(); });
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(entry->fit.has_value());
    EXPECT_EQ(entry->error, "big.csv: out of memory");
}

TEST(Fit, RejectsTooFewPointsAndDataTheWeightingCannotUse) {
    const FunctionInfo function = plugin().describe(0);
    ParameterFile file;
    for (const char *name : {"R1", "C1", "σdc"}) {
        ParameterEntry e;
        e.name = name;
        e.value = 1.0;
        file.entries.push_back(e);
    }
    ParameterSetup setup = resolve_parameters(file, function).value();
    Spectrum s;
    s.file = "d.csv";
    // Two frequencies against three varied parameters. The second point also has a negative eps',
    // which has no logarithm.
    s.frequency = {1, 10};
    s.eps_real = {5, -1};
    s.eps_imag = {5, 5};
    s.line = {2, 3};
    // Points are counted, not residuals: two points hold four numbers and are still refused. The
    // shortage is reported although the negative value is present too.
    std::optional<InputError> few = check_fittable(s, setup, Weighting::log);
    ASSERT_TRUE(few.has_value());
    EXPECT_NE(few->message.find("2 data points are fewer than the 3 varied"), std::string::npos);
    // A third point makes the counts equal, which is enough, so only the negative value remains to
    // be reported. All four vectors must grow together.
    s.frequency.push_back(100);
    s.eps_real.push_back(1);
    s.eps_imag.push_back(1);
    s.line.push_back(4);
    std::optional<InputError> negative = check_fittable(s, setup, Weighting::log);
    ASSERT_TRUE(negative.has_value());
    // The error carries the offending point's entry in `line`: the second point, so 3.
    EXPECT_EQ(negative->line, 3u);
    EXPECT_FALSE(check_fittable(s, setup, Weighting::unit).has_value());
}

TEST(Parameters, ResolvesNamesBoundsAndScales) {
    const FunctionInfo function = plugin().describe(1);
    // The Greek name, its ASCII spelling and that spelling in capitals all lead to the same
    // zero-based position.
    EXPECT_EQ(find_parameter(function, "αdrc1")->position, 2);
    EXPECT_EQ(find_parameter(function, "alphadrc1")->position, 2);
    EXPECT_EQ(find_parameter(function, "ALPHADRC1")->position, 2);
    EXPECT_EQ(find_parameter(function, "epsinf")->position, 11);
    EXPECT_EQ(find_parameter(function, "tauD")->position, 24);
    EXPECT_EQ(find_parameter(function, "nope"), nullptr);

    ParameterFile file;
    file.file = "p.json";
    ParameterEntry r1;
    r1.name = "R1";
    r1.value = 10;
    ParameterEntry alpha;
    alpha.name = "alphadrc1";
    alpha.value = 0.5;
    file.entries = {r1, alpha};
    ParameterSetup setup = resolve_parameters(file, function).value();
    // The setup is indexed by position and also covers parameters the file leaves out. A named
    // parameter varies unless told otherwise; R1 is then fitted on a log scale and αdrc1 on a
    // linear one.
    EXPECT_TRUE(setup[0].vary && setup[0].log);
    EXPECT_TRUE(setup[2].vary && !setup[2].log);
    EXPECT_FALSE(setup[8].vary);
    EXPECT_EQ(setup[8].value, 1.0);  // σdc at its default
    EXPECT_EQ(varied_positions(setup), (std::vector<int>{0, 2}));

    // "R1" and "r1" differ as strings but name one parameter, so duplicates have to be found after
    // the names are resolved.
    ParameterEntry twice = r1;
    twice.name = "r1";
    file.entries = {r1, twice};
    Expected<ParameterSetup> dup = resolve_parameters(file, function);
    ASSERT_FALSE(dup.ok());
    EXPECT_NE(dup.error().message.find("named twice"), std::string::npos);

    // Asking for a log scale makes a start of 0 unusable, as it has no finite logarithm.
    ParameterEntry log_zero = alpha;
    log_zero.value = 0;
    log_zero.log = true;
    file.entries = {log_zero};
    EXPECT_FALSE(resolve_parameters(file, function).ok());
}

}  // namespace
}  // namespace zavo_host
