/*
 * Translates the fit's enums to words and back through one constant table per enum. Printing,
 * parsing and listing the accepted words all read the same table, so a new enumerator needs just
 * one more row to be known to all three.
 */
#include "fit_option_names.h"

namespace zavo_host {
namespace {

template <typename T>
struct Named {
    T value;
    const char *name;
};

constexpr Named<Loss> kLosses[] = {
    {Loss::none, "none"},
    {Loss::huber, "huber"},
    {Loss::soft_l1, "soft_l1"},
    {Loss::cauchy, "cauchy"},
};

constexpr Named<Differences> kDifferences[] = {
    {Differences::forward, "forward"},
    {Differences::central, "central"},
};

template <typename T, std::size_t N>
const char *name_of(const Named<T> (&table)[N], T value) {
    // A linear search, enough for tables of a few rows.
    for (const Named<T> &e : table)
        if (e.value == value) return e.name;
    // Reached by a value without a row; parse() does not accept this word back.
    return "?";
}

// The match is exact and case-sensitive: "huber" gives Loss::huber, "Huber" gives nullopt.
template <typename T, std::size_t N>
std::optional<T> parse(const Named<T> (&table)[N], const std::string &name) {
    for (const Named<T> &e : table)
        if (name == e.name) return e.value;
    return std::nullopt;
}

template <typename T, std::size_t N>
std::vector<std::string> names_of(const Named<T> (&table)[N]) {
    std::vector<std::string> names;
    for (const Named<T> &e : table) names.emplace_back(e.name);
    return names;
}

}  // namespace

const char *loss_name(Loss loss) { return name_of(kLosses, loss); }
std::optional<Loss> parse_loss(const std::string &name) { return parse(kLosses, name); }
std::vector<std::string> loss_names() { return names_of(kLosses); }

const char *differences_name(Differences differences) { return name_of(kDifferences, differences); }
std::optional<Differences> parse_differences(const std::string &name) {
    return parse(kDifferences, name);
}
std::vector<std::string> differences_names() { return names_of(kDifferences); }

}  // namespace zavo_host
