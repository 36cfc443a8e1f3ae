#include "backtest/statistics.h"

#include <algorithm>
#include <cmath>

namespace tovelmark::backtest {

namespace {

constexpr double kZ95 = 1.959963984540054;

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
        dry_ = win > 0 ? 0 : dry_ + 1;
        f.longest_dry = std::max(f.longest_dry, dry_);
    }
    running_net_ += std::int64_t{win} - stake;
    peak_ = std::max(peak_, running_net_);
    f.max_drawdown = std::max(f.max_drawdown, peak_ - running_net_);
}

ReturnEstimate EstimateReturn(const RunFigures& f) {
    ReturnEstimate e;
    if (f.units_staked > 0) e.rate = static_cast<double>(f.net()) / static_cast<double>(f.units_staked);
    if (f.staked_coups < 2) return e;
    const double n = static_cast<double>(f.staked_coups);
    const double r = *e.rate;
    const double spread =
        static_cast<double>(f.sum_xx) - 2 * r * static_cast<double>(f.sum_xs) + r * r * static_cast<double>(f.sum_ss);
    const double mean_stake = static_cast<double>(f.units_staked) / n;
    const double error = std::sqrt(std::max(spread, 0.0) / (n * (n - 1))) / mean_stake;
    e.low = r - kZ95 * error;
    e.high = r + kZ95 * error;
    return e;
}

}  // namespace tovelmark::backtest
