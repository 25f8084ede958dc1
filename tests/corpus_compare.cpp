// Compares corpus dumps (corpus_dump.c) of several targets case by case:
//
//   corpus_compare REFERENCE OTHER...
//
// Every part of every result must be of the same class on every target
// (finite, +infinity, -infinity, NaN), and finite results must agree within
// kToleranceUlps times the case's scale, measured on the complex value as a
// whole: the difference of each part in units in the last place of the
// larger part's magnitude, so that a part that is rounding noise beside a
// large one is judged on the scale of the value.  The targets run the same
// arithmetic on the same doubles; only their maths libraries (pow, tan,
// log, atan2, exp, sin, cos, hypot) round differently, by an ulp or a few,
// and the scale the dump records says how far the case can amplify that.
// Prints the largest difference per family of cases, in ulps and in units
// of the case's scale.

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ulps per unit of scale.  The largest difference measured is 5 (see
// README, Platforms); the margin leaves room for another msvcrt than wine's.
constexpr double kToleranceUlps = 16;

struct Case {
    std::string label;
    double part[2];
    double scale;
};

double from_bits(const std::string &hex) {
    const std::uint64_t u = std::strtoull(hex.c_str(), nullptr, 16);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

bool read_dump(const char *path, std::vector<Case> &cases) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Case c;
        std::string re, im;
        if (!(fields >> c.label >> re >> im >> c.scale) || !(c.scale >= 1)) return false;
        c.part[0] = from_bits(re);
        c.part[1] = from_bits(im);
        cases.push_back(c);
    }
    return !cases.empty();
}

const char *class_of(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
    return "finite";
}

// One ulp at the magnitude of the larger finite part (the smallest
// subnormal at zero).
double ulp_of_value(const Case &c) {
    double m = 0;
    for (double p : c.part)
        if (std::isfinite(p)) m = std::fmax(m, std::fabs(p));
    return std::nextafter(m, INFINITY) - m;
}

struct Worst {
    double scaled = 0, ulps = 0;
    std::string label;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: corpus_compare REFERENCE OTHER...\n");
        return 2;
    }
    std::vector<Case> reference;
    if (!read_dump(argv[1], reference)) {
        std::fprintf(stderr, "%s: missing or malformed dump\n", argv[1]);
        return 2;
    }
    int failures = 0;
    for (int t = 2; t < argc; ++t) {
        std::vector<Case> other;
        if (!read_dump(argv[t], other) || other.size() != reference.size()) {
            std::fprintf(stderr, "%s: missing, malformed or of another corpus\n", argv[t]);
            return 2;
        }
        std::map<std::string, Worst> worst;  // by family: the label up to '/'
        std::size_t differing = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const Case &a = reference[i], &b = other[i];
            if (a.label != b.label) {
                std::fprintf(stderr, "%s: case %zu is %s, not %s\n", argv[t], i, b.label.c_str(),
                             a.label.c_str());
                return 2;
            }
            const double ulp = std::fmax(ulp_of_value(a), ulp_of_value(b));
            double ulps = 0;
            for (int p = 0; p < 2; ++p) {
                const double x = a.part[p], y = b.part[p];
                if (std::strcmp(class_of(x), class_of(y)) != 0) {
                    std::printf("CLASS %s part %d: %.17g vs %.17g\n", a.label.c_str(), p, x, y);
                    ++failures;
                } else if (std::isfinite(x)) {
                    ulps = std::fmax(ulps, std::fabs(x - y) / ulp);
                }
            }
            if (ulps > 0) ++differing;
            const double scaled = ulps / std::fmax(a.scale, b.scale);
            Worst &w = worst[a.label.substr(0, a.label.find('/'))];
            if (scaled > w.scaled) w = {scaled, ulps, a.label};
            if (scaled > kToleranceUlps) {
                std::printf("TOLERANCE %s: %.17g%+.17gi vs %.17g%+.17gi, %.0f ulps\n",
                            a.label.c_str(), a.part[0], a.part[1], b.part[0], b.part[1], ulps);
                ++failures;
            }
        }
        std::printf("%s against %s: %zu cases, %zu differ\n", argv[t], argv[1], reference.size(),
                    differing);
        for (const auto &[family, w] : worst)
            std::printf("  %-12s largest difference %5.2f scaled ulps (%.3g ulps)%s%s\n",
                        family.c_str(), w.scaled, w.ulps, w.label.empty() ? "" : " at ",
                        w.label.c_str());
    }
    if (failures != 0) std::printf("%d disagreements\n", failures);
    return failures == 0 ? 0 : 1;
}
