/*
 * Puts the files that gave no fit back into a result text that lists fits only, each at its place
 * in the series. When every file gave a fit, the text is returned unparsed.
 */
#include "series_entries.h"

#include <nlohmann/json.hpp>

namespace zavo_host {

std::string with_failed_entries(const std::string &results, const SeriesFits &series) {
    if (series.fits.size() == series.entries.size()) return results;
    using Json = nlohmann::ordered_json;
    Json root = Json::parse(results);
    Json fitted = root["fits"];
    Json entries = Json::array();
    std::size_t next = 0;
    for (const SeriesEntry &e : series.entries) {
        if (e.fit) {
            // `next` moves on fits only: for fit, failure, fit, the third entry takes fitted[1].
            // at() throws if the text has too few.
            entries.push_back(fitted.at(next++));
        } else {
            Json failed;
            failed["data"] = e.data;
            failed["error"] = e.error;
            entries.push_back(failed);
        }
    }
    root["fits"] = entries;
    return root.dump(2) + "\n";
}

}  // namespace zavo_host
