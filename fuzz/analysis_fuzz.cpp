// Fuzzes the statistics of a permanence (tovelmark-analyse) with arbitrary spins: each byte is a
// spin, values past 36 included, which must be refused with AnalysisError. A permanence it takes
// gives counts that add up to its spins and probabilities between 0 and 1, and a verdict.
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/analysis.h"
#include "fuzz_check.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

bool Probability(double p) { return std::isfinite(p) && p >= 0 && p <= 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A few bytes past 36 in a thousand: most inputs are permanences, some are refused.
    std::vector<int> spins;
    bool outside = false;
    for (std::size_t i = 0; i < size; ++i) {
        const int spin = data[i] < 250 ? data[i] % 37 : data[i] - 250 + 37;
        outside = outside || spin > 36;
        spins.push_back(spin);
    }
    analysis::Options options;
    options.simulation_runs = 20;  // the simulation's law needs no thousands of runs to be exercised
    options.simulation_length_cap = 500;
    analysis::Analysis a;
    try {
        a = analysis::Analyse(spins, options);
    } catch (const analysis::AnalysisError&) {
        Check(outside);
        return 0;
    }
    Check(!outside);
    Check(a.spins == static_cast<std::int64_t>(spins.size()));
    std::int64_t total = 0;
    for (const std::int64_t count : a.counts) total += count;
    Check(total == a.spins);
    Check(Probability(a.chi_square_p) && Probability(a.best_sector_p) && Probability(a.overall_p));
    for (const analysis::NumberStat& n : a.numbers) Check(Probability(n.p) && Probability(n.p_holm) && n.p <= n.p_holm);
    Check(!a.overall.empty());
    return 0;
}
