#include "analysis/analysis.h"

namespace tovelmark::analysis {

Analysis Analyse(std::span<const int> spins, const Options& options) {
    Analysis a;
    a.spins = static_cast<std::int64_t>(spins.size());
    for (int s : spins) {
        if (s < 0 || s >= kPockets) throw AnalysisError("Zahl außerhalb von 0 bis 36");
        ++a.counts[static_cast<std::size_t>(s)];
    }
    a.expected = static_cast<double>(a.spins) / kPockets;
    for (int k = 0; k < kPockets; ++k) {
        auto& n = a.numbers[static_cast<std::size_t>(k)];
        n.number = k;
        n.count = a.counts[static_cast<std::size_t>(k)];
        n.expected = a.expected;
    }
    for (int w = 1; w <= kMaxSectorWidth; ++w) { SectorStat s; s.width = w; a.best_sectors.push_back(s); }
    for (int w = 1; w <= kMaxSleeperWindow; ++w) { SleeperWindow s; s.window = w; a.sleepers.push_back(s); }
    a.simulation = {options.simulation_seed, options.simulation_runs, options.simulation_length_cap};
    return a;
}

std::string FormatP(double p) { return p < 0.0001 ? "p < 0,0001" : "p = " + std::to_string(p); }

}  // namespace tovelmark::analysis
