#include "local_fit.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "covariance.h"
#include "difference_cost.h"

namespace zavo_host {
namespace {

// The first-order test, both scale-free: the cosine between the residual
// vector and each free column of the Jacobian (the gradient scaled by both
// lengths, as MINPACK's gtol takes it) at most kGradientTolerance, and the
// Gauss-Newton step still open over the free parameters at most
// kStepTolerance standard errors long (in the metric J^T J / reduced chi2:
// sqrt(|P r|^2 / |r|^2 * degrees of freedom), P the projection on the
// columns' range).
constexpr double kGradientTolerance = 1e-3;
constexpr double kStepTolerance = 0.05;

std::unique_ptr<ceres::LossFunction> make_loss(const FitOptions &options) {
    switch (options.loss) {
        case Loss::none: return nullptr;
        case Loss::huber: return std::make_unique<ceres::HuberLoss>(options.loss_scale);
        case Loss::soft_l1: return std::make_unique<ceres::SoftLOneLoss>(options.loss_scale);
        case Loss::cauchy: return std::make_unique<ceres::CauchyLoss>(options.loss_scale);
    }
    return nullptr;
}

ceres::Solver::Options solver_options(int iterations) {
    ceres::Solver::Options o;
    o.minimizer_type = ceres::TRUST_REGION;
    o.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    o.linear_solver_type = ceres::DENSE_QR;
    o.max_num_iterations = iterations;
    o.function_tolerance = 1e-8;
    o.parameter_tolerance = 1e-10;
    o.gradient_tolerance = 1e-14;
    // the projected line search of a bounded problem: quadratic
    // interpolation needs no gradient at the trial points, so no Jacobian
    o.line_search_interpolation_type = ceres::QUADRATIC;
    // a model that cannot be evaluated in part of the box rejects steps
    // there; that alone does not end the solve
    o.max_num_consecutive_invalid_steps = 20;
    o.num_threads = 1;
    o.logging_type = ceres::SILENT;
    // a cautious first step: the default radius leaves the first step nearly
    // undamped, which can switch an element off (R -> 0) for good
    o.initial_trust_region_radius = 100;
    return o;
}

// The residuals and Jacobian with the loss's weights: the gradient of the
// robust cost is J~^T r~ (the loss's curvature term left out, as Ceres does
// for a step).  `loss` is not null.
void weigh(const ceres::LossFunction *loss, std::vector<double> &r, std::vector<double> &jacobian,
           std::size_t p) {
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i) {
        double rho[3] = {r[i] * r[i], 1, 0};
        loss->Evaluate(r[i] * r[i], rho);
        const double w = std::sqrt(std::max(rho[1], 0.0));
        r[i] *= w;
        for (std::size_t k = 0; k < p; ++k) jacobian[k * n + i] *= w;
    }
}

// Ends a solve once a parameter not held has stood on a bound for two
// successful steps: the projected steps of a coupled problem crawl there,
// and the active-set loop holds it.  A parameter released because its
// gradient pointed in can still be pushed back by the coupled step; it is
// watched like any other, or it crawls along the bound to the iteration
// limit.
class BoundWatch : public ceres::IterationCallback {
   public:
    BoundWatch(const VariedSpace &space, const std::vector<double> &q,
               const std::vector<bool> &held)
        : space_(space), q_(q), held_(held), standing_(q.size(), 0) {}

    ceres::CallbackReturnType operator()(const ceres::IterationSummary &summary) override {
        if (!summary.step_is_successful) return ceres::SOLVER_CONTINUE;
        for (std::size_t k = 0; k < q_.size(); ++k) {
            const bool on = q_[k] <= space_.lower(k) || q_[k] >= space_.upper(k);
            standing_[k] = on && !held_[k] ? standing_[k] + 1 : 0;
            if (standing_[k] >= 2) {
                stopped_ = true;
                return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
            }
        }
        return ceres::SOLVER_CONTINUE;
    }

    bool stopped() const { return stopped_; }

   private:
    const VariedSpace &space_;
    const std::vector<double> &q_;
    const std::vector<bool> &held_;
    std::vector<int> standing_;
    bool stopped_ = false;
};

// Abandons a solve at the end of an iteration once the host asks the fit
// to stop (a signal): a long fit stops within one iteration, not when it ends.
class StopRequest : public ceres::IterationCallback {
   public:
    explicit StopRequest(const std::function<bool()> &stop) : stop_(stop) {}

    ceres::CallbackReturnType operator()(const ceres::IterationSummary &) override {
        return stop_() ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
    }

   private:
    const std::function<bool()> &stop_;
};

// One solve of the parameters not held, from q (updated in place).
struct Solve {
    bool converged = false;    // Ceres's own convergence
    bool interrupted = false;  // ended by the BoundWatch
    int iterations = 0;
    std::string message;
};

Solve solve_free(DifferenceCost &cost, const std::vector<std::unique_ptr<ResidualRow>> &rows,
                 ceres::LossFunction *loss, const VariedSpace &space, std::vector<double> &q,
                 const std::vector<bool> &held, int iterations, const std::function<bool()> &stop) {
    ceres::Problem::Options po;
    po.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    po.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(po);
    std::vector<double *> blocks;
    for (double &qk : q) blocks.push_back(&qk);
    if (loss == nullptr) problem.AddResidualBlock(&cost, nullptr, blocks);
    else
        for (const auto &row : rows) problem.AddResidualBlock(row.get(), loss, blocks);
    for (std::size_t k = 0; k < q.size(); ++k) {
        if (std::isfinite(space.lower(k)))
            problem.SetParameterLowerBound(blocks[k], 0, space.lower(k));
        if (std::isfinite(space.upper(k)))
            problem.SetParameterUpperBound(blocks[k], 0, space.upper(k));
        if (held[k]) problem.SetParameterBlockConstant(blocks[k]);
    }
    ceres::Solver::Options options = solver_options(iterations);
    BoundWatch watch(space, q, held);
    options.callbacks.push_back(&watch);
    std::optional<StopRequest> stop_request;
    if (stop) options.callbacks.push_back(&stop_request.emplace(stop));
    options.update_state_every_iteration = true;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    Solve out;
    out.converged = summary.termination_type == ceres::CONVERGENCE;
    out.interrupted = watch.stopped();
    // a problem Ceres refuses before its first iteration counts -1 of each
    out.iterations =
        std::max(0, summary.num_successful_steps) + std::max(0, summary.num_unsuccessful_steps);
    out.message = summary.message;
    return out;
}

// What the residuals r and Jacobian (column-major, loss weights applied) say
// at q; `plain` are the residuals without the loss's weights.
struct Examination {
    std::vector<bool> hold;       // on a bound with the gradient pointing out
    std::vector<BoundSide> side;  // the bound each held parameter is on
    double cosine = 0;            // the largest |cos(r, column)| of the others
    double open_step = 0;         // the Gauss-Newton step left, in standard errors
    bool first_order = false;
};

Examination examine(const SpectrumResiduals &residuals, const VariedSpace &space,
                    const std::vector<double> &q, const std::vector<double> &r,
                    const double *jacobian, const std::vector<double> &plain) {
    const std::size_t p = q.size(), n = r.size();
    Examination e;
    e.hold.assign(p, false);
    e.side.assign(p, 0);
    double rnorm = 0;
    for (double x : r) rnorm += x * x;
    rnorm = std::sqrt(rnorm);
    for (std::size_t k = 0; k < p; ++k) {
        double g = 0, length = 0;
        for (std::size_t i = 0; i < n; ++i) {
            g += jacobian[k * n + i] * r[i];
            length += jacobian[k * n + i] * jacobian[k * n + i];
        }
        const bool low = q[k] <= space.lower(k), high = q[k] >= space.upper(k);
        e.hold[k] = (low && g > 0) || (high && g < 0);
        if (e.hold[k]) e.side[k] = low ? -1 : +1;
        // a zero column or a perfect fit leaves nothing to descend
        if (!e.hold[k] && length > 0 && rnorm > 0)
            e.cosine = std::max(e.cosine, std::fabs(g) / (std::sqrt(length) * rnorm));
    }
    std::vector<bool> free(p);
    for (std::size_t k = 0; k < p; ++k) free[k] = !e.hold[k];
    const JacobianAnalysis a =
        analyse_jacobian(jacobian, r, space, q, free, 1.0, std::vector<std::string>(p));
    const double dof = std::max(1.0, static_cast<double>(n) - static_cast<double>(p));
    e.open_step = rnorm > 0 ? std::sqrt(a.predicted_decrease / (rnorm * rnorm) * dof) : 0.0;
    // rounding level is that of the residuals themselves: a robust loss of a
    // tiny scale weighs every residual down to its scale (Cauchy's to about
    // the scale, Huber's to the root of scale times residual) and so says
    // nothing of how close the model is
    double plain_norm = 0;
    for (double x : plain) plain_norm += x * x;
    e.first_order = (e.cosine <= kGradientTolerance && e.open_step <= kStepTolerance) ||
                    std::sqrt(plain_norm) <= residuals.negligible();
    return e;
}

}  // namespace

std::string iteration_limit_message(int limit) {
    return "the iteration limit (" + std::to_string(limit) + ") was reached";
}

LocalFit fit_locally(const SpectrumResiduals &residuals, const VariedSpace &space,
                     const std::vector<double> &values, const std::vector<double> &q0,
                     const FitOptions &options, WorkPool *pool) {
    const std::size_t p = space.size(), n = residuals.count();
    LocalFit out;
    out.q = q0;
    out.side.assign(p, 0);
    out.residuals.assign(n, 0.0);
    const auto stop = [&options] { return options.stop && options.stop(); };
    if (stop()) {
        out.aborted = true;
        return out;
    }
    DifferenceCost cost(residuals, space, values, options.differences, pool);
    if (!cost.evaluate_at(out.q.data(), out.residuals.data(), nullptr)) {
        std::vector<double> at = values;
        space.fill(out.q.data(), at);
        out.message = residuals.describe_failure(at.data());
        out.evaluations = cost.evaluations();
        return out;
    }
    out.evaluable = true;
    const std::unique_ptr<ceres::LossFunction> loss = make_loss(options);
    std::vector<std::unique_ptr<ResidualRow>> rows;
    if (loss != nullptr)
        for (std::size_t i = 0; i < n; ++i) rows.push_back(std::make_unique<ResidualRow>(cost, i));

    std::vector<bool> held(p, false);
    int stalls = 0;
    const int rounds = static_cast<int>(2 * p) + 4;
    for (int round = 0;; ++round) {
        Solve solve;
        if (std::find(held.begin(), held.end(), false) == held.end()) {
            solve.converged = true;
            // nothing varied: the start is the result, its statistics those of the start
            solve.message = p == 0 ? "no parameter is varied: the start values are the result"
                                   : "every varied parameter is held at a bound";
        } else if (out.iterations >= options.max_iterations) {
            solve.message = "the iteration limit was reached";
        } else {
            // the last round's Jacobian is taken again after the solve, whose
            // own Jacobians take its place meanwhile
            std::vector<double>().swap(out.jacobian);
            solve = solve_free(cost, rows, loss.get(), space, out.q, held,
                               options.max_iterations - out.iterations, options.stop);
            out.iterations += solve.iterations;
            if (stop()) {
                out.aborted = true;
                out.evaluations = cost.evaluations();
                return out;
            }
        }
        out.message = solve.message;

        // the Jacobian the cost keeps is examined, and copied once the
        // examination has let go of its own
        const std::vector<double> *jacobian = cost.jacobian_at(out.q.data(), out.residuals.data());
        if (jacobian == nullptr) {
            out.jacobian.assign(n * p, 0.0);
            out.message = "the model cannot be evaluated beside the solution";
            break;
        }
        // without a loss every weight is 1, and the residuals and Jacobian
        // are examined as they are
        std::vector<double> weighed_r, weighed_jacobian;
        if (loss != nullptr) {
            weighed_r = out.residuals;
            weighed_jacobian = *jacobian;
            weigh(loss.get(), weighed_r, weighed_jacobian, p);
        }
        const Examination e =
            examine(residuals, space, out.q, loss != nullptr ? weighed_r : out.residuals,
                    loss != nullptr ? weighed_jacobian.data() : jacobian->data(), out.residuals);
        out.jacobian = *jacobian;
        out.side = e.side;
        out.gradient_cosine = e.cosine;
        out.open_step = e.open_step;
        // the set held next: after a solve the watch ended, also whatever it
        // found standing on a bound (the step pushed it there, whatever the
        // gradient says away from the optimum of the others); a held
        // parameter is released only after a solve that ended on its own,
        // where its gradient is the multiplier of its bound and pointing in
        // means chi2 falls inside
        std::vector<bool> next = e.hold;
        if (solve.interrupted)
            for (std::size_t k = 0; k < p; ++k)
                next[k] = held[k] || out.q[k] <= space.lower(k) || out.q[k] >= space.upper(k);
        const bool settled = next == held;
        if (settled && e.first_order && solve.converged && !solve.interrupted) {
            out.converged = true;
            break;
        }
        if (round + 1 >= rounds || out.iterations >= options.max_iterations) {
            // the last solve's own word speaks of that solve alone, or of
            // the watch that ended it
            if (solve.converged)
                out.message = !settled
                                  ? "the bounds held did not settle"
                                  : "the solver stopped where a step would still lower chi2 (" +
                                        out.message + ")";
            else if (out.iterations >= options.max_iterations)
                out.message = iteration_limit_message(options.max_iterations);
            else if (solve.interrupted) out.message = "the bounds held did not settle";
            break;
        }
        // a stall on forward differences: the model's rounding can make
        // them too coarse for the last steps (the Dyre term's logarithm
        // near 0), so the rest of this fit takes central ones
        if (settled && !e.first_order && !solve.interrupted && solve.converged && cost.forward()) {
            cost.use_central();
            continue;
        }
        if (settled && !e.first_order && !solve.interrupted && ++stalls > 2) {
            out.message =
                "the solver stopped where a step would still lower chi2 (" + out.message + ")";
            break;
        }
        held = next;
    }
    out.chi2 = 0;
    for (double x : out.residuals) out.chi2 += x * x;
    out.evaluations = cost.evaluations();
    out.differences = cost.forward() ? Differences::forward : Differences::central;
    return out;
}

}  // namespace zavo_host
