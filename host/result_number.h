// A number as the result file writes it: a finite one as itself, any other
// as the string "inf", "-inf" or "nan", never as null.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

namespace zavo_host {

inline nlohmann::ordered_json result_number(double v) {
    using Json = nlohmann::ordered_json;
    if (std::isfinite(v)) return Json(v);
    if (std::isnan(v)) return Json("nan");
    return Json(v > 0 ? "inf" : "-inf");
}

}  // namespace zavo_host
