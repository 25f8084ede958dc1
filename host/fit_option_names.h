// The names of the fit's choices as options and result files spell them:
// the robust losses and the finite differences (fit.h).  The command line
// and the Python module parse them here, so both accept the same words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit.h"

namespace zavo_host {

// "none", "huber", "soft_l1", "cauchy".
const char *loss_name(Loss loss);
std::optional<Loss> parse_loss(const std::string &name);
std::vector<std::string> loss_names();

// "forward", "central".
const char *differences_name(Differences differences);
std::optional<Differences> parse_differences(const std::string &name);
std::vector<std::string> differences_names();

}  // namespace zavo_host
