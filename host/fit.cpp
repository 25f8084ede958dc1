#include "fit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace zavo_host {
namespace {

// The residuals of one trial vector: the plug-in evaluates the whole
// spectrum at once, the weighting turns each point into two residuals.
class SpectrumResiduals {
   public:
    SpectrumResiduals(const Plugin &plugin, uint32_t function, const Spectrum &spectrum,
                      const ParameterSetup &setup, Weighting weighting)
        : plugin_(plugin),
          function_(function),
          spectrum_(spectrum),
          weighting_(weighting),
          varied_(varied_positions(setup)),
          values_(values_of(setup)),
          model_(2 * spectrum.size()) {
        for (int p : varied_) log_.push_back(setup[static_cast<std::size_t>(p)].log);
    }

    // The internal coordinate of a value: q = ln(value) on a log scale.
    double to_internal(std::size_t k, double value) const { return log_[k] ? std::log(value) : value; }
    double to_value(std::size_t k, double q) const { return log_[k] ? std::exp(q) : q; }

    // Ceres' dynamic cost interface: one parameter block, the varied
    // parameters in internal coordinates.  False rejects the trial vector.
    bool operator()(double const *const *blocks, double *residuals) const {
        for (std::size_t k = 0; k < varied_.size(); ++k)
            values_[static_cast<std::size_t>(varied_[k])] = to_value(k, blocks[0][k]);
        return residuals_at(values_, residuals);
    }

    bool residuals_at(const std::vector<double> &values, double *residuals) const {
        ++evaluations_;
        status_ = plugin_.calculate(function_, spectrum_.frequency, values.data(), model_.data());
        if (status_ != FITFUNC_OK) return false;
        for (std::size_t i = 0; i < spectrum_.size(); ++i) {
            const double m[2] = {model_[2 * i], model_[2 * i + 1]};
            const double d[2] = {spectrum_.eps_real[i], spectrum_.eps_imag[i]};
            for (int c = 0; c < 2; ++c) {
                double r = 0;
                switch (weighting_) {
                    case Weighting::log:
                        if (!(m[c] > 0)) return false;
                        r = std::log10(m[c]) - std::log10(d[c]);
                        break;
                    case Weighting::proportional:
                        r = (m[c] - d[c]) / std::fabs(d[c]);
                        break;
                    case Weighting::unit:
                        r = m[c] - d[c];
                        break;
                    case Weighting::modulus:
                        r = (m[c] - d[c]) / std::hypot(d[0], d[1]);
                        break;
                }
                if (!std::isfinite(r)) return false;
                residuals[2 * i + static_cast<std::size_t>(c)] = r;
            }
        }
        return true;
    }

    long evaluations() const { return evaluations_; }
    int32_t status() const { return status_; }
    const std::vector<double> &model() const { return model_; }

   private:
    const Plugin &plugin_;
    uint32_t function_;
    const Spectrum &spectrum_;
    Weighting weighting_;
    std::vector<int> varied_;
    std::vector<bool> log_;
    // scratch, written by every evaluation; one fit runs on one thread
    mutable std::vector<double> values_;
    mutable std::vector<double> model_;
    mutable long evaluations_ = 0;
    mutable int32_t status_ = FITFUNC_OK;
};

// Why the model could not be compared with the data at the last evaluation.
std::string describe_bad_start(const SpectrumResiduals &residuals, const Spectrum &spectrum,
                               Weighting weighting) {
    if (residuals.status() != FITFUNC_OK)
        return "the plug-in's evaluation returned status " + std::to_string(residuals.status());
    const std::vector<double> &model = residuals.model();
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            double m = model[2 * i + static_cast<std::size_t>(c)];
            if (!std::isfinite(m) || (weighting == Weighting::log && !(m > 0))) {
                char text[160];
                std::snprintf(text, sizeof text, "the model gives %s = %g at %g Hz (line %zu)",
                              c == 0 ? "eps'" : "eps''", m, spectrum.frequency[i], spectrum.line[i]);
                return text;
            }
        }
    }
    return "the model cannot be compared with the data";
}

// Ceres logs through glog on stderr, e.g. when the covariance is singular;
// the host reports such outcomes itself.
void silence_solver_log() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

}  // namespace

std::optional<InputError> check_fittable(const Spectrum &spectrum, const ParameterSetup &setup,
                                         Weighting weighting) {
    const std::size_t varied = varied_positions(setup).size();
    if (spectrum.size() < varied)
        return InputError{spectrum.file, 0, 0,
                          std::to_string(spectrum.size()) + " data points are fewer than the " +
                              std::to_string(varied) + " varied parameters"};
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const double d[2] = {spectrum.eps_real[i], spectrum.eps_imag[i]};
        const char *const name[2] = {"eps'", "eps''"};
        for (int c = 0; c < 2; ++c) {
            const char *need = nullptr;
            if (weighting == Weighting::log && !(d[c] > 0))
                need = "the log weighting needs positive values";
            else if (weighting == Weighting::proportional && d[c] == 0)
                need = "the proportional weighting needs non-zero values";
            if (need != nullptr)
                return InputError{spectrum.file, spectrum.line[i], 0,
                                  std::string(name[c]) + " = " + std::to_string(d[c]) + ": " + need};
        }
        if (weighting == Weighting::modulus && d[0] == 0 && d[1] == 0)
            return InputError{spectrum.file, spectrum.line[i], 0,
                              "eps' and eps'' are both 0: the modulus weighting needs |eps*| > 0"};
    }
    return std::nullopt;
}

FitResult fit_spectrum(const Plugin &plugin, const FunctionInfo &function,
                       const Spectrum &spectrum, const ParameterSetup &setup,
                       const FitOptions &options) {
    const auto started = std::chrono::steady_clock::now();
    silence_solver_log();
    FitResult result;
    result.data = spectrum.file;
    result.points = spectrum.size();
    result.varied = varied_positions(setup);
    result.values = values_of(setup);
    result.errors.assign(setup.size(), 0.0);
    const std::size_t n_varied = result.varied.size();
    const std::size_t n_residuals = 2 * spectrum.size();

    // handed to the cost function, which the problem owns; `residuals`
    // stays valid while the problem lives
    auto owned = std::make_unique<SpectrumResiduals>(plugin, function.index, spectrum, setup,
                                                     options.weighting);
    SpectrumResiduals *residuals = owned.get();
    std::vector<double> r(n_residuals);
    if (!residuals->residuals_at(result.values, r.data()))
        throw HostError(spectrum.file + ": cannot fit from these start values: " +
                        describe_bad_start(*residuals, spectrum, options.weighting));

    auto sum_of_squares = [](const std::vector<double> &v) {
        double s = 0;
        for (double x : v) s += x * x;
        return s;
    };
    if (n_varied == 0) {
        result.converged = true;
        result.solver_message = "nothing varied";
        result.chi2 = sum_of_squares(r);
        result.reduced_chi2 = result.chi2 / static_cast<double>(n_residuals);
        result.evaluations = residuals->evaluations();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    }

    std::vector<double> q(n_varied);
    for (std::size_t k = 0; k < n_varied; ++k)
        q[k] = residuals->to_internal(k, result.values[static_cast<std::size_t>(result.varied[k])]);

    auto *cost = new ceres::DynamicNumericDiffCostFunction<SpectrumResiduals, ceres::CENTRAL>(owned.release());
    cost->AddParameterBlock(static_cast<int>(n_varied));
    cost->SetNumResiduals(static_cast<int>(n_residuals));
    ceres::Problem problem;
    problem.AddResidualBlock(cost, nullptr, q.data());
    for (std::size_t k = 0; k < n_varied; ++k) {
        const ParameterSetting &s = setup[static_cast<std::size_t>(result.varied[k])];
        const int i = static_cast<int>(k);
        if (s.log) {
            if (s.min > 0) problem.SetParameterLowerBound(q.data(), i, std::log(s.min));
            if (std::isfinite(s.max)) problem.SetParameterUpperBound(q.data(), i, std::log(s.max));
        } else {
            if (std::isfinite(s.min)) problem.SetParameterLowerBound(q.data(), i, s.min);
            if (std::isfinite(s.max)) problem.SetParameterUpperBound(q.data(), i, s.max);
        }
    }

    ceres::Solver::Options solver;
    solver.minimizer_type = ceres::TRUST_REGION;
    solver.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    solver.linear_solver_type = ceres::DENSE_QR;
    solver.max_num_iterations = options.max_iterations;
    solver.function_tolerance = 1e-12;
    solver.parameter_tolerance = 1e-10;
    solver.gradient_tolerance = 1e-14;
    solver.num_threads = 1;
    solver.logging_type = ceres::SILENT;
    // a cautious first step: the default radius leaves the first step nearly
    // undamped, which can switch an element off (R -> 0) for good
    solver.initial_trust_region_radius = 100;
    ceres::Solver::Summary summary;
    ceres::Solve(solver, &problem, &summary);
    result.evaluations = residuals->evaluations();
    result.converged = summary.termination_type == ceres::CONVERGENCE;
    result.solver_message = summary.message;

    for (std::size_t k = 0; k < n_varied; ++k)
        result.values[static_cast<std::size_t>(result.varied[k])] = residuals->to_value(k, q[k]);
    if (!residuals->residuals_at(result.values, r.data()))
        throw HostError(spectrum.file + ": the model cannot be evaluated at the fitted values");
    result.chi2 = sum_of_squares(r);
    result.reduced_chi2 = result.chi2 / static_cast<double>(n_residuals - n_varied);

    // covariance of q at the solution, scaled by the reduced chi2; on a log
    // scale the standard error of the value is value * sigma_q
    ceres::Covariance::Options covariance_options;
    covariance_options.algorithm_type = ceres::DENSE_SVD;
    ceres::Covariance covariance(covariance_options);
    std::vector<double> cov(n_varied * n_varied);
    const std::vector<std::pair<const double *, const double *>> blocks = {{q.data(), q.data()}};
    bool have_covariance = covariance.Compute(blocks, &problem) &&
                           covariance.GetCovarianceBlock(q.data(), q.data(), cov.data());
    for (std::size_t k = 0; k < n_varied; ++k) {
        const std::size_t at = static_cast<std::size_t>(result.varied[k]);
        double sigma_q = std::sqrt(cov[k * n_varied + k] * result.reduced_chi2);
        double scale = setup[at].log ? std::fabs(result.values[at]) : 1.0;
        result.errors[at] = have_covariance ? sigma_q * scale : std::nan("");
    }
    if (have_covariance) {
        result.correlation.assign(n_varied, std::vector<double>(n_varied));
        for (std::size_t i = 0; i < n_varied; ++i)
            for (std::size_t j = 0; j < n_varied; ++j)
                result.correlation[i][j] =
                    cov[i * n_varied + j] / std::sqrt(cov[i * n_varied + i] * cov[j * n_varied + j]);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

ParameterSetup continue_from(const ParameterSetup &setup, const FitResult &result) {
    ParameterSetup next = setup;
    for (int p : result.varied)
        next[static_cast<std::size_t>(p)].value = result.values[static_cast<std::size_t>(p)];
    return next;
}

}  // namespace zavo_host
