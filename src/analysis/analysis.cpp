// Analyse: the steps of the analysis of a permanence, one family of tests each (numbers.cpp,
// gaps.cpp, sleepers.cpp, groups.cpp, sectors.cpp, spielbar.cpp), the simulation behind the
// sectors and the distance test (simulation.cpp) and the verdict over all tests (verdict.cpp).
#include "analysis/analysis.h"
#include "analysis/anytime.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "analysis/internal.h"
#include "analysis/simulation.h"

namespace tovelmark::analysis {

using detail::U;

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
            throw AnalysisError("Spin " + std::to_string(i + 1) + ": " + std::to_string(s) +
                                " ist keine Zahl von 0 bis 36");
        }
        ++a.counts[U(s)];
    }

    detail::TestNumbers(a);

    // Serial: the distance from each spin to the next of its number drives repeats, the distance
    // test and the sleepers.
    const std::vector<std::int32_t> gaps = detail::Gaps(spins);
    detail::TestRepeats(a, gaps);
    const std::vector<int> bounds = detail::GapBounds(spins.size());
    detail::TestSleepers(a, gaps);
    detail::TestGroups(a);

    // The seeded fair wheel behind the sectors and the distance test: its runs always have the
    // permanence's own number of spins (spun up to the length cap, beyond it drawn as counts).
    const std::size_t length = std::min<std::size_t>(spins.size(), options.simulation_length_cap);
    a.simulation = {options.simulation_seed, std::max(0, options.simulation_runs), length, n};
    const detail::Simulated sim = n > 0 ? detail::Simulate(options, length, n, bounds) : detail::Simulated{};
    detail::TestSectors(a, sim);
    detail::TestGaps(a, gaps, bounds, sim);
    detail::TestSpielbar(a);
    detail::JudgeList(a);
    detail::NoteFewSpins(a);
    a.anytime = JudgeAnytime(spins);
    return a;
}

}  // namespace tovelmark::analysis
