#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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
    // Staked coups by their stake s (numbers covered, 1 to 37): what the exact test needs.
    std::array<std::int64_t, 38> stake_counts{};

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

// Return per unit staked, net / units staked, with a 95 % interval. Each staked number is taken
// to hit with one unknown probability q (1/37 on a fair wheel), so the return is 36·q − 1; the
// interval holds the q whose score test does not reject: |hits − q·Σs| ≤ 1.96·sqrt(Σ s·q·(1 − s·q)),
// the variance taken at q itself, not from the sample (the Wilson interval when every stake is
// equal). It is never empty or of zero width, even when every coup lost, and lies within what is
// possible: from −100 % to 36/s − 1 for the largest stake s. It holds the house edge exactly when
// the normal test below does not reject. With the stop rule fired the bets depend on the result
// so far, and rate and interval lean towards the lucky runs: `meaningful` is false then.
struct ReturnEstimate {
    std::optional<double> rate;
    std::optional<double> low;
    std::optional<double> high;
    bool meaningful = true;
};
ReturnEstimate EstimateReturn(const RunFigures& figures);

// The test of a run against the house edge. On a fair wheel a staked coup with s numbers wins
// 36·Bernoulli(s/37), and the stake is fixed before the spin, so the sum of net + s/37 over the
// staked coups is a martingale with variance Σ 36²·(s/37)(1 − s/37), whatever rule chose the
// bets. z is that sum over the square root of this null variance. A rule that stops betting once
// ahead ends a run at a lucky moment, which the martingale does not forgive: on a fair wheel the
// runs whose stop rule fired reject at 5 % in about 12 % of cases, the others in 5 %. So p judges
// a run only when its stop rule never fired (Row::tested_p); the baseline judges the others. The
// two-sided p-value is exact for runs of at most kExactLimit staked coups: the hits are then a
// sum of independent Bernoullis with the run's stakes, their distribution the convolution of one
// binomial per stake size, and p the probability of every hit count no more likely than the one
// seen (the rule of the exact binomial test). Above it, p = 2·(1 − Φ(|z|)).
struct EdgeTest {
    std::optional<double> z;  // none without a staked coup, or when the result is certain
    std::optional<double> p;  // none without a staked coup
    bool exact = false;
};
inline constexpr std::int64_t kExactLimit = 2000;
EdgeTest TestAgainstHouseEdge(const RunFigures& figures);

// Holm's step-down adjustment of `p` (valid under any dependence between the tests); none stays
// none and does not count.
std::vector<std::optional<double>> HolmAdjust(const std::vector<std::optional<double>>& p);

// The house edge of a single-zero wheel on every bet: -1/37.
inline constexpr double kHouseEdge = -1.0 / 37.0;

}  // namespace tovelmark::backtest
