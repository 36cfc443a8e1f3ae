// How often each test of the analysis rejects a fair wheel at 5 %: RUNS seeded fair permanences of
// LENGTH spins (streams 0 … RUNS − 1 of seed SEED), the full simulation for each. Every test
// should reject in about 5 % of the runs (3.5–6.5 % at 1,000 runs) and no more than that where
// its statistic takes few values (few spins), the Holm-adjusted numbers in at most 5 %, the
// verdict over all tests ("Gesamturteil: auffällig") in at most 5 %, and "Spielbar?" should say
// ja in under 1 %. The last line gives the verdict's rate with its 95 % interval (Wilson).
//
//   analysis_calibration [RUNS=1000] [LENGTH=1461] [SEED=2026] [FIRST=0]
//
// FIRST starts at stream FIRST, so that the runs can be split into parts (0 500, then 500 500) and
// the counts added.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "wheel/fair_wheel.h"

int main(int argc, char** argv) {
    using namespace tovelmark::analysis;
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto length = static_cast<std::size_t>(argc > 2 ? std::atol(argv[2]) : 1461);
    const auto seed = static_cast<std::uint64_t>(argc > 3 ? std::atoll(argv[3]) : 2026);
    const auto first = static_cast<std::uint64_t>(argc > 4 ? std::atoll(argv[4]) : 0);
    struct Rate {
        std::string name;
        int rejected = 0;
    };
    std::vector<Rate> rates;
    auto tally = [&](std::size_t i, const std::string& name, bool rejected) {
        if (rates.size() <= i) rates.resize(i + 1);
        rates[i].name = name;
        rates[i].rejected += rejected;
    };
    for (int r = 0; r < runs; ++r) {
        const Analysis a = Analyse(tovelmark::wheel::FairPermanence(seed, first + static_cast<std::uint64_t>(r), length));
        std::size_t i = 0;
        tally(i++, "Chi-Quadrat der Zahlen", a.chi_square_p < 0.05);
        tally(i++, "Zahlen nach Holm (irgendeine)", std::any_of(a.numbers.begin(), a.numbers.end(),
                                                               [](const NumberStat& s) { return s.p_holm < 0.05; }));
        for (const SectorStat& s : a.best_sectors) tally(i++, "Sektor Breite " + std::to_string(s.width), s.p_corrected < 0.05);
        for (const GroupFamily& f : a.groups) tally(i++, f.name, f.p < 0.05);
        tally(i++, "Wiederholungen", a.repeats.p < 0.05);
        tally(i++, "Abstände", a.gaps.p < 0.05);
        for (const SleeperWindow& s : a.sleepers) {
            if (s.window >= 2) tally(i++, "Restanten W = " + std::to_string(s.window), s.p < 0.05);
        }
        tally(i++, "Restanten nach Holm (irgendein W)", std::any_of(a.sleepers.begin(), a.sleepers.end(),
                                                                    [](const SleeperWindow& s) { return s.p_holm < 0.05; }));
        for (const Verdict& v : a.verdicts) tally(i++, "Befund nach Holm über die Tests: " + v.test, v.evidence);
        tally(i++, "Spielbar? ja", a.spielbar.playable);
        tally(i++, "Gesamturteil: auffällig", a.uneven);
    }
    const Options defaults;
    std::printf("%d faire Permanenzen zu %zu Coups, Startwert %llu, ab Strom %llu; Simulation: Startwert %llu, %d Läufe\n",
                runs, length, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(defaults.simulation_seed), defaults.simulation_runs);
    for (const Rate& rate : rates) {
        std::printf("%6.2f %%  %4d  %s\n", 100.0 * rate.rejected / runs, rate.rejected, rate.name.c_str());
    }
    if (!rates.empty() && runs > 0) {
        // Wilson's 95 % interval for the share of runs the whole list calls uneven.
        const double k = rates.back().rejected;
        const double n = runs;
        const double z = 1.959964;
        const double share = k / n;
        const double centre = (share + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z * std::sqrt(share * (1 - share) / n + z * z / (4 * n * n)) / (1 + z * z / n);
        std::printf("Gesamturteil auffällig: %.2f %% (95 %%: %.2f … %.2f %%) bei %zu Coups\n", 100 * share,
                    100 * (centre - half), 100 * (centre + half), length);
    }
    return 0;
}
