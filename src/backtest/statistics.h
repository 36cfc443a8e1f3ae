#pragma once

#include <cstdint>
#include <optional>

namespace tovelmark::backtest {

// The figures of one run, summed coup by coup over all its permanences.
struct RunFigures {
    std::int64_t coups = 0;
    std::int64_t staked_coups = 0;  // coups that settled a stake
    std::int64_t units_staked = 0;
    std::int64_t units_won = 0;     // paid out, stakes on the hit number included
    std::int64_t max_drawdown = 0;  // the deepest fall of the running net below its earlier peak
    std::int64_t longest_dry = 0;   // the most staked coups in a row without a win
    std::int64_t stops = 0;         // coups after which the stop rule restarted the counter
    std::int64_t loss_limits = 0;   // how often the loss limit was reached: once per permanence at most
    // Sums over staked coups of x², x·s and s², x the coup's net and s its stake: the spread.
    std::int64_t sum_xx = 0;
    std::int64_t sum_xs = 0;
    std::int64_t sum_ss = 0;

    std::int64_t net() const { return units_won - units_staked; }

    friend bool operator==(const RunFigures&, const RunFigures&) = default;
};

// Adds coups to a run's figures in the order they were played.
class FigureCounter {
public:
    // A coup that settled `stake` units (0 for none) and paid `win` units.
    void Coup(std::int32_t stake, std::int32_t win, bool stop_fired);
    // The coup just counted crossed the loss limit.
    void LossLimit() { ++figures_.loss_limits; }
    const RunFigures& figures() const { return figures_; }

private:
    RunFigures figures_;
    std::int64_t running_net_ = 0;
    std::int64_t peak_ = 0;
    std::int64_t dry_ = 0;
};

// Return per unit staked, net / units staked, with its 95 % confidence interval: the ratio
// estimator over staked coups, standard error sqrt(Σ(x - r·s)² / (n (n - 1))) / mean(s). Under a
// fair wheel the coups' results given their stakes are independent of the past, so the interval
// holds although the bets depend on the history. None of it with fewer than two staked coups.
struct ReturnEstimate {
    std::optional<double> rate;
    std::optional<double> low;
    std::optional<double> high;
};
ReturnEstimate EstimateReturn(const RunFigures& figures);

// The house edge of a single-zero wheel on every bet: -1/37.
inline constexpr double kHouseEdge = -1.0 / 37.0;

}  // namespace tovelmark::backtest
