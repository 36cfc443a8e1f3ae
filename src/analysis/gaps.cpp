// The distance from each spin to the next of its number: repeats (distance 1) and the distance
// test against the geometric law, referred to the simulation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/internal.h"
#include "analysis/simulation.h"

namespace tovelmark::analysis::detail {

namespace {

// Classes of the distance test: equal probability under the geometric law, at most this many.
constexpr int kMaxGapClasses = 16;
// Spins per class the distance test wants at least.
constexpr int kSpinsPerGapClass = 50;

// Observed counts per class (closed classes, the open class, then the "offen" class of spins
// whose number does not come again).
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
        if (g == 0) {
            ++observed[open + 1];
        } else if (g > top) {
            ++observed[open];
        } else {
            ++observed[U(class_of[U(g)])];
        }
    }
    return observed;
}

}  // namespace

std::vector<std::int32_t> Gaps(std::span<const int> spins) {
    std::vector<std::int32_t> gaps(spins.size(), 0);
    std::array<std::int64_t, kPockets> last;
    last.fill(-1);
    for (std::size_t t = 0; t < spins.size(); ++t) {
        std::int64_t& seen = last[U(spins[t])];
        if (seen >= 0)
            gaps[static_cast<std::size_t>(seen)] = static_cast<std::int32_t>(static_cast<std::int64_t>(t) - seen);
        seen = static_cast<std::int64_t>(t);
    }
    return gaps;
}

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

void TestRepeats(Analysis& a, const std::vector<std::int32_t>& gaps) {
    const std::int64_t n = a.spins;
    a.repeats.pairs = std::max<std::int64_t>(0, n - 1);
    a.repeats.repeats = std::count(gaps.begin(), gaps.end(), 1);
    a.repeats.expected = D(a.repeats.pairs) * kP;
    a.repeats.ratio = a.repeats.expected > 0 ? D(a.repeats.repeats) / a.repeats.expected : 1;
    a.repeats.z = ZScore(a.repeats.repeats, a.repeats.pairs, kP);
    a.repeats.p = BinomialTwoSided(a.repeats.repeats, a.repeats.pairs, kP);
}

void TestGaps(Analysis& a, const std::vector<std::int32_t>& gaps, const std::vector<int>& bounds,
              const Simulated& sim) {
    const std::int64_t n = a.spins;
    const std::vector<std::int64_t> gap_observed = TallyGaps(gaps, bounds);
    const std::vector<double> gap_expected = ExpectedGaps(gaps.size(), bounds);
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

    // Against its simulated null law: the same classes, runs of the permanence's length up to the
    // cap; beyond it the statistic's law with fixed classes no longer depends on the length.
    if (n > 0 && !sim.gap_chi_square.empty()) {
        const std::size_t at_least =
            static_cast<std::size_t>(std::count_if(sim.gap_chi_square.begin(), sim.gap_chi_square.end(),
                                                   [&](double x) { return x >= a.gaps.chi_square - 1e-9; }));
        a.gaps.p = MonteCarloP(at_least, sim.gap_chi_square.size());
    } else {
        a.gaps.p = n > 0 ? ChiSquareUpper(a.gaps.chi_square, a.gaps.df) : 1;
    }
}

}  // namespace tovelmark::analysis::detail
