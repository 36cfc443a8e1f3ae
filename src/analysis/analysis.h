#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tovelmark::analysis {

// The pockets of the single-zero wheel in their physical order, clockwise from zero.
inline constexpr int kPockets = 37;
inline constexpr std::array<int, kPockets> kWheelOrder = {0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13,
                                                          36, 11, 30, 8,  23, 10, 5,  24, 16, 33, 1,  20, 14,
                                                          31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};

// Sector widths looked at: a sector of width k is k pockets next to each other on the wheel
// (width 1 is a single number, width 18 almost half the wheel), at any of the 37 positions.
inline constexpr int kMaxSectorWidth = 18;
// Sleeper windows looked at: W = 1 … 37 spins.
inline constexpr int kMaxSleeperWindow = 37;

// A spin outside 0 … 36 given to Analyse.
class AnalysisError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Options {
    // The seeded fair wheel that gives the null distributions found by simulation (best sector,
    // gaps): `runs` fair permanences of min(spins, simulation_length_cap) spins, streams
    // kSimulationStreamBase + r of `simulation_seed`. The sectors depend on the counts only, so
    // beyond the cap each run draws the 37 counts of a fair permanence of the full length
    // (multinomial, from the same stream after its spins) instead of spinning it. The stream range is far from the
    // streams that make a fair permanence for the user (0, 1, …), so data and simulation never coincide.
    std::uint64_t simulation_seed = 37;
    int simulation_runs = 4000;
    std::size_t simulation_length_cap = 10'000;
};
inline constexpr std::uint64_t kSimulationStreamBase = std::uint64_t{1} << 40;

// One number's count against n/37: z-score, two-sided exact binomial p-value (twice the smaller
// tail, at most 1) and that p-value adjusted by Holm's step-down method for the 37 numbers.
struct NumberStat {
    int number = 0;
    std::int64_t count = 0;
    double expected = 0;
    double z = 0;
    double p = 1;
    double p_holm = 1;
};

// The most frequent sector of one width (ties: the first position clockwise from zero).
struct SectorStat {
    int width = 0;
    int position = 0;          // index in kWheelOrder of its first pocket (clockwise)
    std::vector<int> pockets;  // its numbers in wheel order
    std::int64_t count = 0;
    double expected = 0;       // n · width/37
    double z = 0;
    double p_single = 1;       // one-sided exact binomial P(X ≥ count), as if this sector had been chosen beforehand
    // P(the most frequent of the 37 sectors of this width reaches count) under a fair wheel, from
    // the simulation: (simulated maxima ≥ count, plus one) / (runs + 1). Ties count in full: with
    // few spins the maximum takes few values, and counting ties half would reject a fair wheel
    // more often than the level says.
    double p_corrected = 1;
    double p_bonferroni = 1;   // min(1, 37 · p_single): an upper bound of p_corrected, for very small values
};

// A named group of numbers inside a family of groups that together cover 0 … 36.
struct GroupStat {
    std::string name;
    std::vector<int> numbers;
    std::int64_t count = 0;
    double expected = 0;
    double z = 0;
    double p = 1;  // two-sided exact binomial, as for a single number
};

// Voisins/Tiers/Orphelins, the dozens, the columns, the colours: the chi-square test of the
// family's partition (degrees of freedom = groups − 1; zero is a group of its own where the
// family leaves it out).
struct GroupFamily {
    std::string name;
    std::vector<GroupStat> groups;
    double chi_square = 0;
    int df = 0;
    double p = 1;
};

// The same number twice in a row: of the n − 1 pairs of neighbouring spins each is a repeat with
// probability 1/37 independently of the others on a fair wheel, so the count is Binomial(n − 1,
// 1/37); the p-value is two-sided exact (twice the smaller tail).
struct RepeatTest {
    std::int64_t pairs = 0;
    std::int64_t repeats = 0;
    double expected = 0;
    double ratio = 1;  // repeats / expected (1 without pairs)
    double z = 0;
    double p = 1;
};

// Distance from each spin to the next appearance of its number, in classes of the geometric law
// with p = 1/37; distances that reach past the last spin form a class of their own ("offen").
struct GapClass {
    int from = 1;
    int to = 0;  // 0: open upwards
    bool censored = false;
    std::int64_t observed = 0;
    double expected = 0;
};
struct GapTest {
    std::vector<GapClass> classes;
    double mean_gap = 0;  // of the distances seen; 37 on a fair wheel (less a little for the end)
    double chi_square = 0;
    int df = 0;
    // The distances of different spins depend on each other, so the statistic is referred to its
    // distribution on the seeded fair wheel, not to the chi-square law.
    double p = 1;
};

// Sleepers of window W: the numbers not seen in the last W spins, averaged over all n − W + 1
// windows, against 37 · (36/37)^W. `spread` is the standard deviation of one window's count;
// `standard_error` that of the mean, with the exact covariance of overlapping windows.
struct SleeperWindow {
    int window = 0;
    std::int64_t windows = 0;
    double observed_mean = 0;
    double expected = 0;
    double spread = 0;
    double standard_error = 0;
    double z = 0;
    double p = 1;       // two-sided, normal
    double p_holm = 1;  // Holm over W = 2 … 37 (W = 1 always has 36 sleepers and p = 1)
};

// "Spielbar?" for one candidate: the posterior probability under a flat Beta(1, 1) prior that the
// true frequency of the candidate exceeds its break-even k/36 (a bet on k numbers pays 36/k).
// `required` is 1 − 0.005/m for m candidates looked at (37 numbers; 17 · 37 sectors of width 2 …
// 18): the posterior is about one minus the one-sided p-value against break-even, so a wheel even
// exactly at break-even reads "ja" in at most about 1 % of runs for numbers and sectors together,
// and a fair wheel, below break-even, far less. With few spins the flat prior makes the posterior
// far larger than that (two equal spins give 99.998 %), so "ja" also needs the exact one-sided
// binomial test against break-even, P(X ≥ count | spins, k/36), at 0.005/m: that bounds "ja" on a
// wheel at break-even by the same 1 % for every length.
struct Playability {
    bool sector = false;
    std::vector<int> numbers;  // the number, or the sector's pockets in wheel order
    std::int64_t count = 0;
    std::int64_t spins = 0;
    double break_even = 0;
    double posterior = 0;
    int candidates = 0;
    double required = 0;
    double tail_p = 1;  // P(X ≥ count) for spins draws at break-even
    // tail_p corrected for picking the best of `candidates` (Bonferroni: min(1, candidates · tail_p),
    // valid however the candidates depend on each other); "ja" needs at most 0.005. Since
    // 1 − posterior ≤ tail_p, this condition implies the posterior one.
    double p_corrected = 1;
    bool playable = false;
    std::string sentence;  // plain German
};
struct Spielbar {
    Playability number;
    Playability sector;
    bool playable = false;  // either of the two
    std::string sentence;   // "Spielbar? nein: …"
};

// One line of the test list, in plain German, for a player.
struct Verdict {
    std::string test;     // "Gleichverteilung der Zahlen"
    std::string p_text;   // "p = 0,032", "p < 0,0001"
    double p = 1;
    // p adjusted by Holm's step-down method over all tests of the list (valid whatever their
    // dependence): a test is a finding only when this stays below 5 %.
    double p_holm = 1;
    bool evidence = false;  // p_holm < 0.05
    std::string text;     // "kein Hinweis auf einen ungleichen Kessel"
};

// One family of test martingales of the anytime verdict (analysis/anytime.h): its weight in the
// average and its own e-value (the mean of its members).
struct AnytimeFamily {
    std::string name;  // German
    double weight = 0;
    double e = 1;
};

// Evidence against the fair wheel that stays valid when it is read after every spin: the e-value
// of the spins so far; a fair wheel brings it to 20 at any spin of an evening, however often one
// looks, with a chance of at most 5 % (analysis/anytime.h).
struct AnytimeVerdict {
    std::int64_t spins = 0;
    double e = 1;         // the weighted average of the families, the e-value judged
    bool uneven = false;  // e ≥ 20
    std::vector<AnytimeFamily> families;
    std::string strongest;  // what carries the most evidence, German ("die 17 fällt häufiger als erwartet")
    std::string text;       // "Jederzeit-Urteil: …", German
};

struct SimulationInfo {
    std::uint64_t seed = 0;
    int runs = 0;
    std::size_t length = 0;          // spins per run (the distance test; the sectors up to the cap)
    std::int64_t sector_length = 0;  // spins whose counts the sector runs have: always the input's
};

struct Analysis {
    std::int64_t spins = 0;
    std::array<std::int64_t, kPockets> counts{};  // by number
    double expected = 0;                           // n/37
    double count_spread = 0;                       // sd of one number's count on a fair wheel: √(n · 1/37 · 36/37)
    double chi_square = 0;
    int df = 36;
    double chi_square_p = 1;
    std::array<NumberStat, kPockets> numbers{};           // by number
    std::vector<SectorStat> best_sectors;                 // width 1 … 18, index width − 1
    // The best sector over all widths: the smallest p_corrected, itself corrected for the 18 widths
    // by the same simulation (the law of the smallest p_corrected of each simulated run).
    double best_sector_p = 1;
    std::vector<GroupFamily> groups;
    RepeatTest repeats;
    GapTest gaps;
    std::vector<SleeperWindow> sleepers;                  // W = 1 … 37, index W − 1
    Spielbar spielbar;
    std::vector<Verdict> verdicts;
    // The verdict over the whole list: Holm over its tests. The wheel is called uneven (or its
    // spins dependent) when the smallest Holm-adjusted p, `overall_p` = min(1, tests · smallest
    // p), is below 5 %; this bounds the rate of a false "auffällig" by 5 % whatever the
    // dependence between the tests.
    bool uneven = false;
    double overall_p = 1;
    std::string overall;  // "Gesamturteil: …", German
    // The verdict that may be watched after every spin; `uneven` and `overall` above are a
    // fixed-sample test, valid for one look at a permanence of a length fixed beforehand.
    AnytimeVerdict anytime;
    // What the number of spins can show: the spread of a count and the chance that the
    // "Spielbar?" rule finds a number with a real edge, German.
    std::string few_spins_note;
    SimulationInfo simulation;
};

// The classic families of groups (Voisins/Tiers/Orphelins, dozens, columns, colours), each a
// partition of 0 … 36, zero a group of its own where the family leaves it out.
struct ClassicFamily {
    const char* name;
    std::vector<std::pair<const char*, std::vector<int>>> groups;
};
const std::vector<ClassicFamily>& ClassicFamilies();

// The whole analysis of a permanence, oldest spin first. Throws AnalysisError for a spin outside
// 0 … 36 and for more than 2^31 − 1 spins. An empty permanence gives counts of zero, p-values of 1 and verdicts that say so.
Analysis Analyse(std::span<const int> spins, const Options& options = {});

// A p-value as a player reads it: "p = 0,032", "p = 0,50", "p < 0,0001".
std::string FormatP(double p);
// Numbers joined by "-" as a sector is written: "32-15-19".
std::string NumberList(const std::vector<int>& numbers);

// A number whose share of the spins brings a player as much as a fair number costs him: 38 in
// 1,332 spins, where a fair number comes 36 times and break-even is 37.
inline constexpr double kEdgeNumberShare = 38.0 / 1332.0;
// The chance that the "Spielbar?" rule for numbers (exact one-sided binomial test against
// break-even 1/36 at 0.005/37) calls such a number playable after `spins` spins.
double SpielbarPower(std::int64_t spins);
// The smallest multiple of 1,000 spins at which SpielbarPower reaches `power` (0.5, 0.8); the
// power rises with the spins up to a ripple of a few thousandths from the discrete counts.
std::int64_t SpinsForSpielbarPower(double power);

}  // namespace tovelmark::analysis
