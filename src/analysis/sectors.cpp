// The most frequent sector of each width, corrected for the choice of the best by the simulation.
#include <algorithm>
#include <vector>

#include "analysis/internal.h"
#include "analysis/simulation.h"

namespace tovelmark::analysis::detail {

namespace {

// The share of the runs and the observed value together (runs + 1 members) that reach at least
// `value`: for the observed value its Monte Carlo p-value, for a run the same p-value as if that
// run had been observed, so the smallest p over the widths is compared on one footing.
double AtLeastP(const std::vector<std::int64_t>& sorted, std::int64_t observed, std::int64_t value) {
    const auto at_least = static_cast<double>(sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), value));
    return (at_least + (observed >= value ? 1 : 0)) / (static_cast<double>(sorted.size()) + 1);
}

}  // namespace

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

void TestSectors(Analysis& a, const Simulated& sim) {
    const std::int64_t n = a.spins;
    // The best of 37 positions per width, its null law from the simulation's runs.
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
        const auto at_most = static_cast<std::size_t>(
            std::count_if(run_min_p.begin(), run_min_p.end(), [&](double p) { return p <= observed_min + 1e-12; }));
        a.best_sector_p = MonteCarloP(at_most, run_min_p.size());
    } else {
        const auto smallest =
            std::min_element(a.best_sectors.begin(), a.best_sectors.end(),
                             [](const SectorStat& x, const SectorStat& y) { return x.p_corrected < y.p_corrected; });
        a.best_sector_p = std::min(1.0, kMaxSectorWidth * smallest->p_corrected);
    }
}

}  // namespace tovelmark::analysis::detail
