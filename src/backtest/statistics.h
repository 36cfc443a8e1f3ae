#pragma once

#include <array>
#include <cstdint>
#include <map>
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
    std::int64_t stops = 0;         // times the stop rule fired: once per stop, not per coup held
    std::int64_t loss_limits = 0;   // how often the loss limit was reached: once per session at most
    // Sessions (what a player plays between two Resets) by how they ended, and their nets: session
    // net -> how many sessions ended with it. Exact, so median and percentiles need no sample.
    std::int64_t sessions_won = 0;
    std::int64_t sessions_lost = 0;
    std::int64_t sessions_open = 0;
    std::map<std::int64_t, std::int64_t> session_nets;
    // EdgeBettor's wealth: ln at the run's end (an e-value) and ln of its highest point.
    double log_wealth = 0;
    double log_peak = 0;
    // Sums over staked coups of x², x·s and s², x the coup's net and s its stake: the spread.
    std::int64_t sum_xx = 0;
    std::int64_t sum_xs = 0;
    std::int64_t sum_ss = 0;
    // Staked coups by their stake s (numbers covered, 1 to 37): what the exact test needs.
    std::array<std::int64_t, 38> stake_counts{};

    std::int64_t net() const { return units_won - units_staked; }
    std::int64_t sessions() const { return sessions_won + sessions_lost + sessions_open; }

    friend bool operator==(const RunFigures&, const RunFigures&) = default;
};

// A test by betting that a run does better than the house edge, valid whatever rule chose the
// bets, stopped them or ended the run.
//
// Before each staked coup the stake s (units, one per number) is fixed by the table, so a hit has
// the chance p = s/37 on a fair wheel and the coup pays w with E[w] = 36·s/37. A bettor stakes the
// fraction c of their wealth on the same numbers at fair odds (37/s for 1) and multiplies the
// wealth by 1 + c·(37·w/(36·s) − 1): 1 − c on a loss, 1 + c·(37/s − 1) on a hit. For any c in
// [0, 1] fixed before the spin its expectation is exactly 1 and it is never negative, so on a fair
// wheel the wealth is a nonnegative martingale started at 1; a wheel that pays less than fair odds
// (the house edge) makes it a supermartingale. So (Ville) the chance that the wealth ever reaches
// 1/α is at most α, and (optional stopping) its value at any stopping time, the run's end
// included, has expectation at most 1: an e-value. Both hold under any rule that chose the stakes
// and the run's end from the past (stop rule, loss limit, evening rule).
//
// The fraction is learned, not fixed: c = η·p, so the bet is η units of wealth per unit of
// "hits − expected hits" whatever the stake (the increments of the z test below, where a fixed c
// weighted single-number coups 37/s times as much as they carry). η aims at one target, the
// wealth T = m/α at which the run is judged significant (m the runs judged together, α = 5 %), by
// the run's end, whose length is known. A fair run is a martingale with variance Σ p(1 − p) to come
// (r, projected from the coups so far, this one's stake included, and the spins the run plans to
// play); in the normal picture the chance that it still reaches a level before its end is
// 2·(1 − Φ(x)) with x its distance over sqrt(r). The bettor's wealth W follows that chance: x is
// where 2·(1 − Φ(x))·T = W, and η = φ(x) / ((1 − Φ(x))·sqrt(r)), the change of the chance per unit
// of hits, relative to it. So the bettor stakes less as the wealth nears T, more as the end nears
// with the wealth far from it, and nothing once W ≥ T. Judged at T, this test is nearly as sharp as
// a one-sided z test of fixed length (the normal picture gives 1.08 times the spins for half the
// runs; 1.7 times for the best fraction fixed in advance), yet it stays exact under every rule,
// because the normal picture only chooses η: c uses only the past and the stake on the board, so
// every property above holds exactly. c is at most 1/2, so a coup never takes more than half the
// wealth.
// The level of every verdict of the sweep: a run's e-value against m/kVerdictLevel, e-BH, Holm,
// and the threshold the report draws.
inline constexpr double kVerdictLevel = 0.05;

// ln(m/α): the wealth at which a run judged with m runs (at least one) is significant alone.
double VerdictThreshold(std::uint64_t judged_with);

class EdgeBettor {
public:
    // `planned_spins`: the spins the run will play (all coups, staked or not); 0 when unknown,
    // then the horizon is taken as twice the coups so far. `judged_with`: the runs m judged
    // together with this one (the target is m/α).
    explicit EdgeBettor(std::uint64_t planned_spins = 0, std::uint64_t judged_with = 1)
        : planned_(planned_spins), log_target_(VerdictThreshold(judged_with)) {}

    // A coup that settled `stake` units (0 for none) and paid `win` (0 for none).
    void Coup(std::int32_t stake, std::int32_t win);
    // The fraction c this bettor stakes on a coup with `stake` units now (before the coup).
    double Fraction(std::int32_t stake) const;
    // ln of the wealth now (0 at the start: wealth 1): an e-value at whatever moment the run ends.
    double log_wealth() const { return log_wealth_; }
    // ln of the highest wealth so far: reaching ln(1/α) is a test at level α (Ville).
    double log_peak() const { return peak_; }

    static constexpr double kMostFraction = 0.5;

private:
    std::uint64_t planned_ = 0;
    double log_target_ = 0;
    std::uint64_t coups_ = 0;  // coups so far, staked or not
    double variance_ = 0;      // Σ p(1 − p) over the staked coups so far
    double log_wealth_ = 0;
    double peak_ = 0;
};

// The e-value of a run judged against the threshold ln(m/α) of its grid: the wealth of a bettor
// who stops betting as soon as the wealth reaches m/α (a stopping time, so by optional stopping
// again an e-value): ln(m/α) when the peak got there, else the wealth at the run's end. It is at
// least the end wealth, and it reaches the threshold exactly when the running maximum did.
double StoppedEvidence(double log_peak, double log_wealth, double log_threshold);

// Whether a run did better than the house edge at its end: return net/staked above −1/37, in
// integers (37·won > 36·staked).
inline bool BetterThanEdge(std::int64_t units_staked, std::int64_t units_won) {
    return units_staked > 0 && 37 * units_won > 36 * units_staked;
}

// e-BH (Wang & Ramdas) over m e-values, of which `log_e` holds those at hand (none: not judged;
// the runs not at hand count as e-value 0, which keeps the guarantee): with e₍₁₎ ≥ e₍₂₎ ≥ … the
// k* largest are rejected for the largest k with e₍k₎ ≥ m/(α·k). The expected share of false
// findings among the findings is at most α whatever the dependence between the e-values, so on a
// fair wheel (all of them null) the chance of any finding is at most α. Each rejected run alone
// meets m/(α·k*) ≥ 1/α. Returns one flag per entry of `log_e`.
std::vector<bool> EBenjaminiHochberg(const std::vector<std::optional<double>>& log_e, std::uint64_t m,
                                     double level = 0.05);

// How a session ended (the evening rule's verdict), for FigureCounter::EndSession.
enum class SessionEnd { Won, Lost, Open };

// A share with its 95 % Wilson score interval; none without trials.
struct Share {
    std::optional<double> share;
    std::optional<double> low;
    std::optional<double> high;
};
Share WilsonShare(std::int64_t hits, std::int64_t trials);

// The session nets of a run: mean with a 95 % normal interval (none below two sessions), median
// and the 5 % and 95 % points (the smallest net whose share of sessions at or below it reaches
// the level: always a net that a session had). None without a session.
struct SessionNets {
    std::optional<double> mean;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<std::int64_t> median;
    std::optional<std::int64_t> p5;
    std::optional<std::int64_t> p95;
};
SessionNets SummariseSessions(const std::map<std::int64_t, std::int64_t>& nets);

// Adds coups to a run's figures in the order they were played.
class FigureCounter {
public:
    // `planned_spins` and `judged_with`: the spins the run will play (0: unknown) and the runs it
    // is judged with, for EdgeBettor's tuning.
    explicit FigureCounter(std::uint64_t planned_spins = 0, std::uint64_t judged_with = 1)
        : bettor_(planned_spins, judged_with) {}
    // A coup that settled `stake` units (0 for none) and paid `win` units.
    void Coup(std::int32_t stake, std::int32_t win, bool stop_fired);
    // The coup just counted crossed the loss limit.
    void LossLimit() { ++figures_.loss_limits; }
    // The session that began after the last one ended (or at the start) ends after the coup just
    // counted; its net is the net of the coups since.
    void EndSession(SessionEnd end);
    const RunFigures& figures() const { return figures_; }

private:
    RunFigures figures_;
    EdgeBettor bettor_;
    std::int64_t session_start_ = 0;  // the running net when the session began
    std::int64_t running_net_ = 0;
    std::int64_t peak_ = 0;
    std::int64_t dry_ = 0;
};

// Return per unit staked, net / units staked, with a 95 % interval. Each staked number is taken
// to hit with one unknown probability q (1/37 on a fair wheel), so the return is 36·q − 1; the
// interval holds the q whose score test does not reject: |hits − q·Σs| ≤ 1.96·sqrt(Σ s·q·(1 − s·q)),
// the variance taken at q itself, not from the sample (the Wilson interval when every stake is
// equal). It is never empty or of zero width, even when every coup lost, and lies within what is
// possible: from −100 % to the return of a hit on every staked coup, and always holds the estimate
// (widened to it where mixed stakes end the score interval short of it). Otherwise it holds the
// house edge exactly when the normal test below does not reject; the exact p of a short run can
// disagree with it. With a stop rule or a loss limit set the bets and the run's end depend on the
// result so far, and rate and interval lean towards the lucky runs: `meaningful` is false then.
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
// ahead, or a loss limit that ends a run once behind, picks the run's end by its luck, which a
// fixed-length test does not forgive: on a fair wheel runs whose stop rule fired reject at 5 % in
// up to 27 % of cases, and the runs whose loss limit never fired (the lucky ones) in up to 26 %.
// So p holds only for a setting without stop rule and loss limit (Row::tested_p), whether they
// fired or not; EdgeBettor's e-value holds for every setting. The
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
