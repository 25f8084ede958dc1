// What a multi-start keeps of its local fits as they end (fit.cpp): the
// best so far, the open fits a later round may continue, and what the
// result and the waves' decisions count of the others (the starts run and
// converged, the chi2 of those that converged near the lowest); the rest of
// each fit is dropped as it ends, so that a fit's memory does not grow with
// its starts.  Whatever order the starts end in, the same is kept.  The
// fits are added on the starts' threads; the questions are asked between
// the rounds, on the fit's own.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "local_fit.h"

namespace zavo_host {

// Starts within this relative chi2 of the best reached it.
inline constexpr double kSameMinimum = 1e-6;

// Whether local fit `a` is a better result than `b`: converged first, then
// the lower chi2, an unconverged one winning over a converged one only by a
// clear margin (kSameMinimum).  A strict weak order, since no local fit's
// chi2 is NaN (a sum of squared finite residuals, or infinite): fits of
// one kind are ordered by chi2, and between kinds the margin's threshold
// c (1 - kSameMinimum) rises with c, so that an unconverged fit below it
// for one converged fit is below it for every converged fit of higher
// chi2.  So the best of a set, the earlier start of equal ones, is the
// same whatever order the set is gone through in.
bool better(const LocalFit &a, const LocalFit &b);

struct StartRules {
    // a fit is open, to be continued, when the scouting budget of so many
    // iterations ran out while it was still descending, and a budget is left
    int scout_iterations = 0;
    bool continuing = false;
    // how many open fits all the rounds continue at most: a fit with as
    // many open ones of lower chi2 is never continued, and is kept no more
    std::size_t continued = 0;
    // whether reached() counts the fits that converged quickly, in at most
    // so many iterations (the default waves' agreement)
    bool counting_quick = false;
    int quick_iterations = 0;
    // whether a kept fit keeps its residuals and Jacobian
    bool keep_jacobians = true;
};

// An open fit: its start and chi2.
struct OpenStart {
    std::size_t start;
    double chi2;
};

class StartTally {
   public:
    explicit StartTally(const StartRules &rules) : rules_(rules) {}

    // The fit of start `start` on its scouting budget, as it ends; on any
    // thread.
    void add(std::size_t start, LocalFit fit);
    // The open fits that may still be continued, the lowest chi2 first (of
    // equal ones the earlier start).
    std::vector<OpenStart> open() const;
    // Takes the open fits of `starts` out, to be continued: open no more.
    // Their residuals and Jacobian are dropped, the continued fit's own
    // taking their place.
    std::vector<LocalFit> take_open(const std::vector<std::size_t> &starts);
    // The fit continued from `scouted` (taken by take_open), as it ends; its
    // evaluations and iterations are counted on from the scouted fit's.  On
    // any thread.
    void add_continued(std::size_t start, const LocalFit &scouted, LocalFit further);

    std::size_t starts() const { return starts_; }
    long evaluations() const { return evaluations_; }  // of every local fit
    int converged() const { return converged_; }
    bool aborted() const { return aborted_; }
    // Whether start 0, the user's, could be evaluated, and if not why.
    bool first_evaluable() const { return first_evaluable_; }
    const std::string &first_message() const { return first_message_; }
    // The lowest chi2 of the fits as they stand, and of the open fits
    // (INFINITY without one).
    double lowest_chi2() const;
    double lowest_open_chi2() const;

    // The best fit (better(), the earlier start of equal ones), and its
    // start; there is one once a start was added.
    const LocalFit &best() const { return best_kept().fit; }
    std::size_t best_start() const { return best_kept().start; }
    // Takes the best fit out, at the end: the counts stay.
    LocalFit take_best();
    // The converged fits (of at most quick_iterations if `quickly`, which
    // counting_quick allows) whose chi2 is within kSameMinimum of `chi2`,
    // the best's chi2 (or any at most the lowest chi2 of the converged fits).
    int reached(double chi2, bool quickly) const;

   private:
    struct Kept {
        std::size_t start = 0;
        LocalFit fit;
    };
    static bool ahead(const Kept &a, const Kept &b);
    const Kept &best_kept() const;
    // the counts of every fit as it ends, scouted or continued
    void count(std::size_t start, const LocalFit &fit);
    // a fit no round continues: the best so far, or dropped
    void settle(Kept kept);

    StartRules rules_;
    std::mutex mutex_;  // held by add and add_continued
    std::size_t starts_ = 0;
    long evaluations_ = 0;
    int converged_ = 0;
    bool aborted_ = false;
    bool first_evaluable_ = false;
    std::string first_message_;
    std::optional<Kept> settled_;  // the best of the fits not open
    double lowest_settled_ = INFINITY;
    std::vector<Kept> open_;              // the open fits that may be continued, in open()'s order
    double lowest_left_open_ = INFINITY;  // of the open fits no round continues
    // the chi2 of the converged fits within kSameMinimum of the lowest of
    // them (max-heaps; the other of only the quick ones): the best's chi2
    // is at most that lowest, so no fit beyond it reached the best.  The one
    // memory that grows with the starts, 8 bytes a start that converged
    // near the lowest chi2 (the counts are exact whichever converged fit
    // turns out lowest).
    double lowest_converged_ = INFINITY;
    std::vector<double> near_, near_quickly_;
};

}  // namespace zavo_host
