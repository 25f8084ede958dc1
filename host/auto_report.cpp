#include "auto_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "report.h"

namespace zavo_host {
namespace {

// Element names are joined with "+", and an empty list gives "none", so a model without elements
// still shows a readable cell.
std::string joined(const std::vector<std::string> &names) {
    if (names.empty()) return "none";
    std::string text;
    for (const std::string &n : names) text += (text.empty() ? "" : "+") + n;
    return text;
}

// Rows of cells, each column padded to its widest cell.
std::string table(const std::vector<std::vector<std::string>> &rows, const std::string &indent) {
    std::vector<std::size_t> width;
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (width.size() <= c) width.push_back(0);
            width[c] = std::max(width[c], columns_shown(row[c]));
        }
    std::ostringstream out;
    for (const auto &row : rows) {
        std::string line = indent;
        for (std::size_t c = 0; c < row.size(); ++c) line += pad(row[c], width[c]) + "  ";
        out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
    return out.str();
}

std::string g(double v) { return format_number("%.4g", v); }

}  // namespace

AutoSummary auto_summary(const AutoFit &fit) {
    AutoSummary s;
    // The order of the candidates is kept, because the chosen index copied below counts positions
    // in this list.
    for (const AutoCandidate &c : fit.candidates)
        s.candidates.push_back({element_names(c.elements), c.fit.chi2, c.aic, c.bic,
                                c.free_parameters, c.fit.converged});
    s.chosen = fit.chosen;
    return s;
}

std::string candidates_report(const AutoFit &fit) {
    std::vector<std::vector<std::string>> rows = {
        {"", "#", "elements", "start", "k", "χ²", "AIC", "BIC", "converged", "passed over"}};
    for (std::size_t i = 0; i < fit.candidates.size(); ++i) {
        const AutoCandidate &c = fit.candidates[i];
        std::string why = c.abandoned ? "stopped early, others better" : "";
        if (c.undetermined) why += std::string(why.empty() ? "" : ", ") + "undetermined parameter";
        if (c.drc_in_window) why += std::string(why.empty() ? "" : ", ") + "DRC inside the window";
        if (c.switched_off)
            why += std::string(why.empty() ? "" : ", ") + "element switched off at a bound";
        rows.push_back({i == fit.chosen ? "*" : "", std::to_string(i),
                        joined(element_names(c.elements)),
                        c.previous    ? "previous"
                        : c.continued ? "continued"
                        : c.reshaped  ? "reshaped"
                        : c.moved     ? "moved HN"
                        : c.swapped   ? "DRC as HN"
                        : c.released  ? "released"
                        : c.added     ? "added HN"
                        : c.split     ? "split"
                                      : "estimates",
                        std::to_string(c.free_parameters), format_number("%.5g", c.fit.chi2),
                        format_number("%.1f", c.aic), format_number("%.1f", c.bic),
                        c.fit.converged ? "yes" : "no", why});
    }
    // the rule as it chose (auto_candidate.h): among the sound and converged
    // when there are such, else among the sound, else among all not stopped early
    const AutoCandidate &chosen = fit.best();
    const bool sound = !chosen.undetermined && !chosen.switched_off && !chosen.drc_in_window;
    const char *rule = !sound ? "none is sound, least BIC among those not stopped early"
                       : chosen.fit.converged ? "least BIC among the converged and sound"
                                              : "no sound one converged, least BIC among the sound";
    return std::string("   candidates (chosen: ") + rule + ", *):\n" + table(rows, "   ");
}

std::string estimates_report(const FunctionInfo &function, const SpectrumEstimates &e,
                             const ModelElements &elements, const ParameterSetup &start) {
    std::ostringstream out;
    const ConductionEstimate &c = e.conduction;
    out << "   window " << g(e.f_min) << " to " << g(e.f_max) << " Hz\n";
    if (c.plateau)
        out << "   conduction: σ′ plateau " << g(c.sigma_dc) << " S/cm from " << g(c.plateau_low)
            << " to " << g(c.plateau_high) << " Hz\n";
    else out << "   conduction: no σ′ plateau; σdc start " << g(c.sigma_dc) << " S/cm\n";
    // Tested apart from the plateau, whereas estimated_model asks for both. A response seen
    // without a plateau would be printed here and still be absent from the elements listed further
    // down.
    if (c.udr) out << "   universal response: s = " << g(c.s) << ", νc = " << g(c.nu_c) << " Hz\n";
    else out << "   universal response: not seen\n";
    out << "   ε∞ = " << g(e.eps_inf) << "\n";
    if (e.relaxations.empty()) {
        out << "   relaxations (peaks of ε″_der): none\n";
    } else {
        std::vector<std::vector<std::string>> rows = {{"peak Hz", "τ s", "Δε", "α", "β", "where"}};
        // Relaxations beyond the edge are listed too, although estimated_model counts just those
        // in the window as HN terms.
        for (const RelaxationEstimate &r : e.relaxations)
            rows.push_back({g(r.peak_frequency), g(r.tau), g(r.delta_eps), g(r.alpha), g(r.beta),
                            r.in_window ? "in the window" : "beyond the edge"});
        out << "   relaxations (peaks of ε″_der):\n" << table(rows, "     ");
    }
    if (e.drc.empty()) {
        out << "   electrode/interface steps: none\n";
    } else {
        std::vector<std::vector<std::string>> rows = {{"step Hz", "R Ω·cm", "C F/cm", "α", "β"}};
        for (const DrcEstimate &d : e.drc)
            rows.push_back({g(d.step_frequency), g(d.R), g(d.C), g(d.alpha), g(d.beta)});
        out << "   electrode/interface steps:\n" << table(rows, "     ");
    }
    out << "   elements: " << joined(element_names(elements)) << "\n";
    std::vector<std::vector<std::string>> rows = {{"parameter", "start", "min", "max", ""}};
    // start and function.parameters run in parallel: entry i of both is the same parameter, so
    // start must not be longer than the function's list.
    for (std::size_t i = 0; i < start.size(); ++i) {
        const ParameterSetting &s = start[i];
        // A parameter that is not varied and sits exactly at its default is left out. One held at
        // another value stays in the table, marked "fixed". An infinite bound gives a blank cell.
        if (!s.vary && s.value == function.parameters[i].default_value) continue;
        rows.push_back({function.parameters[i].name, format_number("%.6g", s.value),
                        std::isfinite(s.min) ? g(s.min) : "", std::isfinite(s.max) ? g(s.max) : "",
                        std::string(s.vary ? "" : "fixed") +
                            (s.log ? (s.vary ? "log scale" : ", log scale") : "")});
    }
    out << "   start values (the other parameters at their defaults):\n" << table(rows, "     ");
    return out.str();
}

}  // namespace zavo_host
