#include "backtest/statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/special_functions/erf.hpp>

#include "statistics/wilson.h"

namespace tovelmark::backtest {

namespace {

using statistics::kZ95;
constexpr int kPockets = 37;
constexpr int kPayout = 36;
// The smallest ln of the chance the bettor's tuning works with (see EdgeBettor::Fraction).
constexpr double kLeastLogTail = -690;

// φ(x)/(1 − Φ(x)), the inverse Mills ratio, at the x where 1 − Φ(x) = e^ℓ, for ℓ from −ln 2 (x = 0)
// down to kLeastLogTail. Read off a table on a grid in t = sqrt(−2ℓ), in which the ratio is nearly
// straight (it grows like x, and x like t), between points joined by straight lines: within 2·10⁻⁶
// of the exact ratio, and many times faster than the normal quantile on every staked coup. The
// bettor's fraction only has to be fixed before the spin, not exact, so this costs no validity.
constexpr std::size_t kMillsIntervals = 4096;
const double kMillsLeast = std::sqrt(2 * std::numbers::ln2);
const double kMillsPerStep = kMillsIntervals / (std::sqrt(-2 * kLeastLogTail) - kMillsLeast);
const std::vector<double> kMillsTable = [] {
    std::vector<double> table(kMillsIntervals + 1);
    for (std::size_t i = 0; i <= kMillsIntervals; ++i) {
        const double t = kMillsLeast + static_cast<double>(i) / kMillsPerStep;
        const double l = std::min(-t * t / 2, -std::numbers::ln2);
        const double x = std::numbers::sqrt2 * boost::math::erfc_inv(2 * std::exp(l));
        table[i] = std::exp(-x * x / 2 - l) / std::sqrt(2 * std::numbers::pi);
    }
    return table;
}();

double MillsAtLogTail(double log_tail) {
    const double at =
        std::clamp((std::sqrt(-2 * log_tail) - kMillsLeast) * kMillsPerStep, 0.0, static_cast<double>(kMillsIntervals));
    const std::size_t i = std::min(static_cast<std::size_t>(at), kMillsIntervals - 1);
    const double share = at - static_cast<double>(i);
    return kMillsTable[i] + share * (kMillsTable[i + 1] - kMillsTable[i]);
}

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

}  // namespace

double VerdictThreshold(std::uint64_t judged_with) {
    return std::log(static_cast<double>(std::max<std::uint64_t>(judged_with, 1)) / kVerdictLevel);
}

double EdgeBettor::Fraction(std::int32_t stake) const {
    if (stake <= 0 || log_wealth_ >= log_target_) return 0;  // nothing staked, or the target reached
    const double p = static_cast<double>(std::min(stake, kPockets)) / kPockets;
    const double variance = p * (1 - p);
    // The null variance the run's staked coups will have summed up by its end, projected from
    // the coups so far and this one; never less than what is known already. What is still to
    // come, this coup included, is at least this coup's own variance.
    const double so_far = variance_ + variance;
    if (so_far <= 0) return 0;  // every number covered: a hit is no gain, nothing to bet on
    const double coups = static_cast<double>(coups_ + 1);
    const double horizon = planned_ > coups_ ? static_cast<double>(planned_) : 2 * coups;
    const double remaining = so_far * horizon / coups - variance_;
    // x with 1 − Φ(x) = W/(2T), from ln W (a wealth below e^−690·T, far past any chance of
    // reaching T, counts as that: the table's range).
    const double log_tail = std::max(log_wealth_ - log_target_ - std::numbers::ln2, kLeastLogTail);
    const double mills = MillsAtLogTail(log_tail);
    const double eta = mills / std::sqrt(remaining);
    return std::min(eta * p, kMostFraction);
}

void EdgeBettor::Coup(std::int32_t stake, std::int32_t win) {
    if (stake > 0) {
        const double c = Fraction(stake);
        const double p = static_cast<double>(std::min(stake, kPockets)) / kPockets;
        // 1 + c·(37·w/(36·s) − 1): 1 − c on a loss, 1 + c·(37/s − 1) on a single hit.
        const double ratio = kPockets * static_cast<double>(win) / (kPayout * static_cast<double>(stake)) - 1;
        log_wealth_ += std::log1p(c * ratio);
        peak_ = std::max(peak_, log_wealth_);
        variance_ += p * (1 - p);
    }
    ++coups_;
}

double StoppedEvidence(double log_peak, double log_wealth, double log_threshold) {
    return log_peak >= log_threshold ? log_threshold : log_wealth;
}

std::vector<bool> EBenjaminiHochberg(const std::vector<std::optional<double>>& log_e, std::uint64_t m, double level) {
    std::vector<bool> rejected(log_e.size(), false);
    if (m == 0) return rejected;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < log_e.size(); ++i) {
        if (log_e[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&log_e](std::size_t a, std::size_t b) { return *log_e[a] > *log_e[b]; });
    const double log_m = std::log(static_cast<double>(m) / level);
    std::size_t found = 0;  // k*
    for (std::size_t k = 1; k <= order.size(); ++k) {
        if (*log_e[order[k - 1]] >= log_m - std::log(static_cast<double>(k))) found = k;
    }
    for (std::size_t k = 0; k < found; ++k) rejected[order[k]] = true;
    return rejected;
}

Share WilsonShare(std::int64_t hits, std::int64_t trials) {
    if (trials <= 0) return {};
    const statistics::ShareEstimate e = statistics::EstimateShare(hits, trials);
    return {e.share, e.low, e.high};
}

SessionNets SummariseSessions(const std::map<std::int64_t, std::int64_t>& nets) {
    SessionNets s;
    std::int64_t count = 0;
    long double sum = 0;
    for (const auto& [net, n] : nets) {
        count += n;
        sum += static_cast<long double>(net) * static_cast<long double>(n);
    }
    if (count == 0) return s;
    const long double mean = sum / static_cast<long double>(count);
    s.mean = static_cast<double>(mean);
    if (count >= 2) {
        long double squares = 0;
        for (const auto& [net, n] : nets) {
            const long double d = static_cast<long double>(net) - mean;
            squares += d * d * static_cast<long double>(n);
        }
        const double error =
            std::sqrt(static_cast<double>(squares / static_cast<long double>(count - 1)) / static_cast<double>(count));
        s.low = *s.mean - kZ95 * error;
        s.high = *s.mean + kZ95 * error;
    }
    // The smallest net with at least ⌈level·count⌉ sessions at or below it (level·count computed
    // in integers: per mille).
    const auto point = [&](std::int64_t per_mille) {
        const std::int64_t rank = std::max<std::int64_t>(1, (per_mille * count + 999) / 1000);
        std::int64_t seen = 0;
        for (const auto& [net, n] : nets) {
            seen += n;
            if (seen >= rank) return net;
        }
        return nets.rbegin()->first;
    };
    s.median = point(500);
    s.p5 = point(50);
    s.p95 = point(950);
    return s;
}

void FigureCounter::EndSession(SessionEnd end) {
    RunFigures& f = figures_;
    switch (end) {
        case SessionEnd::Won: ++f.sessions_won; break;
        case SessionEnd::Lost: ++f.sessions_lost; break;
        case SessionEnd::Open: ++f.sessions_open; break;
    }
    ++f.session_nets[running_net_ - session_start_];
    session_start_ = running_net_;
}

void FigureCounter::Coup(std::int32_t stake, std::int32_t win, bool stop_fired) {
    RunFigures& f = figures_;
    bettor_.Coup(stake, win);
    f.log_wealth = bettor_.log_wealth();
    f.log_peak = bettor_.log_peak();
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
    // The most a run can return is a hit on every staked coup: q = n/S. (1/s_max, the model's own
    // bound, lies below the estimate when small stakes hit often, and the interval missed it.)
    const double q_max = static_cast<double>(f.staked_coups) / staked;
    e.low = std::clamp(kPayout * q_low - 1, -1.0, kPayout * q_max - 1);
    e.high = std::clamp(kPayout * q_high - 1, -1.0, kPayout * q_max - 1);
    // With mixed stakes the model's variance q·S − q²·T can vanish before q reaches K/S (when
    // K·T > S²): the score interval then ends short of the estimate. The interval is widened to
    // hold it rather than claim more certainty than the data give.
    e.low = std::min(*e.low, *e.rate);
    e.high = std::max(*e.high, *e.rate);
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
