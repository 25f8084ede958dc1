#include "start_tally.h"

#include <algorithm>
#include <utility>

namespace zavo_host {
namespace {

// The open fits' order: the lower chi2, then the earlier start.
bool lower(std::size_t start_a, double chi2_a, std::size_t start_b, double chi2_b) {
    return chi2_a < chi2_b || (chi2_a == chi2_b && start_a < start_b);
}

// The converged chi2 within kSameMinimum of `lowest`.
double reach_of(double lowest) { return lowest * (1 + kSameMinimum); }

void drop_above(std::vector<double> &heap, double reach) {
    while (!heap.empty() && heap.front() > reach) {
        std::pop_heap(heap.begin(), heap.end());
        heap.pop_back();
    }
}

void drop_jacobian(LocalFit &fit) {
    std::vector<double>().swap(fit.jacobian);
    std::vector<double>().swap(fit.residuals);
}

}  // namespace

bool better(const LocalFit &a, const LocalFit &b) {
    if (a.evaluable != b.evaluable) return a.evaluable;
    if (a.converged != b.converged) {
        // an unconverged fit wins only by a clear margin
        const LocalFit &c = a.converged ? a : b, &u = a.converged ? b : a;
        const bool unconverged_lower = u.chi2 < c.chi2 * (1 - kSameMinimum);
        return a.converged ? !unconverged_lower : unconverged_lower;
    }
    return a.chi2 < b.chi2;
}

bool StartTally::ahead(const Kept &a, const Kept &b) {
    return better(a.fit, b.fit) || (!better(b.fit, a.fit) && a.start < b.start);
}

void StartTally::count(std::size_t start, const LocalFit &fit) {
    aborted_ = aborted_ || fit.aborted;
    if (start == 0) {
        first_evaluable_ = fit.evaluable;
        first_message_ = fit.message;
    }
    if (!fit.converged) return;
    ++converged_;
    // The best's chi2 is at most the lowest converged chi2: a converged
    // best has the lowest (else the lowest were better), an unconverged
    // one is clearly below it.  So a converged fit beyond kSameMinimum of
    // the lowest never reaches the best, and is not kept.
    if (fit.chi2 < lowest_converged_) {
        lowest_converged_ = fit.chi2;
        drop_above(near_, reach_of(lowest_converged_));
        drop_above(near_quickly_, reach_of(lowest_converged_));
    }
    if (!(fit.chi2 <= reach_of(lowest_converged_))) return;
    near_.push_back(fit.chi2);
    std::push_heap(near_.begin(), near_.end());
    if (rules_.counting_quick && fit.iterations <= rules_.quick_iterations) {
        near_quickly_.push_back(fit.chi2);
        std::push_heap(near_quickly_.begin(), near_quickly_.end());
    }
}

void StartTally::settle(Kept kept) {
    lowest_settled_ = std::min(lowest_settled_, kept.fit.chi2);
    if (!settled_ || ahead(kept, *settled_)) settled_ = std::move(kept);
}

void StartTally::add(std::size_t start, LocalFit fit) {
    if (!rules_.keep_jacobians) drop_jacobian(fit);
    const bool open = rules_.continuing && fit.evaluable && !fit.converged &&
                      fit.iterations >= rules_.scout_iterations;
    std::lock_guard<std::mutex> lock(mutex_);
    ++starts_;
    evaluations_ += fit.evaluations;
    count(start, fit);
    if (!open) {
        settle(Kept{start, std::move(fit)});
        return;
    }
    const auto at = std::find_if(open_.begin(), open_.end(), [&](const Kept &k) {
        return lower(start, fit.chi2, k.start, k.fit.chi2);
    });
    open_.insert(at, Kept{start, std::move(fit)});
    if (open_.size() <= rules_.continued) return;
    // as many open fits below it as the rounds continue: it stays as it is
    Kept last = std::move(open_.back());
    open_.pop_back();
    lowest_left_open_ = std::min(lowest_left_open_, last.fit.chi2);
    settle(std::move(last));
}

std::vector<OpenStart> StartTally::open() const {
    std::vector<OpenStart> out;
    for (const Kept &k : open_) out.push_back({k.start, k.fit.chi2});
    return out;
}

std::vector<LocalFit> StartTally::take_open(const std::vector<std::size_t> &starts) {
    std::vector<LocalFit> out;
    for (std::size_t start : starts) {
        const auto at = std::find_if(open_.begin(), open_.end(),
                                     [&](const Kept &k) { return k.start == start; });
        out.push_back(std::move(at->fit));
        // the fit continued takes its own, at its own end
        drop_jacobian(out.back());
        open_.erase(at);
    }
    return out;
}

void StartTally::add_continued(std::size_t start, const LocalFit &scouted, LocalFit further) {
    if (!rules_.keep_jacobians) drop_jacobian(further);
    std::lock_guard<std::mutex> lock(mutex_);
    evaluations_ += further.evaluations;
    further.evaluations += scouted.evaluations;
    further.iterations += scouted.iterations;
    count(start, further);
    settle(Kept{start, std::move(further)});
}

double StartTally::lowest_chi2() const {
    return open_.empty() ? lowest_settled_ : std::min(lowest_settled_, open_.front().fit.chi2);
}

double StartTally::lowest_open_chi2() const {
    return open_.empty() ? lowest_left_open_ : std::min(open_.front().fit.chi2, lowest_left_open_);
}

const StartTally::Kept &StartTally::best_kept() const {
    const Kept *best = settled_ ? &*settled_ : nullptr;
    for (const Kept &k : open_)
        if (best == nullptr || ahead(k, *best)) best = &k;
    return *best;
}

LocalFit StartTally::take_best() {
    // the tally itself is not const
    return std::move(const_cast<Kept &>(best_kept()).fit);
}

int StartTally::reached(double chi2, bool quickly) const {
    const std::vector<double> &near = quickly ? near_quickly_ : near_;
    const double reach = reach_of(chi2);
    return static_cast<int>(
        std::count_if(near.begin(), near.end(), [&](double c) { return c <= reach; }));
}

}  // namespace zavo_host
