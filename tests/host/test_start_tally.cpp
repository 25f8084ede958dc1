// What a multi-start keeps of its local fits as they end (start_tally.h),
// against the same rounds over every fit kept to the end, on made-up fits
// whose chi2 fall on either side of kSameMinimum's margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "start_tally.h"

namespace zavo_host {
namespace {

constexpr int kScout = 25, kQuick = 50;

// A local fit of chi2 near 1, on either side of the margins of 1e-6 and
// on them; now and then one lower (0.999, which leaves the others short
// of the best), higher, infinite or one that could not be evaluated.
LocalFit made_up(std::mt19937 &rng) {
    static const double chi2[] = {0.999,
                                  0.999 * (1 + kSameMinimum),
                                  1 - 2e-6,
                                  1 - kSameMinimum,
                                  1 - 7e-7,
                                  1 - 3e-7,
                                  1,
                                  1,
                                  1 + 3e-7,
                                  1 + 7e-7,
                                  1 + kSameMinimum,
                                  1 + 2e-6,
                                  1.5,
                                  1e3,
                                  INFINITY};
    static const int iterations[] = {5, 24, 25, 40, 60};
    std::uniform_int_distribution<std::size_t> pick(0, 999);
    LocalFit f;
    f.evaluations = 1 + static_cast<long>(pick(rng));
    if (pick(rng) < 50) {
        f.message = "cannot be evaluated";
        return f;  // chi2 infinite, not converged
    }
    f.evaluable = true;
    f.chi2 = chi2[pick(rng) % std::size(chi2)];
    f.converged = pick(rng) % 2 == 0;
    f.iterations = iterations[pick(rng) % std::size(iterations)];
    return f;
}

bool open(const LocalFit &f) { return f.evaluable && !f.converged && f.iterations >= kScout; }

// What the rounds decide, and the counts of the result.
struct Decisions {
    std::vector<std::size_t> continued;
    double lowest_scouted = 0, lowest_open = 0;
    std::size_t best = 0;
    double best_chi2 = 0;
    bool best_converged = false;
    int converged = 0, reached = 0, reached_quickly = 0;
    long evaluations = 0;

    bool operator==(const Decisions &o) const {
        return continued == o.continued && lowest_scouted == o.lowest_scouted &&
               lowest_open == o.lowest_open && best == o.best && best_chi2 == o.best_chi2 &&
               best_converged == o.best_converged && converged == o.converged &&
               reached == o.reached && reached_quickly == o.reached_quickly &&
               evaluations == o.evaluations;
    }
};

std::ostream &operator<<(std::ostream &out, const Decisions &d) {
    out << "continued";
    for (std::size_t j : d.continued) out << " " << j;
    return out << "; lowest " << d.lowest_scouted << ", open " << d.lowest_open << "; best "
               << d.best << " (" << d.best_chi2 << (d.best_converged ? ", converged" : "")
               << "); converged " << d.converged << ", reached " << d.reached << ", quickly "
               << d.reached_quickly << "; " << d.evaluations << " evaluations";
}

// Rounds of starts: so many scouted, then the lowest so many open ones
// continued, to `continued[j]`.
struct Rounds {
    std::vector<std::size_t> starts, continuing;
    std::vector<LocalFit> scouted, continued;
};

// What the made-up fits of a trial came to: the best unconverged, a later
// fit as good as the best, converged fits short of the best.
struct Cases {
    bool unconverged_best = false, tie = false, short_of_best = false;
};

// Every fit kept to the end; decisions after each round.
std::vector<Decisions> keeping_every_fit(const Rounds &rounds, Cases &cases) {
    std::vector<LocalFit> fits;
    std::vector<bool> done;
    std::vector<Decisions> out;
    for (std::size_t r = 0; r < rounds.starts.size(); ++r) {
        Decisions d;
        for (std::size_t i = 0; i < rounds.starts[r]; ++i) {
            fits.push_back(rounds.scouted[fits.size()]);
            done.push_back(false);
        }
        d.lowest_scouted = INFINITY;
        for (const LocalFit &f : fits) d.lowest_scouted = std::min(d.lowest_scouted, f.chi2);
        std::vector<std::size_t> more;
        for (std::size_t j = 0; j < fits.size(); ++j)
            if (!done[j] && open(fits[j])) more.push_back(j);
        std::stable_sort(more.begin(), more.end(),
                         [&](std::size_t a, std::size_t b) { return fits[a].chi2 < fits[b].chi2; });
        more.resize(std::min(more.size(), rounds.continuing[r]));
        for (std::size_t j : more) {
            LocalFit further = rounds.continued[j];
            further.evaluations += fits[j].evaluations;
            further.iterations += fits[j].iterations;
            fits[j] = further;
            done[j] = true;
        }
        d.continued = more;
        d.lowest_open = INFINITY;
        for (std::size_t j = 0; j < fits.size(); ++j)
            if (!done[j] && open(fits[j])) d.lowest_open = std::min(d.lowest_open, fits[j].chi2);
        for (std::size_t j = 1; j < fits.size(); ++j)
            if (better(fits[j], fits[d.best])) d.best = j;
        d.best_chi2 = fits[d.best].chi2;
        d.best_converged = fits[d.best].converged;
        for (std::size_t j = d.best + 1; j < fits.size(); ++j)
            cases.tie =
                cases.tie || (!better(fits[j], fits[d.best]) && !better(fits[d.best], fits[j]));
        cases.unconverged_best = cases.unconverged_best || !d.best_converged;
        for (const LocalFit &f : fits) {
            d.evaluations += f.evaluations;
            if (!f.converged) continue;
            ++d.converged;
            if (f.chi2 <= d.best_chi2 * (1 + kSameMinimum)) {
                ++d.reached;
                if (f.iterations <= kQuick) ++d.reached_quickly;
            }
        }
        cases.short_of_best = cases.short_of_best || d.reached < d.converged;
        out.push_back(d);
    }
    return out;
}

// The tally, each round's fits added in a shuffled order.
std::vector<Decisions> tallied(const Rounds &rounds, std::mt19937 &rng) {
    StartRules rules;
    rules.scout_iterations = kScout;
    rules.continuing = true;
    for (std::size_t c : rounds.continuing) rules.continued += c;
    rules.counting_quick = true;
    rules.quick_iterations = kQuick;
    StartTally tally(rules);
    std::vector<Decisions> out;
    std::size_t from = 0;
    for (std::size_t r = 0; r < rounds.starts.size(); ++r) {
        Decisions d;
        std::vector<std::size_t> order(rounds.starts[r]);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = from + i;
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t j : order) tally.add(j, rounds.scouted[j]);
        from += order.size();
        d.lowest_scouted = tally.lowest_chi2();
        std::vector<OpenStart> open = tally.open();
        open.resize(std::min(open.size(), rounds.continuing[r]));
        for (const OpenStart &o : open) d.continued.push_back(o.start);
        const std::vector<LocalFit> scouted = tally.take_open(d.continued);
        std::vector<std::size_t> at(scouted.size());
        for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
        std::shuffle(at.begin(), at.end(), rng);
        for (std::size_t i : at)
            tally.add_continued(d.continued[i], scouted[i], rounds.continued[d.continued[i]]);
        d.lowest_open = tally.lowest_open_chi2();
        d.best = tally.best_start();
        d.best_chi2 = tally.best().chi2;
        d.best_converged = tally.best().converged;
        d.converged = tally.converged();
        d.reached = tally.reached(d.best_chi2, false);
        d.reached_quickly = tally.reached(d.best_chi2, true);
        d.evaluations = tally.evaluations();
        out.push_back(d);
    }
    EXPECT_EQ(tally.starts(), from);
    return out;
}

// Rounds of 4, 12 and 16 starts, 2, 4 and 8 continued (the default
// waves), and one round of 40, 4 continued (`--starts 40`): whatever order
// the fits end in, the tally decides as the rounds over every fit kept.
TEST(StartTally, DecidesAsEveryFitKeptToTheEnd) {
    std::mt19937 rng(20270105);
    const std::vector<Rounds> shapes = {{{4, 12, 16}, {2, 4, 8}, {}, {}}, {{40}, {4}, {}, {}}};
    int unconverged_best = 0, ties = 0, short_of_best = 0;
    for (int trial = 0; trial < 400; ++trial) {
        Rounds rounds = shapes[static_cast<std::size_t>(trial) % shapes.size()];
        std::size_t total = 0;
        for (std::size_t n : rounds.starts) total += n;
        for (std::size_t j = 0; j < total; ++j) {
            rounds.scouted.push_back(made_up(rng));
            // a fit continued from a point that could be evaluated can be
            rounds.continued.push_back(made_up(rng));
            rounds.continued.back().evaluable = true;
        }
        Cases cases;
        const std::vector<Decisions> every = keeping_every_fit(rounds, cases);
        for (int order = 0; order < 3; ++order) {
            const std::vector<Decisions> kept = tallied(rounds, rng);
            ASSERT_EQ(kept.size(), every.size());
            for (std::size_t r = 0; r < every.size(); ++r)
                ASSERT_EQ(kept[r], every[r]) << "trial " << trial << ", round " << r;
        }
        unconverged_best += cases.unconverged_best;
        ties += cases.tie;
        short_of_best += cases.short_of_best;
    }
    // the made-up fits reach the cases the margins and the order decide
    EXPECT_GT(unconverged_best, 10);
    EXPECT_GT(ties, 10);
    EXPECT_GT(short_of_best, 10);
}

}  // namespace
}  // namespace zavo_host
