#include "refit_warning.h"

#include <iostream>

#include "fit_option_names.h"
#include "text_format.h"
#include "weighting.h"

namespace zavo_host {

void warn_of_settings_not_taken(const std::string &params, std::size_t entry, const FitOptions &fit,
                                const FitWindow &window, const ResultSettings &recorded) {
    std::string then, now;
    const auto differs = [&](const std::string &was, const std::string &is) {
        then += (then.empty() ? "" : ", ") + was;
        now += (now.empty() ? "" : ", ") + is;
    };
    const std::string weighting = weighting_name(fit.weighting);
    if (recorded.weighting && *recorded.weighting != weighting)
        differs("--weight " + *recorded.weighting, "--weight " + weighting);
    const std::string loss = loss_name(fit.loss);
    const auto loss_text = [](const std::string &name, double scale) {
        return name == "none" ? std::string("no --loss")
                              : "--loss " + name + " --loss-scale " + format_number("%g", scale);
    };
    if (recorded.loss && (*recorded.loss != loss || (loss != "none" && recorded.loss_scale &&
                                                     *recorded.loss_scale != fit.loss_scale)))
        differs(loss_text(*recorded.loss, recorded.loss_scale.value_or(1)),
                loss_text(loss, fit.loss_scale));
    if (recorded.fmin && *recorded.fmin != window.min)
        differs(fmin_option(*recorded.fmin), fmin_option(window.min));
    if (recorded.fmax && *recorded.fmax != window.max)
        differs(fmax_option(*recorded.fmax), fmax_option(window.max));
    if (then.empty()) return;
    std::cerr << "zavo: warning: " << params << ": fit entry " << entry << " was fitted with "
              << then << "; this fit is with " << now
              << " (a result file gives the start values, not these options)\n";
}

}  // namespace zavo_host
