#include "backtest/statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/special_functions/erf.hpp>

namespace tovelmark::backtest {

namespace {

constexpr double kZ95 = 1.959963984540054;
constexpr int kPockets = 37;
constexpr double kPayout = 36;

// The relative tolerance under which two hit counts count as equally likely (that of SciPy's
// binomial test), so rounding in the convolution does not drop the mirror of the observed count.
constexpr double kLikelihoodTolerance = 1e-7;

// The distribution of the number of hits of a run on a fair wheel: one binomial per stake size.
std::vector<double> HitDistribution(const RunFigures& f) {
    std::vector<double> pmf{1.0};
    for (int stake = 1; stake <= kPockets; ++stake) {
        const std::int64_t count = f.stake_counts[static_cast<std::size_t>(stake)];
        if (count == 0) continue;
        const boost::math::binomial_distribution<double> binomial(static_cast<double>(count),
                                                                  static_cast<double>(stake) / kPockets);
        std::vector<double> part(static_cast<std::size_t>(count) + 1);
        for (std::size_t k = 0; k < part.size(); ++k) part[k] = boost::math::pdf(binomial, static_cast<double>(k));
        std::vector<double> sum(pmf.size() + part.size() - 1, 0.0);
        for (std::size_t i = 0; i < pmf.size(); ++i) {
            if (pmf[i] == 0) continue;
            for (std::size_t k = 0; k < part.size(); ++k) sum[i + k] += pmf[i] * part[k];
        }
        pmf = std::move(sum);
    }
    return pmf;
}

// Σ over staked coups of p(1 − p), p = s/37: the null variance of the hit count.
double HitVariance(const RunFigures& f) {
    double v = 0;
    for (int stake = 1; stake <= kPockets; ++stake) {
        const double p = static_cast<double>(stake) / kPockets;
        v += static_cast<double>(f.stake_counts[static_cast<std::size_t>(stake)]) * p * (1 - p);
    }
    return v;
}

int LargestStake(const RunFigures& f) {
    for (int stake = kPockets; stake >= 1; --stake) {
        if (f.stake_counts[static_cast<std::size_t>(stake)] > 0) return stake;
    }
    return 0;
}

}  // namespace

void FigureCounter::Coup(std::int32_t stake, std::int32_t win, bool stop_fired) {
    RunFigures& f = figures_;
    ++f.coups;
    if (stop_fired) ++f.stops;
    f.units_won += win;
    if (stake > 0) {
        const std::int64_t x = std::int64_t{win} - stake;
        ++f.staked_coups;
        f.units_staked += stake;
        f.sum_xx += x * x;
        f.sum_xs += x * stake;
        f.sum_ss += std::int64_t{stake} * stake;
        ++f.stake_counts[static_cast<std::size_t>(std::min(stake, kPockets))];
        dry_ = win > 0 ? 0 : dry_ + 1;
        f.longest_dry = std::max(f.longest_dry, dry_);
    }
    running_net_ += std::int64_t{win} - stake;
    peak_ = std::max(peak_, running_net_);
    f.max_drawdown = std::max(f.max_drawdown, peak_ - running_net_);
}

ReturnEstimate EstimateReturn(const RunFigures& f) {
    ReturnEstimate e;
    e.meaningful = f.stops == 0;
    if (f.units_staked <= 0) return e;
    const double staked = static_cast<double>(f.units_staked);
    e.rate = static_cast<double>(f.net()) / staked;
    // The q with (K − q·S)² = z²·(q·S − q²·T), K hits, S = Σs, T = Σs²: the roots of
    // q²(S² + z²T) − q(2KS + z²S) + K² = 0, both in [0, 1/s_max].
    const double hits = static_cast<double>(f.units_won) / kPayout;
    const double squares = static_cast<double>(f.sum_ss);
    const double z2 = kZ95 * kZ95;
    const double a = staked * staked + z2 * squares;
    const double b = 2 * hits * staked + z2 * staked;
    const double root = std::sqrt(std::max(b * b - 4 * a * hits * hits, 0.0));
    // The smaller root written as 2c / (b + root) keeps its digits when K is small.
    const double q_low = 2 * hits * hits / (b + root);
    const double q_high = (b + root) / (2 * a);
    const double q_max = 1.0 / LargestStake(f);
    e.low = std::clamp(kPayout * q_low - 1, -1.0, kPayout * q_max - 1);
    e.high = std::clamp(kPayout * q_high - 1, -1.0, kPayout * q_max - 1);
    return e;
}

EdgeTest TestAgainstHouseEdge(const RunFigures& f) {
    EdgeTest t;
    if (f.staked_coups <= 0) return t;
    const double variance = HitVariance(f);
    const double hits = static_cast<double>(f.units_won) / kPayout;
    const double deviation = hits - static_cast<double>(f.units_staked) / kPockets;
    if (variance > 0) t.z = deviation / std::sqrt(variance);
    if (f.staked_coups <= kExactLimit) {
        const std::vector<double> pmf = HitDistribution(f);
        const auto seen = static_cast<std::size_t>(f.units_won / static_cast<std::int64_t>(kPayout));
        const double level = seen < pmf.size() ? pmf[seen] * (1 + kLikelihoodTolerance) : 0;
        double p = 0;
        for (double mass : pmf) p += mass <= level ? mass : 0;
        t.p = std::min(p, 1.0);
        t.exact = true;
    } else {
        t.p = t.z ? boost::math::erfc(std::abs(*t.z) / std::sqrt(2.0)) : 1.0;
    }
    return t;
}

std::vector<std::optional<double>> HolmAdjust(const std::vector<std::optional<double>>& p) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&p](std::size_t a, std::size_t b) { return *p[a] < *p[b]; });
    std::vector<std::optional<double>> adjusted(p.size());
    const double m = static_cast<double>(order.size());
    double running = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        running = std::max(running, std::min(1.0, (m - static_cast<double>(rank)) * *p[order[rank]]));
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

}  // namespace tovelmark::backtest
