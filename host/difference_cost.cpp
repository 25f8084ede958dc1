#include "difference_cost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace zavo_host {
namespace {

// a factor e^1.7 = 5.5 either way
constexpr double kLogStepLimit = 1.7;

// A lone evaluation is split into parts of at least so many points (N87,
// 201 points: 24 us on one thread, 13 us in 8 parts), and so are the
// forward steps of a Jacobian.
constexpr std::size_t kPointsPerPart = 16;

std::size_t parts_of(std::size_t points, std::size_t threads) {
    return std::max<std::size_t>(1, std::min(threads, points / kPointsPerPart));
}

}  // namespace

DifferenceCost::DifferenceCost(const SpectrumResiduals &residuals, const VariedSpace &space,
                               const std::vector<double> &values, Differences differences,
                               WorkPool *pool)
    : residuals_(residuals),
      space_(space),
      differences_(differences),
      pool_(pool),
      n_(residuals.count()) {
    set_num_residuals(static_cast<int>(n_));
    for (std::size_t k = 0; k < space.size(); ++k) mutable_parameter_block_sizes()->push_back(1);
    const std::size_t slots = space.size() + 1;  // a slot per column, one for the base point
    slot_values_.assign(slots, values);
    slot_trial_.assign(slots, std::vector<double>(space.size()));
    if (differences_ == Differences::central) use_central();
    for (Kept *kept : {&cached_, &anchor_point_}) {
        kept->residuals.assign(n_, 0.0);
        kept->jacobian.assign(n_ * space.size(), 0.0);
        kept->column.assign(space.size(), 0);
    }
    const std::size_t threads = pool_ != nullptr ? static_cast<std::size_t>(pool_->threads()) : 1;
    part_valid_.assign(parts_of(n_ / 2, threads), 0);
    // the columns in so many parts that every thread takes as many (8
    // columns on 3 threads are 3 rounds of whole columns, 8 parts of a
    // third each, 2.67 columns, so)
    column_parts_ = threads > 1 ? parts_of(n_ / 2, threads / std::gcd(threads, space.size())) : 1;
    stepped_.reserve(space.size());
    step_part_valid_.assign(space.size() * column_parts_, 0);
}

// The residuals of one point q, between two Jacobians the solver's critical
// path: its points in parts on the pool's threads, with the bits of one
// evaluation (residuals.h).
bool DifferenceCost::evaluate_in_parts(const double *values, double *model,
                                       double *residuals) const {
    const std::size_t parts = part_valid_.size();
    if (parts == 1) return residuals_.evaluate(values, model, residuals);
    const std::size_t points = n_ / 2;
    pool_->run(parts, [&](std::size_t j) {
        const std::size_t first = points * j / parts, last = points * (j + 1) / parts;
        part_valid_[j] = residuals_.evaluate(values, model, residuals, first, last - first);
    });
    return std::all_of(part_valid_.begin(), part_valid_.end(), [](char ok) { return ok != 0; });
}

bool DifferenceCost::base(const double *q, double *residuals) const {
    const std::size_t p = space_.size();
    const auto at = [&](const Kept &kept) {
        return kept.evaluated && std::equal(q, q + p, kept.q.begin());
    };
    if (!at(cached_)) {
        if (at(anchor_point_)) {
            std::swap(cached_, anchor_point_);
        } else {
            // a point with columns is kept as the anchor; a bare trial is not
            if (std::find(cached_.column.begin(), cached_.column.end(), 1) != cached_.column.end())
                std::swap(cached_, anchor_point_);
            std::vector<double> &values = slot_values_[p];
            space_.fill(q, values);
            ++evaluations_;
            // the model in the residuals' place, each residual then of its own
            cached_.valid = evaluate_in_parts(values.data(), cached_.residuals.data(),
                                              cached_.residuals.data());
            cached_.q.assign(q, q + p);
            cached_.evaluated = true;
            std::fill(cached_.column.begin(), cached_.column.end(), 0);
        }
    }
    if (!cached_.valid) return false;
    if (residuals != nullptr)
        std::copy(cached_.residuals.begin(), cached_.residuals.end(), residuals);
    return true;
}

// Takes the columns `wanted` at q (the cached point: base() ran first)
// that are not kept yet, in parallel.  False if one cannot be taken.
bool DifferenceCost::take_columns(const double *q, const std::vector<std::size_t> &wanted) const {
    std::vector<std::size_t> todo;
    for (std::size_t k : wanted)
        if (!cached_.column[k]) todo.push_back(k);
    // forward steps in parts; what is left goes the other way
    const bool in_parts = differences_ == Differences::forward && column_parts_ > 1;
    if (in_parts) take_forward_in_parts(q, todo);
    auto body = [&](std::size_t j) {
        const std::size_t k = todo[j];
        cached_.column[k] = difference(k, q, cached_.residuals.data(),
                                       cached_.jacobian.data() + k * n_, k, in_parts);
    };
    if (pool_ != nullptr) pool_->run(todo.size(), body);
    else
        for (std::size_t j = 0; j < todo.size(); ++j) body(j);
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](std::size_t k) { return cached_.column[k] != 0; });
}

// The forward differences of the columns `todo` at q, each step's spectrum
// in parts on the pool's threads (each point the plug-in's of that point
// alone: the bits of one evaluation); `todo` is left with the columns
// whose forward step leaves the box or cannot be evaluated.
void DifferenceCost::take_forward_in_parts(const double *q, std::vector<std::size_t> &todo) const {
    const std::size_t p = space_.size(), points = n_ / 2, parts = column_parts_;
    stepped_.clear();
    for (std::size_t k : todo) {
        const double scale = std::max(std::fabs(q[k]), space_.step_floor(k));
        const double to = q[k] + std::sqrt(std::numeric_limits<double>::epsilon()) * scale;
        if (to > space_.upper(k) || to < space_.lower(k)) continue;
        std::vector<double> &trial = slot_trial_[k];
        std::copy(q, q + p, trial.begin());
        trial[k] = to;
        space_.fill(trial.data(), slot_values_[k]);
        ++evaluations_;
        stepped_.push_back(k);
    }
    // each step's residuals into its column, the model in their place
    pool_->run(stepped_.size() * parts, [&](std::size_t t) {
        const std::size_t k = stepped_[t / parts], part = t % parts;
        const std::size_t first = points * part / parts, last = points * (part + 1) / parts;
        double *plus = cached_.jacobian.data() + k * n_;
        step_part_valid_[t] =
            residuals_.evaluate(slot_values_[k].data(), plus, plus, first, last - first);
    });
    for (std::size_t j = 0; j < stepped_.size(); ++j) {
        const auto valid = step_part_valid_.begin() + static_cast<std::ptrdiff_t>(j * parts);
        if (!std::all_of(valid, valid + static_cast<std::ptrdiff_t>(parts),
                         [](char ok) { return ok != 0; }))
            continue;
        const std::size_t k = stepped_[j];
        const double step = slot_trial_[k][k] - q[k];
        double *out = cached_.jacobian.data() + k * n_;  // the step's residuals
        for (std::size_t i = 0; i < n_; ++i) out[i] = (out[i] - cached_.residuals[i]) / step;
        cached_.column[k] = 1;
    }
    todo.erase(std::remove_if(todo.begin(), todo.end(),
                              [&](std::size_t k) { return cached_.column[k] != 0; }),
               todo.end());
}

// Limits how far a trial may move from the last point where a Jacobian was asked for. Only log
// coordinates count: a move of 1.5 passes, one of 2 does not. Before the first Jacobian there is
// no anchor and every point passes.
bool DifferenceCost::within_step_limit(const double *q) const {
    if (anchor_.empty()) return true;
    for (std::size_t k = 0; k < space_.size(); ++k)
        if (space_.log(k) && std::fabs(q[k] - anchor_[k]) > kLogStepLimit) return false;
    return true;
}

bool DifferenceCost::point(double const *const *parameters, double *residuals, double **jacobians,
                           std::vector<std::size_t> &wanted) const {
    const std::size_t p = space_.size();
    std::vector<double> q(p);
    for (std::size_t k = 0; k < p; ++k) q[k] = parameters[k][0];
    // Refused before the model runs; Ceres treats false at a trial point as a failed step and
    // tries a shorter one. Points that want a Jacobian are exempt, since they become the new
    // anchor.
    if (jacobians == nullptr && !within_step_limit(q.data())) return false;
    if (!base(q.data(), residuals)) return false;
    wanted.clear();
    if (jacobians == nullptr) return true;
    anchor_ = q;
    // Ceres passes null for a block whose derivatives it does not need, and that column's model
    // runs are saved.
    for (std::size_t k = 0; k < p; ++k)
        if (jacobians[k] != nullptr) wanted.push_back(k);
    return take_columns(q.data(), wanted);
}

// Column k of the Jacobian into out[0, count()), the residuals of its
// (forward) step taken there first; after a forward step that failed
// (`forward_failed`), the other way.
bool DifferenceCost::difference(std::size_t k, const double *q, const double *base_residuals,
                                double *out, std::size_t slot, bool forward_failed) const {
    std::vector<double> &values = slot_values_[slot];
    const double eps = std::numeric_limits<double>::epsilon();
    const double scale = std::max(std::fabs(q[k]), space_.step_floor(k));
    std::vector<double> &trial = slot_trial_[slot];
    std::copy(q, q + space_.size(), trial.begin());
    // the residuals at q[k] = qk into r, the model in their place
    auto at = [&](double qk, double *r) {
        trial[k] = qk;
        space_.fill(trial.data(), values);
        ++evaluations_;
        return residuals_.evaluate(values.data(), r, r);
    };
    if (differences_ == Differences::central) {
        const double h = std::cbrt(eps) * scale;
        const double up = q[k] + h, down = q[k] - h;
        const double *minus = slot_minus_[slot].data();
        if (up <= space_.upper(k) && down >= space_.lower(k) && at(up, out) &&
            at(down, slot_minus_[slot].data())) {
            const double width = up - down;  // the step as represented
            for (std::size_t i = 0; i < n_; ++i) out[i] = (out[i] - minus[i]) / width;
            return true;
        }
    }
    // one-sided: forward, else backward when the box or the model forbids it
    const double h = std::sqrt(eps) * scale;
    for (double direction : {+1.0, -1.0}) {
        if (direction > 0 && forward_failed) continue;
        const double to = q[k] + direction * h;
        if (to > space_.upper(k) || to < space_.lower(k)) continue;
        if (!at(to, out)) continue;
        const double step = to - q[k];
        for (std::size_t i = 0; i < n_; ++i) out[i] = (out[i] - base_residuals[i]) / step;
        return true;
    }
    return false;
}

void DifferenceCost::use_central() {
    differences_ = Differences::central;
    slot_minus_.assign(space_.size(), std::vector<double>(n_));
    for (Kept *kept : {&cached_, &anchor_point_})
        std::fill(kept->column.begin(), kept->column.end(), 0);
}

bool DifferenceCost::evaluate_at(const double *q, double *residuals, double *jacobian) const {
    if (jacobian == nullptr) return base(q, residuals);
    const std::vector<double> *kept = jacobian_at(q, residuals);
    if (kept == nullptr) return false;
    std::copy(kept->begin(), kept->end(), jacobian);
    return true;
}

const std::vector<double> *DifferenceCost::jacobian_at(const double *q, double *residuals) const {
    if (!base(q, residuals)) return nullptr;
    const std::size_t p = space_.size();
    anchor_.assign(q, q + p);
    std::vector<std::size_t> all(p);
    for (std::size_t k = 0; k < p; ++k) all[k] = k;
    if (!take_columns(q, all)) return nullptr;
    return &cached_.jacobian;
}

bool DifferenceCost::Evaluate(double const *const *parameters, double *residuals,
                              double **jacobians) const {
    std::vector<std::size_t> wanted;
    if (!point(parameters, residuals, jacobians, wanted)) return false;
    for (std::size_t k : wanted) std::copy_n(cached_.jacobian.data() + k * n_, n_, jacobians[k]);
    return true;
}

bool DifferenceCost::row(double const *const *parameters, std::size_t i, double *residual,
                         double **jacobians) const {
    std::vector<std::size_t> wanted;
    if (!point(parameters, nullptr, jacobians, wanted)) return false;
    residual[0] = cached_.residuals[i];
    for (std::size_t k : wanted) jacobians[k][0] = cached_.jacobian[k * n_ + i];
    return true;
}

// Takes over the parameter blocks of the whole cost, as row expects the full set. Rows of one
// DifferenceCost share its cache and must be evaluated one after another.
ResidualRow::ResidualRow(const DifferenceCost &all, std::size_t i) : all_(all), i_(i) {
    set_num_residuals(1);
    *mutable_parameter_block_sizes() = all.parameter_block_sizes();
}

bool ResidualRow::Evaluate(double const *const *parameters, double *residuals,
                           double **jacobians) const {
    return all_.row(parameters, i_, residuals, jacobians);
}

}  // namespace zavo_host
