#include "covariance.h"

#include <Eigen/Dense>

#include <cmath>

namespace zavo_host {
namespace {

constexpr double kNullRatio = 1e-7;
constexpr double kNullComponent = 0.1;

struct Decomposition {
    std::vector<std::size_t> columns;  // varied parameters taken
    Eigen::VectorXd scale;             // their column norms
    Eigen::JacobiSVD<Eigen::MatrixXd> svd;
    Eigen::Index rank = 0;
};

// The scaled columns `columns` of `jacobian` decomposed; their left singular
// vectors only `with_u`.
Decomposition decompose(const double *jacobian, std::size_t rows,
                        const std::vector<std::size_t> &columns, bool with_u) {
    Decomposition d;
    d.columns = columns;
    const Eigen::Index m = static_cast<Eigen::Index>(columns.size());
    Eigen::MatrixXd a(static_cast<Eigen::Index>(rows), m);
    d.scale.resize(m);
    for (Eigen::Index j = 0; j < m; ++j) {
        for (std::size_t i = 0; i < rows; ++i)
            a(static_cast<Eigen::Index>(i), j) =
                jacobian[columns[static_cast<std::size_t>(j)] * rows + i];
        const double norm = a.col(j).norm();
        d.scale(j) = norm;
        // a zero column stays zero: its direction is null
        if (norm > 0 && std::isfinite(norm)) a.col(j) /= norm;
        else a.col(j).setZero();
    }
    d.svd.compute(a, with_u ? Eigen::ComputeThinU | Eigen::ComputeThinV : Eigen::ComputeThinV);
    const Eigen::VectorXd &s = d.svd.singularValues();
    const double largest = s.size() > 0 ? s(0) : 0;
    while (d.rank < s.size() && s(d.rank) > kNullRatio * largest && s(d.rank) > 0) ++d.rank;
    return d;
}

// Marks the parameters along the directions `d` does not resolve; true if
// there were any.
bool mark_unresolved(const Decomposition &d, const std::vector<std::string> &names,
                     JacobianAnalysis &out) {
    const Eigen::MatrixXd &v = d.svd.matrixV();
    bool any = false;
    // The columns of V from rank onwards are the unresolved directions; their components belong to
    // the columns taken, and d.columns maps them back to varied parameters.
    for (Eigen::Index n = d.rank; n < v.cols(); ++n) {
        std::vector<std::size_t> along;
        for (Eigen::Index j = 0; j < v.rows(); ++j)
            if (std::fabs(v(j, n)) > kNullComponent)
                along.push_back(d.columns[static_cast<std::size_t>(j)]);
        for (std::size_t k : along) {
            // A parameter keeps the reason from the first direction that marked it. If a direction
            // runs along A and B, A's reason names B and B's names A.
            if (out.undetermined[k]) continue;
            out.undetermined[k] = true;
            any = true;
            std::string with;
            for (std::size_t other : along)
                if (other != k) with += (with.empty() ? "" : ", ") + names[other];
            out.why[k] = with.empty() ? "the data do not depend on it"
                                      : "the data do not resolve it from " + with;
        }
    }
    return any;
}

}  // namespace

JacobianAnalysis analyse_jacobian(const double *jacobian, const std::vector<double> &residuals,
                                  const VariedSpace &space, const std::vector<double> &q,
                                  const std::vector<bool> &free, double variance,
                                  const std::vector<std::string> &names) {
    const std::size_t p = space.size(), rows = residuals.size();
    JacobianAnalysis out;
    out.sigma.assign(p, NAN);
    out.undetermined.assign(p, false);
    out.why.assign(p, "");
    out.correlation.assign(p, std::vector<double>(p, NAN));

    std::vector<std::size_t> columns;
    for (std::size_t k = 0; k < p; ++k)
        if (free[k]) columns.push_back(k);
    if (columns.empty()) return out;

    const Eigen::Map<const Eigen::VectorXd> r(residuals.data(), static_cast<Eigen::Index>(rows));
    Decomposition d = decompose(jacobian, rows, columns, true);
    {
        // the Gauss-Newton step removes the part of r in the columns' range
        const Eigen::VectorXd along = d.svd.matrixU().leftCols(d.rank).transpose() * r;
        out.predicted_decrease = along.squaredNorm();
    }

    // the covariance of the determined ones: each pass marks the parameters
    // along unresolved directions, and those whose standard error spans
    // more than their range, and takes the rest again
    for (int pass = 0; pass < 4; ++pass) {
        if (pass > 0) {
            std::vector<std::size_t> kept;
            for (std::size_t k : columns)
                if (!out.undetermined[k]) kept.push_back(k);
            if (kept.empty()) return out;
            // the covariance needs V and the singular values alone (the
            // rotations that make them do not depend on U); the last
            // decomposition goes before the next is made
            d = Decomposition();
            d = decompose(jacobian, rows, kept, false);
        }
        const std::vector<std::size_t> &kept = d.columns;
        const Eigen::Index m = static_cast<Eigen::Index>(kept.size());
        bool marked = mark_unresolved(d, names, out);
        Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(m, m);
        for (Eigen::Index n = 0; n < d.rank; ++n) {
            const double s = d.svd.singularValues()(n);
            cov += d.svd.matrixV().col(n) * d.svd.matrixV().col(n).transpose() / (s * s);
        }
        for (Eigen::Index j = 0; j < m && !marked; ++j) {
            const std::size_t k = kept[static_cast<std::size_t>(j)];
            const double sigma = std::sqrt(cov(j, j) * variance) / d.scale(j);
            const double width = space.upper(k) - space.lower(k);
            std::string why;
            if (!std::isfinite(sigma)) why = "the data do not depend on it";
            else if (space.log(k) && sigma > std::log(100.0))
                why = "its standard error spans more than a factor of 100";
            else if (!space.log(k) && std::isfinite(width) && sigma > width)
                why = "its standard error spans more than its bounds";
            else if (!space.log(k) && !std::isfinite(width) && q[k] != 0 &&
                     sigma > 100 * std::fabs(q[k]))
                why = "its standard error is more than 100 times its value";
            if (why.empty()) continue;
            out.undetermined[k] = true;
            out.why[k] = why;
            marked = true;
        }
        if (marked) continue;
        for (Eigen::Index j = 0; j < m; ++j) {
            const std::size_t k = kept[static_cast<std::size_t>(j)];
            out.sigma[k] = std::sqrt(cov(j, j) * variance) / d.scale(j);
            for (Eigen::Index i = 0; i < m; ++i)
                out.correlation[k][kept[static_cast<std::size_t>(i)]] =
                    cov(j, i) / std::sqrt(cov(j, j) * cov(i, i));
        }
        return out;
    }
    return out;
}

}  // namespace zavo_host
