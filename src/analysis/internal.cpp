/*
 * The arithmetic that the tests share: binomial, chi-square and normal tail probabilities,
 * z-scores, Holm's adjustment and number formatting. The tail functions answer the cases that lie
 * outside a distribution's domain themselves and pass the rest to Boost. Nothing here keeps state,
 * so the functions can be called in any order.
 */
#include "analysis/internal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include "output/german_number.h"

namespace tovelmark::analysis::detail {

double BinomialLower(std::int64_t k, std::int64_t n, double p) {
    if (k < 0) return 0;
    if (k >= n) return 1;
    return boost::math::cdf(boost::math::binomial_distribution<>(D(n), p), D(k));
}
double BinomialUpper(std::int64_t k, std::int64_t n, double p) {
    if (k <= 0) return 1;
    if (k > n) return 0;
    // P(X >= k) is the complement of P(X <= k - 1). Boost's complement keeps tiny tails that 1 -
    // cdf would round to 0.
    return boost::math::cdf(boost::math::complement(boost::math::binomial_distribution<>(D(n), p), D(k - 1)));
}
double BinomialTwoSided(std::int64_t k, std::int64_t n, double p) {
    if (n == 0) return 1;
    return std::min(1.0, 2 * std::min(BinomialLower(k, n, p), BinomialUpper(k, n, p)));
}
double ChiSquareUpper(double x, int df) {
    if (df <= 0) return 1;
    return boost::math::cdf(boost::math::complement(boost::math::chi_squared_distribution<>(df), std::max(0.0, x)));
}
double NormalTwoSided(double z) {
    // NaN counts as no evidence (p = 1), an infinite z as the strongest (p = 0).
    if (!std::isfinite(z)) return std::isnan(z) ? 1 : 0;
    return std::min(1.0,
                    2 * boost::math::cdf(boost::math::complement(boost::math::normal_distribution<>(), std::abs(z))));
}
double ZScore(std::int64_t count, std::int64_t n, double p) {
    const double sd = std::sqrt(D(n) * p * (1 - p));
    return sd > 0 ? (D(count) - D(n) * p) / sd : 0;
}

std::vector<double> Holm(const std::vector<double>& p) {
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size());
    double running = 0;
    for (std::size_t r = 0; r < order.size(); ++r) {
        // The running maximum keeps the adjusted values in the order of the raw ones: 0.01, 0.04,
        // 0.03 give 0.03, 0.06, 0.06, because the last product, 1 * 0.04, is raised to 0.06.
        running = std::max(running, std::min(1.0, static_cast<double>(p.size() - r) * p[order[r]]));
        adjusted[order[r]] = running;
    }
    return adjusted;
}

double ChiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& expected) {
    double x = 0;
    for (std::size_t c = 0; c < observed.size(); ++c) {
        if (expected[c] > 0) x += (D(observed[c]) - expected[c]) * (D(observed[c]) - expected[c]) / expected[c];
    }
    return x;
}

std::string Decimal(double v, int decimals) { return output::GermanDecimal(v, decimals, output::Minus::Hyphen); }

}  // namespace tovelmark::analysis::detail
