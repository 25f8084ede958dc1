#include "determinacy.h"

#include <Eigen/Dense>

#include <cmath>

namespace zavo_host {
namespace {

// The residuals of the weighting at `values`; false where one is not finite.
bool residuals(const Plugin &plugin, const FunctionInfo &function, const Spectrum &s,
               const std::vector<double> &values, Weighting weighting, std::vector<double> &model,
               Eigen::VectorXd &r) {
    if (plugin.calculate(function.index, s.frequency, values.data(), model.data()) != FITFUNC_OK)
        return false;
    // Model and residuals share one layout, two entries per point: point 3 has its real part at 6
    // and its imaginary part at 7.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double d[2] = {s.eps_real[i], s.eps_imag[i]};
        for (int c = 0; c < 2; ++c) {
            const double v =
                weighted_residual(weighting, model[2 * i + static_cast<std::size_t>(c)], d, c);
            if (!std::isfinite(v)) return false;
            r[static_cast<Eigen::Index>(2 * i + static_cast<std::size_t>(c))] = v;
        }
    }
    return true;
}

}  // namespace

Determinacy determinacy(const Plugin &plugin, const FunctionInfo &function,
                        const Spectrum &spectrum, const ParameterSetup &setup,
                        Weighting weighting) {
    Determinacy out;
    const std::vector<int> varied = varied_positions(setup);
    const Eigen::Index n = static_cast<Eigen::Index>(2 * spectrum.size());
    const Eigen::Index k = static_cast<Eigen::Index>(varied.size());
    if (k == 0 || n <= k) return out;
    std::vector<double> values = values_of(setup), model(2 * spectrum.size());
    Eigen::VectorXd r0(n), plus(n), minus(n);
    if (!residuals(plugin, function, spectrum, values, weighting, model, r0)) return out;
    Eigen::MatrixXd jacobian(n, k);
    for (Eigen::Index j = 0; j < k; ++j) {
        const std::size_t at = static_cast<std::size_t>(varied[static_cast<std::size_t>(j)]);
        const bool log = setup[at].log;
        const double q = log ? std::log(values[at]) : values[at];
        const double h = 1e-5 * std::max(1.0, std::fabs(q));
        values[at] = log ? std::exp(q + h) : q + h;
        const bool ok_plus = residuals(plugin, function, spectrum, values, weighting, model, plus);
        values[at] = log ? std::exp(q - h) : q - h;
        const bool ok_minus =
            residuals(plugin, function, spectrum, values, weighting, model, minus);
        values[at] = setup[at].value;
        if (!ok_plus || !ok_minus) return out;
        jacobian.col(j) = (plus - minus) / (2 * h);
    }
    Eigen::VectorXd scale = jacobian.colwise().norm();
    for (Eigen::Index j = 0; j < k; ++j)
        if (!(scale[j] > 0)) scale[j] = 1;  // a column of zeros: the parameter has no effect
    // the columns scaled in place, each times the inverse of its norm
    const Eigen::VectorXd inverse = scale.cwiseInverse();
    for (Eigen::Index j = 0; j < k; ++j) jacobian.col(j) *= inverse[j];
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(jacobian, Eigen::ComputeThinV);
    const Eigen::VectorXd sv = svd.singularValues();
    out.computed = true;
    out.condition = sv[k - 1] / sv[0];
    const double reduced_chi2 = r0.squaredNorm() / static_cast<double>(n - k);
    // covariance of the scaled coordinates V S^-2 V^T, back to the fit's
    out.sigma.resize(static_cast<std::size_t>(k));
    for (Eigen::Index j = 0; j < k; ++j) {
        double var = 0;
        for (Eigen::Index m = 0; m < k; ++m) {
            const double v = svd.matrixV()(j, m);
            var += sv[m] > 0 ? v * v / (sv[m] * sv[m]) : INFINITY;
        }
        out.sigma[static_cast<std::size_t>(j)] = std::sqrt(var * reduced_chi2) / scale[j];
    }
    return out;
}

}  // namespace zavo_host
