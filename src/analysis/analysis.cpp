#include "analysis/analysis.h"
#include "analysis/anytime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "output/german_number.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::analysis {

namespace {

using Counts = std::array<std::int64_t, kPockets>;

constexpr double kP = 1.0 / kPockets;
constexpr double kQ = 1.0 - kP;
constexpr double kLevel = 0.05;
// Classes of the distance test: equal probability under the geometric law, at most this many.
constexpr int kMaxGapClasses = 16;
// Spins per class the distance test wants at least.
constexpr int kSpinsPerGapClass = 50;

std::size_t U(int k) { return static_cast<std::size_t>(k); }
double D(std::int64_t v) { return static_cast<double>(v); }

// P(X <= k) and P(X >= k) for X ~ Binomial(n, p).
double BinomialLower(std::int64_t k, std::int64_t n, double p) {
    if (k < 0) return 0;
    if (k >= n) return 1;
    return boost::math::cdf(boost::math::binomial_distribution<>(D(n), p), D(k));
}
double BinomialUpper(std::int64_t k, std::int64_t n, double p) {
    if (k <= 0) return 1;
    if (k > n) return 0;
    return boost::math::cdf(boost::math::complement(boost::math::binomial_distribution<>(D(n), p), D(k - 1)));
}
// Two-sided exact binomial test: twice the smaller tail, at most 1.
double BinomialTwoSided(std::int64_t k, std::int64_t n, double p) {
    if (n == 0) return 1;
    return std::min(1.0, 2 * std::min(BinomialLower(k, n, p), BinomialUpper(k, n, p)));
}
double ChiSquareUpper(double x, int df) {
    if (df <= 0) return 1;
    return boost::math::cdf(boost::math::complement(boost::math::chi_squared_distribution<>(df), std::max(0.0, x)));
}
double NormalTwoSided(double z) {
    if (!std::isfinite(z)) return std::isnan(z) ? 1 : 0;
    return std::min(1.0, 2 * boost::math::cdf(boost::math::complement(boost::math::normal_distribution<>(), std::abs(z))));
}
double ZScore(std::int64_t count, std::int64_t n, double p) {
    const double sd = std::sqrt(D(n) * p * (1 - p));
    return sd > 0 ? (D(count) - D(n) * p) / sd : 0;
}

// Holm's step-down adjustment: valid whatever the dependence between the tests.
std::vector<double> Holm(const std::vector<double>& p) {
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size());
    double running = 0;
    for (std::size_t r = 0; r < order.size(); ++r) {
        running = std::max(running, std::min(1.0, static_cast<double>(p.size() - r) * p[order[r]]));
        adjusted[order[r]] = running;
    }
    return adjusted;
}

// The largest count of any `width` neighbouring pockets, and where it starts (first wins).
std::pair<std::int64_t, int> BestSector(const Counts& counts, int width) {
    std::int64_t sum = 0;
    for (int i = 0; i < width; ++i) sum += counts[U(kWheelOrder[U(i)])];
    std::int64_t best = sum;
    int at = 0;
    for (int start = 1; start < kPockets; ++start) {
        sum += counts[U(kWheelOrder[U((start + width - 1) % kPockets)])] - counts[U(kWheelOrder[U(start - 1)])];
        if (sum > best) {
            best = sum;
            at = start;
        }
    }
    return {best, at};
}

// The distance from each spin to the next spin of its number, 0 where there is none.
std::vector<std::int32_t> Gaps(std::span<const int> spins) {
    std::vector<std::int32_t> gaps(spins.size(), 0);
    std::array<std::int64_t, kPockets> last;
    last.fill(-1);
    for (std::size_t t = 0; t < spins.size(); ++t) {
        std::int64_t& seen = last[U(spins[t])];
        if (seen >= 0) gaps[static_cast<std::size_t>(seen)] = static_cast<std::int32_t>(static_cast<std::int64_t>(t) - seen);
        seen = static_cast<std::int64_t>(t);
    }
    return gaps;
}

// The classes of the distance test for a permanence of n spins: upper bounds of the K − 1 closed
// classes (the last class is open), each of probability about 1/K under the geometric law.
std::vector<int> GapBounds(std::size_t n) {
    const int k = static_cast<int>(std::clamp<std::size_t>(n / kSpinsPerGapClass, 2, kMaxGapClasses));
    std::vector<int> bounds;
    for (int c = 1; c < k; ++c) {
        // smallest g with 1 − q^g ≥ c/k
        int g = static_cast<int>(std::ceil(std::log(1.0 - static_cast<double>(c) / k) / std::log(kQ) - 1e-9));
        g = std::max(g, bounds.empty() ? 1 : bounds.back() + 1);
        bounds.push_back(g);
    }
    return bounds;
}

// Observed counts per class (closed classes, the open class, then the "offen" class of spins
// whose number does not come again) and the chi-square statistic against `expected`.
std::vector<std::int64_t> TallyGaps(const std::vector<std::int32_t>& gaps, const std::vector<int>& bounds) {
    const int top = bounds.empty() ? 0 : bounds.back();
    std::vector<int> class_of(U(top + 1), 0);
    for (int g = 1, c = 0; g <= top; ++g) {
        while (g > bounds[U(c)]) ++c;
        class_of[U(g)] = c;
    }
    const std::size_t open = bounds.size();
    std::vector<std::int64_t> observed(bounds.size() + 2, 0);
    for (std::int32_t g : gaps) {
        if (g == 0) ++observed[open + 1];
        else if (g > top) ++observed[open];
        else ++observed[U(class_of[U(g)])];
    }
    return observed;
}

// Expected counts per class for n spins: spin i has n − 1 − i spins after it, so its distance is
// seen only up to that horizon and otherwise falls in the "offen" class.
std::vector<double> ExpectedGaps(std::size_t n, const std::vector<int>& bounds) {
    const std::size_t open = bounds.size();
    std::vector<double> expected(open + 2, 0.0);
    const int top = bounds.empty() ? 0 : bounds.back();
    // P(a ≤ G ≤ b) = q^(a−1) − q^b
    auto mass = [](int a, int b) { return std::pow(kQ, a - 1) - std::pow(kQ, b); };
    // Positions with horizon ≥ top: closed classes whole.
    const std::size_t full = n > static_cast<std::size_t>(top) ? n - static_cast<std::size_t>(top) : 0;
    for (std::size_t c = 0; c < open; ++c) {
        const int a = c == 0 ? 1 : bounds[c - 1] + 1;
        expected[c] += D(static_cast<std::int64_t>(full)) * mass(a, bounds[c]);
    }
    // Positions with horizon < top (the last ones): classes cut at the horizon.
    for (std::size_t h = 0; h < std::min<std::size_t>(n, static_cast<std::size_t>(top)); ++h) {
        const int hz = static_cast<int>(h);
        for (std::size_t c = 0; c < open; ++c) {
            const int a = c == 0 ? 1 : bounds[c - 1] + 1;
            if (a <= hz) expected[c] += mass(a, std::min(bounds[c], hz));
        }
    }
    // Open class and "offen" over all horizons 0 … n − 1: q^h is "offen"; q^top − q^h is open for h > top.
    double censored = 0;
    double open_mass = 0;
    double qh = 1;
    const double qtop = std::pow(kQ, top);
    for (std::size_t h = 0; h < n; ++h) {
        censored += qh;
        if (h > static_cast<std::size_t>(top)) open_mass += qtop - qh;
        qh *= kQ;
        if (qh < 1e-300) {
            // The remaining horizons add nothing to "offen" and the whole q^top to the open class.
            open_mass += qtop * D(static_cast<std::int64_t>(n - h - 1));
            break;
        }
    }
    expected[open] = open_mass;
    expected[open + 1] = censored;
    return expected;
}

double ChiSquare(const std::vector<std::int64_t>& observed, const std::vector<double>& expected) {
    double x = 0;
    for (std::size_t c = 0; c < observed.size(); ++c) {
        if (expected[c] > 0) x += (D(observed[c]) - expected[c]) * (D(observed[c]) - expected[c]) / expected[c];
    }
    return x;
}

// Sum over all windows of W spins of the numbers seen in the window. Spin i is the last spin of
// its number in the windows that end at t ∈ [i, i + min(gap, W) − 1] and start at or before i.
std::int64_t SeenInWindows(const std::vector<std::int32_t>& gaps, const std::vector<std::int64_t>& capped_sum_tail,
                           int window) {
    const auto n = static_cast<std::int64_t>(gaps.size());
    const std::int64_t w = window;
    if (n < w) return 0;
    // Inner spins (W − 1 ≤ i ≤ n − W) contribute min(gap, W), gap 0 meaning "never again".
    // capped_sum_tail[W] = Σ over all spins of min(gap, W); the edge spins are corrected here.
    std::int64_t total = capped_sum_tail[U(window)];
    auto capped = [&](std::int64_t i) {
        const std::int64_t g = gaps[static_cast<std::size_t>(i)];
        return g == 0 ? w : std::min(g, w);
    };
    auto exact = [&](std::int64_t i) {
        const std::int64_t g = gaps[static_cast<std::size_t>(i)];
        const std::int64_t span = g == 0 ? w : std::min(g, w);
        const std::int64_t lo = std::max(i, w - 1);
        const std::int64_t hi = std::min(i + span - 1, n - 1);
        return hi >= lo ? hi - lo + 1 : 0;
    };
    const std::int64_t head = std::min(w - 1, n);
    for (std::int64_t i = 0; i < head; ++i) total += exact(i) - capped(i);
    for (std::int64_t i = std::max(head, n - w + 1); i < n; ++i) total += exact(i) - capped(i);
    return total;
}

// Covariance of the sleeper counts of two windows of W spins that start `lag` spins apart.
double SleeperCovariance(int window, int lag) {
    if (lag >= window) return 0;
    const double mean = kPockets * std::pow(kQ, window);
    const double same = kPockets * std::pow(kQ, window + lag);
    const double other = kPockets * (kPockets - 1.0) * std::pow(35.0 / 37.0, window - lag) * std::pow(kQ, 2 * lag);
    return same + other - mean * mean;
}

// The verdicts' numbers keep the ASCII hyphen: the verdicts go into the JSON document as they are.
std::string Decimal(double v, int decimals) { return output::GermanDecimal(v, decimals, output::Minus::Hyphen); }

// 1.089.156
std::string Thousands(std::int64_t v) { return output::GroupedText(v, output::Minus::Hyphen); }

// 29.436,6
std::string ThousandsDecimal(double v, int decimals) {
    return output::GermanGrouped(v, decimals, output::Minus::Hyphen);
}

// A chance to one decimal: "unter 0,1 %" and "über 99,9 %" at the ends.
std::string Chance(double share) {
    if (share < 0.0005) return "unter 0,1 %";
    if (share >= 0.9995) return "über 99,9 %";
    return Decimal(100 * share, 1) + " %";
}

std::string NumberList(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) {
        if (!s.empty()) s += '-';  // in steps: GCC 12 warns falsely (-Wrestrict) about "-" + a temporary
        s += std::to_string(v);
    }
    return s;
}

Playability Assess(bool sector, std::vector<int> numbers, std::int64_t count, std::int64_t spins, int candidates) {
    Playability p;
    p.sector = sector;
    p.numbers = std::move(numbers);
    p.count = count;
    p.spins = spins;
    const int k = static_cast<int>(p.numbers.size());
    p.break_even = k / 36.0;
    p.candidates = candidates;
    p.required = 1.0 - 0.005 / candidates;
    // Beta(1 + count, 1 + spins − count) after a flat Beta(1, 1) prior.
    p.posterior = boost::math::ibetac(1.0 + D(count), 1.0 + D(spins - count), p.break_even);
    p.tail_p = count > 0 ? boost::math::ibeta(D(count), D(spins - count) + 1.0, p.break_even) : 1.0;
    const double tail_required = 1.0 - p.required;
    const bool posterior_passes = p.posterior >= p.required;
    p.playable = posterior_passes && p.tail_p <= tail_required;
    p.p_corrected = std::min(1.0, candidates * p.tail_p);
    const std::string what_cap = sector ? "Der Sektor " + NumberList(p.numbers) : "Die Zahl " + std::to_string(p.numbers[0]);
    const std::string even = sector ? std::to_string(k) + "/36 der Coups" : "jeden 36. Coup";
    const double at_break_even = D(spins) * p.break_even;
    p.sentence = what_cap + " kam " + Thousands(count) + "-mal in " + Thousands(spins) +
                 " Coups; an der Gewinnschwelle (" + even + ") wären es " + ThousandsDecimal(at_break_even, 1) + ".";
    if (D(count) <= at_break_even) {
        p.sentence += " Mehr als die Gewinnschwelle ist das nicht: nicht spielbar.";
    } else {
        p.sentence += std::string(" Korrigiert für die Wahl ") +
                      (sector ? "des besten von " + std::to_string(candidates) + " Sektoren"
                              : "der besten von " + std::to_string(candidates) + " Zahlen") +
                      " kommt so ein Überschuss auch " + (sector ? "bei einem Sektor" : "bei einer Zahl") +
                      " genau an der Gewinnschwelle vor: " + FormatP(p.p_corrected) +
                      " (spielbar erst ab höchstens 0,005): " + (p.playable ? "spielbar." : "nicht spielbar.");
    }
    return p;
}

// One test of the list before the list is judged as a whole.
struct Finding {
    std::string test;
    double p = 1;
    std::string if_found;
    std::string if_not;
};

// The test list: Holm over all its tests; a test is a finding only when its adjusted p stays
// below the level, and one below the level only on its own says that it does not hold up.
std::vector<Verdict> Judge(std::vector<Finding> findings) {
    std::vector<double> ps;
    for (const Finding& f : findings) ps.push_back(f.p);
    const std::vector<double> adjusted = Holm(ps);
    std::vector<Verdict> verdicts;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        Finding& f = findings[i];
        Verdict v;
        v.test = std::move(f.test);
        v.p = f.p;
        v.p_text = FormatP(f.p);
        v.p_holm = adjusted[i];
        v.evidence = v.p_holm < kLevel;
        if (v.evidence) {
            v.text = std::move(f.if_found) + " (" + v.p_text + ")";
        } else if (v.p < kLevel) {
            v.text = std::move(f.if_not) + " (für sich " + v.p_text + ", nach Korrektur für die " +
                     std::to_string(findings.size()) + " Tests nicht auffällig)";
        } else {
            v.text = std::move(f.if_not);
        }
        verdicts.push_back(std::move(v));
    }
    return verdicts;
}

}  // namespace

const std::vector<ClassicFamily>& ClassicFamilies() {
    static const std::vector<ClassicFamily> families = [] {
        auto range = [](int first, int last, int step) {
            std::vector<int> v;
            for (int x = first; x <= last; x += step) v.push_back(x);
            return v;
        };
        const std::vector<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
        std::vector<int> black;
        for (int x = 1; x <= 36; ++x) {
            if (!std::binary_search(red.begin(), red.end(), x)) black.push_back(x);
        }
        return std::vector<ClassicFamily>{
            {"Kesselgruppen",
             {{"Voisins du Zéro", {22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25}},
              {"Tiers du Cylindre", {27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33}},
              {"Orphelins", {1, 20, 14, 31, 9, 17, 34, 6}}}},
            {"Dutzende",
             {{"1. Dutzend", range(1, 12, 1)}, {"2. Dutzend", range(13, 24, 1)}, {"3. Dutzend", range(25, 36, 1)},
              {"Zéro", {0}}}},
            {"Kolonnen",
             {{"1. Kolonne", range(1, 34, 3)}, {"2. Kolonne", range(2, 35, 3)}, {"3. Kolonne", range(3, 36, 3)},
              {"Zéro", {0}}}},
            {"Farben", {{"Rot", red}, {"Schwarz", black}, {"Zéro", {0}}}},
        };
    }();
    return families;
}

namespace {

// A uniform draw in [0, 1) with 53 random bits, from two outputs of the generator.
double Uniform(pcg32& rng) {
    const std::uint32_t high = rng() >> 5;  // 27 bits
    const std::uint32_t low = rng() >> 6;   // 26 bits
    return (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) / 9007199254740992.0;
}

// One Binomial(n, p) draw by inversion: one uniform, taken off the probabilities of the values
// in turn from the mode outwards (above, below, above, …) until it is used up. Every value is
// reached with its own probability, and the walk takes about a standard deviation of steps.
std::int64_t DrawBinomial(pcg32& rng, std::int64_t n, double p) {
    if (n <= 0 || p <= 0) return 0;
    if (p >= 1) return n;
    const double q = 1 - p;
    const auto mode = std::min(n, static_cast<std::int64_t>(std::floor(D(n + 1) * p)));
    const double at_mode = std::exp(std::lgamma(D(n) + 1) - std::lgamma(D(mode) + 1) - std::lgamma(D(n - mode) + 1) +
                                    D(mode) * std::log(p) + D(n - mode) * std::log1p(-p));
    double u = Uniform(rng) - at_mode;
    if (u < 0) return mode;
    std::int64_t up = mode;
    std::int64_t down = mode;
    double p_up = at_mode;
    double p_down = at_mode;
    // The probabilities sum to 1 up to the rounding of the mode's probability (relative 1e-6 even
    // at 2^31 spins, from lgamma's magnitude); a uniform left over by that ends the walk at the
    // mode once both sides are negligible.
    while (p_up > 1e-300 || p_down > 1e-300) {
        if (up < n) {
            p_up *= D(n - up) / D(up + 1) * (p / q);
            ++up;
            u -= p_up;
            if (u < 0) return up;
        } else {
            p_up = 0;
        }
        if (down > 0) {
            p_down *= D(down) / D(n - down + 1) * (q / p);
            --down;
            u -= p_down;
            if (u < 0) return down;
        } else {
            p_down = 0;
        }
    }
    return mode;
}

// The 37 counts of a fair permanence of n spins: each number's count given those before it is
// binomial with the remaining spins and the remaining share.
Counts DrawCounts(pcg32& rng, std::int64_t n) {
    Counts counts{};
    std::int64_t left = n;
    for (int k = 0; k + 1 < kPockets; ++k) {
        counts[U(k)] = DrawBinomial(rng, left, 1.0 / (kPockets - k));
        left -= counts[U(k)];
    }
    counts[U(kPockets - 1)] = left;
    return counts;
}

// What the seeded fair wheel gives for the statistics whose null law is found by simulation.
struct Simulated {
    // Per run: the largest sector count of each width, and the distance statistic.
    std::vector<std::array<std::int64_t, kMaxSectorWidth>> best;
    std::vector<double> gap_chi_square;
};

// `length` spins per run for the distance test; the sector maxima from those spins, or, where the
// permanence is longer (`sector_length` > length), from counts drawn for its full length.
Simulated Simulate(const Options& options, std::size_t length, std::int64_t sector_length,
                   const std::vector<int>& bounds) {
    Simulated s;
    const std::vector<double> gap_expected = ExpectedGaps(length, bounds);
    const int runs = std::max(0, options.simulation_runs);
    s.best.resize(U(runs));
    s.gap_chi_square.resize(U(runs));
    // One pass per run: the counts, and each spin's distance back to the last spin of its number
    // (the same distances as forwards, tallied when the later spin comes), as TallyGaps counts them.
    const int top = bounds.empty() ? 0 : bounds.back();
    std::vector<std::uint8_t> class_of(U(top + 1), 0);
    for (int g = 1, c = 0; g <= top; ++g) {
        while (g > bounds[U(c)]) ++c;
        class_of[U(g)] = static_cast<std::uint8_t>(c);
    }
    const std::size_t open = bounds.size();
    // The runs are independent streams, so they split over threads without changing any result.
    const auto simulate = [&](int first, int last_run) {
        std::vector<std::int64_t> observed(open + 2);
        for (int r = first; r < last_run; ++r) {
            wheel::FairWheel wheel(options.simulation_seed, kSimulationStreamBase + static_cast<std::uint64_t>(r));
            Counts counts{};
            std::array<std::int64_t, kPockets> last;
            last.fill(-1);
            std::fill(observed.begin(), observed.end(), 0);
            for (std::int64_t t = 0; t < static_cast<std::int64_t>(length); ++t) {
                const int x = wheel.Spin();
                ++counts[U(x)];
                std::int64_t& seen = last[U(x)];
                if (seen >= 0) {
                    const std::int64_t g = t - seen;
                    ++observed[g > top ? open : class_of[static_cast<std::size_t>(g)]];
                }
                seen = t;
            }
            for (std::int64_t seen : last) observed[open + 1] += seen >= 0;
            if (sector_length > static_cast<std::int64_t>(length)) {
                counts = DrawCounts(wheel.generator(), sector_length);
            }
            for (int w = 1; w <= kMaxSectorWidth; ++w) s.best[U(r)][U(w - 1)] = BestSector(counts, w).first;
            s.gap_chi_square[U(r)] = ChiSquare(observed, gap_expected);
        }
    };
    // Threads only where the work is worth starting them (a few million spins).
    const double work = static_cast<double>(runs) * static_cast<double>(length);
    const int threads = work < 4e6 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) {
        try {
            pool.emplace_back(simulate, runs * k / threads, runs * (k + 1) / threads);
        } catch (const std::system_error&) {
            simulate(runs * k / threads, runs * (k + 1) / threads);  // no thread to be had: here, then
        }
    }
    simulate(0, runs / threads);
    for (std::thread& t : pool) t.join();
    return s;
}

// (1 + runs at least as extreme) / (1 + runs): the Monte Carlo p-value, never 0.
double MonteCarloP(std::size_t at_least, std::size_t runs) {
    return static_cast<double>(at_least + 1) / static_cast<double>(runs + 1);
}

// The share of the runs and the observed value together (runs + 1 members) that reach at least
// `value`: for the observed value its Monte Carlo p-value, for a run the same p-value as if that
// run had been observed, so the smallest p over the widths is compared on one footing.
double AtLeastP(const std::vector<std::int64_t>& sorted, std::int64_t observed, std::int64_t value) {
    const auto at_least = static_cast<double>(sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), value));
    return (at_least + (observed >= value ? 1 : 0)) / (static_cast<double>(sorted.size()) + 1);
}

}  // namespace

std::string FormatP(double p) {
    if (!(p >= 0.0001)) return "p < 0,0001";
    if (p >= 0.1) return "p = " + Decimal(p, 2);
    // Two significant digits; one decimal less where rounding reaches the next power of ten
    // (0,0999 reads "0,10", not "0,100").
    const int magnitude = static_cast<int>(std::floor(std::log10(p)));
    int decimals = 1 - magnitude;
    if (std::round(p * std::pow(10.0, decimals)) >= 100) --decimals;
    return "p = " + Decimal(p, decimals);
}

double SpielbarPower(std::int64_t spins) {
    if (spins <= 0) return 0;
    constexpr double break_even = 1.0 / 36;
    // The same threshold as "Spielbar?" applies to the best of the 37 numbers.
    const double level = 1.0 - (1.0 - 0.005 / kPockets);
    // The smallest count whose tail at break-even is at most the level: a first guess from the
    // normal law, then exact steps.
    const double z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<>(), level));
    auto count = std::min(
        spins + 1, static_cast<std::int64_t>(
                       std::ceil(D(spins) * break_even + z * std::sqrt(D(spins) * break_even * (1 - break_even)))));
    count = std::max<std::int64_t>(count, 1);
    while (count > 1 && BinomialUpper(count - 1, spins, break_even) <= level) --count;
    while (count <= spins && BinomialUpper(count, spins, break_even) > level) ++count;
    return BinomialUpper(count, spins, kEdgeNumberShare);
}

std::int64_t SpinsForSpielbarPower(double power) {
    std::int64_t spins = 1'000;
    while (SpielbarPower(spins) < power && spins < std::numeric_limits<std::int32_t>::max()) spins += 1'000;
    return spins;
}

Analysis Analyse(std::span<const int> spins, const Options& options) {
    Analysis a;
    // Distances are kept as 32-bit numbers.
    if (spins.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw AnalysisError("mehr als 2.147.483.647 Spins");
    }
    const auto n = static_cast<std::int64_t>(spins.size());
    a.spins = n;
    for (std::size_t i = 0; i < spins.size(); ++i) {
        const int s = spins[i];
        if (s < 0 || s >= kPockets) {
            throw AnalysisError("Spin " + std::to_string(i + 1) + ": " + std::to_string(s) + " ist keine Zahl von 0 bis 36");
        }
        ++a.counts[U(s)];
    }

    // Numbers: chi-square, z, exact binomial, Holm.
    a.expected = D(n) / kPockets;
    a.count_spread = std::sqrt(D(n) * kP * kQ);
    std::vector<double> p_numbers(kPockets);
    for (int k = 0; k < kPockets; ++k) {
        NumberStat& s = a.numbers[U(k)];
        s.number = k;
        s.count = a.counts[U(k)];
        s.expected = a.expected;
        s.z = ZScore(s.count, n, kP);
        s.p = BinomialTwoSided(s.count, n, kP);
        p_numbers[U(k)] = s.p;
        if (n > 0) a.chi_square += (D(s.count) - a.expected) * (D(s.count) - a.expected) / a.expected;
    }
    a.chi_square_p = n > 0 ? ChiSquareUpper(a.chi_square, a.df) : 1;
    const std::vector<double> holm = Holm(p_numbers);
    for (int k = 0; k < kPockets; ++k) a.numbers[U(k)].p_holm = holm[U(k)];

    // Serial: the distance from each spin to the next of its number drives repeats, the distance
    // test and the sleepers.
    const std::vector<std::int32_t> gaps = Gaps(spins);
    a.repeats.pairs = std::max<std::int64_t>(0, n - 1);
    a.repeats.repeats = std::count(gaps.begin(), gaps.end(), 1);
    a.repeats.expected = D(a.repeats.pairs) * kP;
    a.repeats.ratio = a.repeats.expected > 0 ? D(a.repeats.repeats) / a.repeats.expected : 1;
    a.repeats.z = ZScore(a.repeats.repeats, a.repeats.pairs, kP);
    a.repeats.p = BinomialTwoSided(a.repeats.repeats, a.repeats.pairs, kP);

    const std::vector<int> bounds = GapBounds(spins.size());
    const std::vector<std::int64_t> gap_observed = TallyGaps(gaps, bounds);
    const std::vector<double> gap_expected = ExpectedGaps(spins.size(), bounds);
    {
        std::int64_t seen = 0;
        double sum = 0;
        for (std::int32_t g : gaps) {
            if (g > 0) {
                ++seen;
                sum += g;
            }
        }
        a.gaps.mean_gap = seen > 0 ? sum / D(seen) : 0;
        for (std::size_t c = 0; c < gap_observed.size(); ++c) {
            GapClass gc;
            if (c < bounds.size()) {
                gc.from = c == 0 ? 1 : bounds[c - 1] + 1;
                gc.to = bounds[c];
            } else if (c == bounds.size()) {
                gc.from = bounds.empty() ? 1 : bounds.back() + 1;
            } else {
                gc.from = 0;
                gc.censored = true;
            }
            gc.observed = gap_observed[c];
            gc.expected = gap_expected[c];
            a.gaps.classes.push_back(gc);
        }
        a.gaps.chi_square = ChiSquare(gap_observed, gap_expected);
        a.gaps.df = static_cast<int>(gap_observed.size()) - 1;
    }

    // Sleepers of each window, the overlap of windows in the exact covariance.
    {
        std::vector<std::int64_t> capped(U(kMaxSleeperWindow + 1), 0);
        std::array<std::int64_t, kMaxSleeperWindow + 1> histogram{};  // gap 1 … 36; 37 for 37+ and never
        for (std::int32_t g : gaps) ++histogram[U(g == 0 || g > kMaxSleeperWindow ? kMaxSleeperWindow : g)];
        for (int w = 1; w <= kMaxSleeperWindow; ++w) {
            for (int g = 1; g <= kMaxSleeperWindow; ++g) capped[U(w)] += histogram[U(g)] * std::min(g, w);
        }
        std::vector<double> p_windows;
        for (int w = 1; w <= kMaxSleeperWindow; ++w) {
            SleeperWindow s;
            s.window = w;
            s.expected = kPockets * std::pow(kQ, w);
            s.spread = std::sqrt(std::max(0.0, SleeperCovariance(w, 0)));
            s.windows = std::max<std::int64_t>(0, n - w + 1);
            if (s.windows > 0) {
                const double windows = D(s.windows);
                s.observed_mean = kPockets - D(SeenInWindows(gaps, capped, w)) / windows;
                double variance = windows * SleeperCovariance(w, 0);
                for (int d = 1; d < w && d < s.windows; ++d) variance += 2 * (windows - d) * SleeperCovariance(w, d);
                s.standard_error = std::sqrt(std::max(0.0, variance)) / windows;
                // W = 1 always shows 36: no spread, nothing to test.
                if (s.standard_error > 1e-12) {
                    s.z = (s.observed_mean - s.expected) / s.standard_error;
                    s.p = NormalTwoSided(s.z);
                }
            }
            if (w >= 2) p_windows.push_back(s.p);
            a.sleepers.push_back(s);
        }
        const std::vector<double> adjusted = Holm(p_windows);
        for (int w = 2; w <= kMaxSleeperWindow; ++w) a.sleepers[U(w - 1)].p_holm = adjusted[U(w - 2)];
    }

    // Classic groups.
    for (const ClassicFamily& family : ClassicFamilies()) {
        GroupFamily f;
        f.name = family.name;
        for (const auto& [name, numbers] : family.groups) {
            GroupStat g;
            g.name = name;
            g.numbers = numbers;
            for (int x : numbers) g.count += a.counts[U(x)];
            const double share = static_cast<double>(numbers.size()) / kPockets;
            g.expected = D(n) * share;
            g.z = ZScore(g.count, n, share);
            g.p = BinomialTwoSided(g.count, n, share);
            if (n > 0) f.chi_square += (D(g.count) - g.expected) * (D(g.count) - g.expected) / g.expected;
            f.groups.push_back(std::move(g));
        }
        f.df = static_cast<int>(f.groups.size()) - 1;
        f.p = n > 0 ? ChiSquareUpper(f.chi_square, f.df) : 1;
        a.groups.push_back(std::move(f));
    }

    // Sectors: the best of 37 positions per width, its null law from the seeded fair wheel, whose
    // runs always have the permanence's own number of spins (spun up to the length cap, beyond it
    // drawn as counts).
    const std::size_t length = std::min<std::size_t>(spins.size(), options.simulation_length_cap);
    a.simulation = {options.simulation_seed, std::max(0, options.simulation_runs), length, n};
    const Simulated sim = n > 0 ? Simulate(options, length, n, bounds) : Simulated{};
    std::vector<double> run_min_p(sim.best.size(), 1.0);
    for (int w = 1; w <= kMaxSectorWidth; ++w) {
        SectorStat s;
        s.width = w;
        const double share = static_cast<double>(w) / kPockets;
        const auto [count, at] = BestSector(a.counts, w);
        s.position = at;
        for (int i = 0; i < w; ++i) s.pockets.push_back(kWheelOrder[U((at + i) % kPockets)]);
        s.count = count;
        s.expected = D(n) * share;
        s.z = ZScore(count, n, share);
        s.p_single = n > 0 ? BinomialUpper(count, n, share) : 1;
        s.p_bonferroni = std::min(1.0, kPockets * s.p_single);
        if (n > 0 && !sim.best.empty()) {
            std::vector<std::int64_t> simulated(sim.best.size());
            for (std::size_t r = 0; r < sim.best.size(); ++r) simulated[r] = sim.best[r][U(w - 1)];
            std::sort(simulated.begin(), simulated.end());
            s.p_corrected = AtLeastP(simulated, count, count);
            // Each simulated run's own p-value of this width, for the correction over the widths.
            for (std::size_t r = 0; r < sim.best.size(); ++r) {
                run_min_p[r] = std::min(run_min_p[r], AtLeastP(simulated, count, sim.best[r][U(w - 1)]));
            }
        } else {
            s.p_corrected = s.p_bonferroni;
        }
        a.best_sectors.push_back(std::move(s));
    }

    if (n > 0 && !sim.best.empty()) {
        double observed_min = 1;
        for (const SectorStat& s : a.best_sectors) observed_min = std::min(observed_min, s.p_corrected);
        const auto at_most = static_cast<std::size_t>(std::count_if(
            run_min_p.begin(), run_min_p.end(), [&](double p) { return p <= observed_min + 1e-12; }));
        a.best_sector_p = MonteCarloP(at_most, run_min_p.size());
    } else {
        a.best_sector_p = std::min(1.0, kMaxSectorWidth * std::min_element(a.best_sectors.begin(), a.best_sectors.end(),
                                                                             [](const SectorStat& x, const SectorStat& y) {
                                                                                 return x.p_corrected < y.p_corrected;
                                                                             })->p_corrected);
    }

    // Distance test against its simulated null law (same classes, same length as above; beyond the
    // cap the statistic's law with fixed classes no longer depends on the length).
    if (n > 0 && !sim.gap_chi_square.empty()) {
        const std::size_t at_least = static_cast<std::size_t>(std::count_if(
            sim.gap_chi_square.begin(), sim.gap_chi_square.end(), [&](double x) { return x >= a.gaps.chi_square - 1e-9; }));
        a.gaps.p = MonteCarloP(at_least, sim.gap_chi_square.size());
    } else {
        a.gaps.p = n > 0 ? ChiSquareUpper(a.gaps.chi_square, a.gaps.df) : 1;
    }

    // "Spielbar?": the number and the sector with the highest posterior.
    {
        int best_number = 0;
        for (int k = 1; k < kPockets; ++k) {
            if (a.counts[U(k)] > a.counts[U(best_number)]) best_number = k;
        }
        a.spielbar.number = Assess(false, {best_number}, a.counts[U(best_number)], n, kPockets);
        Playability best;
        best.posterior = -1;
        constexpr int kSectorCandidates = kPockets * (kMaxSectorWidth - 1);
        for (int w = 2; w <= kMaxSectorWidth; ++w) {
            for (int start = 0; start < kPockets; ++start) {
                std::vector<int> pockets;
                std::int64_t count = 0;
                for (int i = 0; i < w; ++i) {
                    pockets.push_back(kWheelOrder[U((start + i) % kPockets)]);
                    count += a.counts[U(pockets.back())];
                }
                const double posterior = boost::math::ibetac(1.0 + D(count), 1.0 + D(n - count), w / 36.0);
                if (posterior > best.posterior) {
                    best.posterior = posterior;
                    best.numbers = std::move(pockets);
                    best.count = count;
                }
            }
        }
        a.spielbar.sector = Assess(true, best.numbers, best.count, n, kSectorCandidates);
        a.spielbar.playable = a.spielbar.number.playable || a.spielbar.sector.playable;
        if (a.spielbar.playable) {
            a.spielbar.sentence = "Spielbar? ja: " +
                                  std::string(a.spielbar.number.playable ? a.spielbar.number.sentence : a.spielbar.sector.sentence);
        } else {
            a.spielbar.sentence = "Spielbar? nein: Weder die häufigste Zahl (korrigiert für die Wahl der besten von " +
                                  std::to_string(kPockets) +
                                  ") noch der beste Sektor (korrigiert für die Wahl des "
                                  "besten von " +
                                  std::to_string(kSectorCandidates) +
                                  ") schlägt mit genügender Sicherheit die Gewinnschwelle; auf Dauer kostet jeder "
                                  "Satz den Hausvorteil von 1/37.";
        }
    }

    // The test list for a player.
    {
        if (n == 0) {
            Verdict v;
            v.test = "Alle Tests";
            v.p_text = "–";
            v.text = "noch keine Coups";
            a.verdicts.push_back(v);
            a.overall = "Gesamturteil: noch keine Coups";
        } else {
            std::vector<Finding> findings;
            findings.push_back(Finding{"Gleichverteilung der Zahlen (Chi-Quadrat, 36 FG)", a.chi_square_p,
                                       "die Zahlen fallen ungleich oft", "kein Hinweis auf einen ungleichen Kessel"});
            const auto& hot = *std::min_element(a.numbers.begin(), a.numbers.end(),
                                                [](const NumberStat& x, const NumberStat& y) { return x.p_holm < y.p_holm; });
            findings.push_back(Finding{"Einzelne Zahlen (Holm, 37 Zahlen)", hot.p_holm,
                                       "die " + std::to_string(hot.number) + " fällt " +
                                           (hot.z > 0 ? "häufiger" : "seltener") + " als erwartet",
                                       "keine Zahl weicht nach Korrektur für 37 Vergleiche auffällig ab"});
            const auto& sector = *std::min_element(
                a.best_sectors.begin(), a.best_sectors.end(),
                [](const SectorStat& x, const SectorStat& y) { return x.p_corrected < y.p_corrected; });
            findings.push_back(Finding{"Bester Kesselsektor (37 Lagen, 18 Breiten)", a.best_sector_p,
                                       "der Sektor " + NumberList(sector.pockets) + " fällt häufiger als erwartet",
                                       "kein Kesselsektor fällt nach Korrektur für die Auswahl auffällig oft"});
            for (const GroupFamily& f : a.groups) {
                findings.push_back(Finding{f.name + " (Chi-Quadrat, " + std::to_string(f.df) + " FG)", f.p,
                                           f.name + " ungleich verteilt", "kein Hinweis auf eine Bevorzugung"});
            }
            findings.push_back(Finding{
                "Wiederholungen (gleiche Zahl zweimal hintereinander)", a.repeats.p,
                a.repeats.z > 0 ? "Wiederholungen häufiger als erwartet" : "Wiederholungen seltener als erwartet",
                "Wiederholungen so häufig wie erwartet"});
            findings.push_back(Finding{"Abstände bis zur nächsten Wiederkehr", a.gaps.p,
                                       "die Abstände folgen nicht dem Zufallsgesetz",
                                       "die Abstände folgen dem Zufallsgesetz"});
            double p_sleepers = 1;
            int worst = 2;
            for (int w = 2; w <= kMaxSleeperWindow; ++w) {
                if (a.sleepers[U(w - 1)].p_holm < p_sleepers) {
                    p_sleepers = a.sleepers[U(w - 1)].p_holm;
                    worst = w;
                }
            }
            const SleeperWindow& sw = a.sleepers[U(worst - 1)];
            findings.push_back(Finding{"Restanten der Fenster 2 bis 37 (Holm)", p_sleepers,
                                       std::string(sw.z > 0 ? "mehr" : "weniger") +
                                           " Restanten als erwartet (Fenster " + std::to_string(worst) + ")",
                                       "die Restanten entsprechen der Erwartung (Gesetz des Drittels)"});
            a.verdicts = Judge(std::move(findings));
            // Holm's smallest adjusted p is the number of tests times the smallest p: the whole
            // list says "auffällig" exactly when any test survives the correction.
            const int tests = static_cast<int>(a.verdicts.size());
            a.overall_p =
                std::min_element(a.verdicts.begin(), a.verdicts.end(), [](const Verdict& x, const Verdict& y) {
                    return x.p_holm < y.p_holm;
                })->p_holm;
            a.uneven = a.overall_p < kLevel;
            const std::string over = FormatP(a.overall_p) + " über alle " + std::to_string(tests) + " Tests, Holm";
            if (a.uneven) {
                std::string found;
                for (const Verdict& v : a.verdicts) {
                    if (v.evidence) found += (found.empty() ? "" : "; ") + v.text;
                }
                a.overall = "Gesamturteil: auffällig (" + over + ") – " + found;
            } else {
                a.overall =
                    "Gesamturteil: unauffällig – kein Test zeigt nach Korrektur für ihre Zahl einen ungleichen "
                    "Kessel oder abhängige Coups (" +
                    over + ")";
            }
        }
    }

    // What this many spins can show.
    {
        static const std::int64_t half = SpinsForSpielbarPower(0.5);
        static const std::int64_t most = SpinsForSpielbarPower(0.8);
        const auto about = [](std::int64_t v) { return Thousands((v + 5'000) / 10'000 * 10'000); };
        const double sd = std::sqrt(D(n) * kP * kQ);
        const bool few = n < half;
        a.few_spins_note =
            std::string(few ? "Wenige Coups beweisen wenig. " : "") + "Nach " + Thousands(n) +
            " Coups erwartet man jede Zahl etwa " + ThousandsDecimal(a.expected, 1) +
            "-mal; schon der Zufall allein lässt diese Zahl um etwa ±" + ThousandsDecimal(sd, 1) + " schwanken" +
            (few ? ", und unter 37 Zahlen ist immer eine, die weit oben liegt."
                 : ", das sind nur noch " + Decimal(n > 0 ? 100 * sd / a.expected : 0, 1) + " % der Erwartung.") +
            " Ein Vorteil gegen die Bank müsste eine Zahl öfter als jeden 36. statt jeden 37. Coup "
            "bringen. Selbst eine Zahl, die 38- statt 36-mal in 1.332 Coups fällt (so viel über der "
            "Gewinnschwelle wie eine faire Zahl darunter), nennt „Spielbar?“ erst nach etwa " +
            about(half) + " Coups in der Hälfte der Fälle spielbar und nach etwa " + about(most) +
            " Coups in 80 % der Fälle; nach " + Thousands(n) + " Coups in " + Chance(SpielbarPower(n)) + " der Fälle.";
    }
    a.anytime = JudgeAnytime(spins);
    return a;
}

}  // namespace tovelmark::analysis
