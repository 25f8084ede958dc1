// The cost function the solver sees: the spectrum's residuals as a
// function of q, one parameter block of size 1 per varied parameter (so a
// parameter held at a bound is a constant block, whose column is never
// taken), and the Jacobian by finite differences over whole-spectrum
// evaluations, its columns in parallel on a WorkPool.  Where the pool's
// threads do not divide the columns, the forward steps are evaluated in
// parts of the spectrum, and a lone evaluation (a trial point) always is:
// each point's model is the plug-in's of that point alone, so the parts
// give the bits of one evaluation.
//
// Forward differences take one evaluation per column with the step
// h = sqrt(eps) max(|q|, f); central ones two, with h = cbrt(eps) max(|q|, f)
// (f the parameter's step floor, varied_space.h).
// A step that would leave the box, or whose model cannot be evaluated, is
// taken the other way.  A local fit that stalls on forward differences
// goes on with central ones (local_fit.h).  Every column is computed the same whichever thread
// takes it, so the Jacobian has the same bits for every thread count.
//
// A trial point that moves a log-scaled parameter by more than a factor
// e^1.7 = 5.5 from the point of the last Jacobian is rejected unevaluated:
// the solver then shrinks its step.  Far from the minimum an undamped step
// can throw a relaxation time or a resistance out of the measured window,
// where the data no longer depend on it and it never comes back.  (Measured
// with bench/fit_peers.py: on the 14-parameter problem, 16 starts, the
// lowest chi2 from 20 of 20 user starts with e^1.15 (half a decade) and
// e^1.7, from 19 with a decade; single starts 3 of 20 with no limit, 4 to
// 7 with any of these.  The series of 2-parameter spectra: a median of 25
// evaluations a fit with half a decade, 16 with e^1.7.)
//
// The residuals of the last point evaluated are kept, and its Jacobian's
// columns once taken: the solver asks for the Jacobian at a point it has
// just evaluated, which then costs only the columns, and a new solve from
// the point where the last ended costs nothing to start.  So is the last
// point whose columns were taken, after a trial evaluated beyond it: a
// solve that ends on a rejected trial (its change of chi2 below the
// tolerance) ends at that point, whose Jacobian the statistics and the
// next solve then take again.
#pragma once

#include <ceres/ceres.h>

#include <atomic>
#include <vector>

#include "fit.h"
#include "residuals.h"
#include "varied_space.h"
#include "work_pool.h"

namespace zavo_host {

class DifferenceCost : public ceres::CostFunction {
   public:
    // Keeps references to `residuals`, `space` and `pool`, which must
    // outlive it; `values` is every parameter's value, the varied ones
    // overwritten from q; `pool` may be null (columns on the calling thread).
    DifferenceCost(const SpectrumResiduals &residuals, const VariedSpace &space,
                   const std::vector<double> &values, Differences differences, WorkPool *pool);

    bool Evaluate(double const *const *parameters, double *residuals,
                  double **jacobians) const override;

    // The residuals and, where `jacobian` is not null, the whole Jacobian
    // (column-major, count() x space.size()) at q.  False if the model
    // cannot be evaluated at q or beside it.
    bool evaluate_at(const double *q, double *residuals, double *jacobian) const;
    // The same, the Jacobian the columns kept at q (column-major), valid
    // until the next evaluation; null if the model cannot be evaluated at q
    // or beside it.
    const std::vector<double> *jacobian_at(const double *q, double *residuals) const;

    // Residual i alone and its row of the Jacobian, for ResidualRow.
    bool row(double const *const *parameters, std::size_t i, double *residual,
             double **jacobians) const;

    long evaluations() const { return evaluations_.load(); }

    // Whether the columns are forward differences; use_central() switches
    // to central ones from here on (the columns kept are dropped).
    bool forward() const { return differences_ == Differences::forward; }
    void use_central();

   private:
    // the residuals at q into `residuals`, where not null
    bool base(const double *q, double *residuals) const;
    bool evaluate_in_parts(const double *values, double *model, double *residuals) const;
    bool within_step_limit(const double *q) const;
    bool point(double const *const *parameters, double *residuals, double **jacobians,
               std::vector<std::size_t> &wanted) const;
    bool take_columns(const double *q, const std::vector<std::size_t> &wanted) const;
    void take_forward_in_parts(const double *q, std::vector<std::size_t> &todo) const;
    bool difference(std::size_t k, const double *q, const double *base_residuals, double *out,
                    std::size_t slot, bool forward_failed = false) const;

    const SpectrumResiduals &residuals_;
    const VariedSpace &space_;
    Differences differences_;  // forward until use_central()
    WorkPool *pool_;
    std::size_t n_;
    // scratch: one slot per column, so that columns run at once, and the
    // workers allocate nothing (a thread's first allocation sets up an arena
    // of its own, whose pages fault in).  A step's model and residuals go
    // into the column itself, which its difference then overwrites in place
    // (each residual is of its own model value alone, residuals.h); the
    // backward steps of central differences alone need a spectrum of their
    // own, allocated once the columns are central.
    mutable std::vector<std::vector<double>> slot_values_, slot_trial_, slot_minus_;
    // A point evaluated: its residuals and the Jacobian's columns taken there.
    struct Kept {
        std::vector<double> q, residuals;
        std::vector<double> jacobian;  // column-major
        std::vector<char> column;      // which columns are taken
        bool evaluated = false;        // q holds a point
        bool valid = false;            // the model could be evaluated at q
    };
    // the last point evaluated, and the last before it whose columns were
    // taken: a trial the solver rejects leaves it where it was, and a solve
    // ended there asks for that point's Jacobian again
    mutable Kept cached_, anchor_point_;
    // where the last Jacobian was taken, for the step limit
    mutable std::vector<double> anchor_;
    // whether each part of a lone evaluation could be evaluated: one part
    // per thread of the pool
    mutable std::vector<char> part_valid_;
    // the same for the forward steps of a Jacobian: so many parts a column
    std::size_t column_parts_ = 1;
    mutable std::vector<std::size_t> stepped_;
    mutable std::vector<char> step_part_valid_;
    mutable std::atomic<long> evaluations_{0};
};

// One residual of a DifferenceCost as a residual block of its own: a
// robust loss in Ceres applies to the squared norm of a block, so a loss
// per residual needs a block per residual.  Every block at the same point
// shares the one evaluation and Jacobian the DifferenceCost keeps.
class ResidualRow : public ceres::CostFunction {
   public:
    ResidualRow(const DifferenceCost &all, std::size_t i);
    bool Evaluate(double const *const *parameters, double *residuals,
                  double **jacobians) const override;

   private:
    const DifferenceCost &all_;
    std::size_t i_;
};

}  // namespace zavo_host
