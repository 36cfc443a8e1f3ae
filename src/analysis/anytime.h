#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace tovelmark::analysis {

// Evidence against the fair wheel that may be read after every spin: a weighted average of test
// martingales, each a product of one factor per spin whose mean under the fair wheel is exactly 1
// given the spins before it. The average is such a martingale too, it starts at 1, and Ville's
// inequality bounds the chance that a fair wheel EVER brings it to 1/level, however often and
// whenever one looks, by the level: at kAnytimeThreshold = 20 by 5 %.
//
// The families (weights in parentheses):
// - the 37 counts together (1/6): the Dirichlet-multinomial mixture against the uniform wheel, a
//   likelihood ratio with the symmetric Dirichlet prior of strength kPriorStrength;
// - each single number (1/3, 1/37 each): the beta-binomial mixture of its indicator against 1/37,
//   Beta prior of mean 1/37 and strength kPriorStrength, two-sided;
// - each sector of width 2 … 18 at each of the 37 positions (1/6, equal shares): the same
//   beta-binomial mixture against width/37;
// - the classic groups (1/9, a quarter per family: Voisins/Tiers/Orphelins, dozens, columns,
//   colours): Dirichlet-multinomial mixtures of the partition against its fair shares;
// - repeats (1/9): the beta-binomial mixture of "the same number as the spin before" against 1/37;
// - gaps and sleepers (1/9): for each class of age (spins since a number last came: 2–9, 10–37,
//   38–111, 112 and more or never) bettors that stake a fixed fraction λ of their wealth on the
//   next spin's number being of that age, paid 1 + λ · (hit − share of the numbers of that age),
//   λ ∈ ±{1/2, 1/5, 2/25, 3/100}: large stakes find a large deviation soon, small ones a small
//   deviation on a long table, where a large stake would lose its wealth to the fair spins.
// The mixtures' prior strength sets how large a deviation they look for: strength 500 puts a
// number's frequency within about ±27 % of 1/37 (one standard deviation).
inline constexpr double kAnytimeThreshold = 20.0;
inline constexpr double kPriorStrength = 500.0;

class AnytimeEvidence {
public:
    AnytimeEvidence();

    // One more spin (0 … 36; anything else throws AnalysisError): O(1) for the counts, groups and
    // repeats, O(37) for the ages, one logarithm for each number and sector.
    void Add(int spin);
    // Replaces the spins by `spins`: the same state as Add for each of them, the count-based
    // mixtures computed once from the final counts (lgamma), so a long table costs little more
    // than one pass over its numbers.
    void Assign(std::span<const int> spins);

    std::int64_t spins() const { return spins_; }
    // The natural logarithm of the combined e-value.
    double LogE() const;
    AnytimeVerdict Verdict() const;

    // Every member martingale's log value, in a fixed order (for tests: after one more spin each
    // changes by the log of its factor).
    const std::vector<double>& member_log_e() const { return log_e_; }
    // Each member's weight in the combined e-value; they add up to 1.
    const std::vector<double>& member_weights() const { return weights_; }

private:
    struct Binary {  // a beta-binomial member: `hits` of spins_ trials at null chance p
        double p = 0;
        std::int64_t hits = 0;
    };
    void CountSpin(int spin);  // counts, ages, repeats and their bettors: what Assign also does per spin
    double BinaryLogE(const Binary& b, std::int64_t trials) const;
    double CategoricalLogE(const std::vector<double>& shares, const std::vector<std::int64_t>& counts) const;
    void RecomputeFromCounts();

    std::int64_t spins_ = 0;
    std::array<std::int64_t, kPockets> counts_{};
    std::array<std::int64_t, kPockets> last_{};  // index of the number's last spin, −1 before
    int previous_ = -1;
    std::int64_t repeats_ = 0;
    std::vector<Binary> binaries_;                   // 37 numbers, then sectors by width and position
    std::vector<std::vector<int>> group_of_;         // per classic family: the group of each number
    std::vector<std::vector<double>> group_shares_;  // per classic family: each group's fair share
    std::vector<std::vector<std::int64_t>> group_counts_;
    std::vector<double> log_e_;
    std::vector<double> weights_;
};

// The anytime verdict of a whole permanence (what AnytimeEvidence gives after Assign).
AnytimeVerdict JudgeAnytime(std::span<const int> spins);

// An e-value as a player reads it: "0,42", "3,1", "27", "1.250", "über 10^12".
std::string FormatE(double e);

}  // namespace tovelmark::analysis
