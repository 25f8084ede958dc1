// A seeded generator of realistic spectra for judging `fit --auto`: 1 to 3
// Havriliak-Negami relaxations with tau anywhere in the window and
// neighbouring peaks at least a decade apart, alpha in [0, 0.5], beta in
// [0.3, 1]; sigma_dc over six decades; 0 to 2 electrode/interface steps at
// low frequency (distributed RC elements); the universal response in half
// of them; 50 to 200 points over 6 to 10 decades; 1 % multiplicative noise.
// A draw whose elements cannot be told apart is drawn again: switching any
// element off must change the noiseless spectrum by an rms of at least 0.02
// in log10 (about five times the noise), and every relaxation's peak must
// stand above the conduction's and the electrode's loss in eps''_der terms,
// i.e. in eps' (its step must be at least 3 % of eps' where it lies); and
// the noisy spectrum must determine every parameter of the true model with
// a margin of two on the rule fit --auto applies to its candidates (within
// half a decade on a log scale, 0.5 on a linear one).
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "auto_model.h"
#include "data_file.h"
#include "determinacy.h"
#include "plugin.h"

namespace zavo_bench {

using namespace zavo_host;

struct Draw {
    Spectrum spectrum;
    std::vector<double> truth;
    ModelElements elements;
    int attempts = 0;
};

inline double log_uniform(std::mt19937 &rng, double lo, double hi) {
    return std::pow(10.0,
                    std::uniform_real_distribution<double>(std::log10(lo), std::log10(hi))(rng));
}

inline double uniform(std::mt19937 &rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

inline bool evaluate(const Plugin &plugin, const FunctionInfo &f,
                     const std::vector<double> &frequency, const std::vector<double> &values,
                     std::vector<double> &out) {
    out.assign(2 * frequency.size(), 0);
    if (plugin.calculate(f.index, frequency, values.data(), out.data()) != FITFUNC_OK) return false;
    for (double v : out)
        if (!(v > 0) || !std::isfinite(v)) return false;
    return true;
}

inline double rms_log_difference(const std::vector<double> &a, const std::vector<double> &b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += std::pow(std::log10(a[i] / b[i]), 2);
    return std::sqrt(s / static_cast<double>(a.size()));
}

inline Draw draw_spectrum(const Plugin &plugin, const FunctionInfo &f, unsigned seed) {
    constexpr double kPi = 3.141592653589793, kEps0 = 8.854187817e-14;
    std::mt19937 rng(seed);
    const ElementPositions at(f);
    Draw d;
    while (true) {
        ++d.attempts;
        std::vector<double> v;
        for (const ParameterInfo &p : f.parameters) v.push_back(p.default_value);
        const int points = std::uniform_int_distribution<int>(50, 200)(rng);
        const double span = uniform(rng, 6, 10);
        const double f_min = log_uniform(rng, 1e-2, 10), f_max = f_min * std::pow(10.0, span);
        const double lmin = std::log10(f_min), lmax = std::log10(f_max);
        ModelElements m;
        m.hn = std::uniform_int_distribution<int>(1, 3)(rng);
        m.drc = std::uniform_int_distribution<int>(0, 2)(rng);
        m.udr = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        const double eps_inf = uniform(rng, 2, 10), sigma = log_uniform(rng, 1e-13, 1e-7);
        v[at.eps_inf] = eps_inf;
        v[at.sigma_dc] = sigma;
        // peak frequencies inside the window, half a decade from its edges, a decade apart
        std::vector<double> peaks;
        for (int tries = 0; static_cast<int>(peaks.size()) < m.hn && tries < 100; ++tries) {
            const double lp = uniform(rng, lmin + 0.5, lmax - 0.5);
            bool apart = true;
            for (double q : peaks) apart = apart && std::fabs(q - lp) >= 1;
            if (apart) peaks.push_back(lp);
        }
        if (static_cast<int>(peaks.size()) < m.hn) continue;
        for (int k = 0; k < m.hn; ++k) {
            v[at.delta_eps[k]] = log_uniform(rng, 0.5, 20);
            v[at.alpha_hn[k]] = uniform(rng, 0, 0.5);
            v[at.beta_hn[k]] = uniform(rng, 0.3, 1);
            v[at.tau_hn[k]] = 1 / (2 * kPi * std::pow(10.0, peaks[static_cast<std::size_t>(k)]));
        }
        // electrode steps in the lower third of the window: C from the step
        // frequency sigma/(2 pi C), a leaky layer of R = 10 to 1000 times the
        // resistivity before it
        double rho = 1 / sigma, l_step = uniform(rng, lmin + 0.5, lmin + span / 3);
        for (int k = 0; k < m.drc; ++k) {
            const double C = 1 / (rho * 2 * kPi * std::pow(10.0, l_step));
            const double R = rho * log_uniform(rng, 10, 1000);
            v[at.R[k]] = R;
            v[at.C[k]] = C;
            v[at.alpha_drc[k]] = uniform(rng, 0, 0.3);
            v[at.beta_drc[k]] = uniform(rng, 0.7, 1);
            rho += R;
            l_step -= uniform(rng, 1, 2);
        }
        if (m.udr) {
            v[at.s] = uniform(rng, 0.4, 0.8);
            v[at.nu_c] = std::pow(10.0, uniform(rng, (lmin + lmax) / 2, lmax - 1));
        }
        // the electrode capacities must raise eps' far above the sample's
        bool blocking = true;
        for (int k = 0; k < m.drc; ++k) blocking = blocking && v[at.C[k]] / kEps0 > 100 * eps_inf;
        if (!blocking) continue;

        Spectrum s;
        s.file = "synthetic-" + std::to_string(seed);
        for (int i = 0; i < points; ++i)
            s.frequency.push_back(std::pow(10.0, lmin + span * i / (points - 1)));
        std::vector<double> model, other;
        if (!evaluate(plugin, f, s.frequency, v, model)) continue;
        // every element must show: switched off, the spectrum changes
        bool distinct = true;
        auto off = [&](std::vector<int> positions, std::vector<double> values) {
            std::vector<double> w = v;
            for (std::size_t k = 0; k < positions.size(); ++k)
                w[static_cast<std::size_t>(positions[k])] = values[k];
            if (!evaluate(plugin, f, s.frequency, w, other) ||
                rms_log_difference(model, other) < 0.02)
                distinct = false;
        };
        for (int k = 0; k < m.hn; ++k) off({at.delta_eps[k], at.tau_hn[k]}, {0, 0});
        for (int k = 0; k < m.drc; ++k) off({at.R[k]}, {0});
        if (m.udr) off({at.s, at.nu_c}, {0, 0});
        if (!distinct) continue;
        // and every relaxation's step must be seen in eps' itself (not only
        // in a loss swamped by conduction): 3 % of eps' at its peak
        bool visible = true;
        for (int k = 0; k < m.hn; ++k) {
            std::vector<double> w = v;
            w[at.delta_eps[k]] = 0;
            w[at.tau_hn[k]] = 0;
            evaluate(plugin, f, s.frequency, w, other);
            double largest = 0;
            for (std::size_t i = 0; i < s.size(); ++i)
                largest = std::max(largest, std::fabs(model[2 * i] / other[2 * i] - 1));
            visible = visible && largest > 0.03;
        }
        if (!visible) continue;

        std::normal_distribution<double> noise(0, 0.01);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s.eps_real.push_back(model[2 * i] * (1 + noise(rng)));
            s.eps_imag.push_back(model[2 * i + 1] * (1 + noise(rng)));
            s.line.push_back(i + 2);
        }
        // and the data must fix every parameter of the true model, with a
        // margin of two on the rule fit --auto applies to its candidates
        // (auto_model.h)
        ParameterSetup truth(v.size());
        for (std::size_t p = 0; p < v.size(); ++p) truth[p].value = v[p];
        auto vary = [&](int pos, bool log) {
            if (pos < 0) return;
            truth[static_cast<std::size_t>(pos)].vary = true;
            truth[static_cast<std::size_t>(pos)].log = log;
        };
        vary(at.eps_inf, true);
        vary(at.sigma_dc, true);
        for (int k = 0; k < m.hn; ++k) {
            vary(at.delta_eps[k], true);
            vary(at.tau_hn[k], true);
            vary(at.alpha_hn[k], false);
            vary(at.beta_hn[k], false);
        }
        for (int k = 0; k < m.drc; ++k) {
            vary(at.R[k], true);
            vary(at.C[k], true);
            vary(at.alpha_drc[k], false);
            vary(at.beta_drc[k], false);
        }
        if (m.udr) {
            vary(at.nu_c, true);
            vary(at.s, false);
        }
        const Determinacy det = determinacy(plugin, f, s, truth, Weighting::log);
        bool determined = det.computed;
        const std::vector<int> varied = varied_positions(truth);
        for (std::size_t j = 0; determined && j < varied.size(); ++j)
            determined =
                det.sigma[j] <=
                0.5 * (truth[static_cast<std::size_t>(varied[j])].log ? 2.302585092994046 : 1.0);
        if (!determined) continue;
        d.spectrum = s;
        d.truth = v;
        d.elements = m;
        return d;
    }
}

}  // namespace zavo_bench
