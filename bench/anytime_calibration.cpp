// Level and power of the analysis's two verdicts when a player looks again and again.
//
//   anytime_calibration fair   [RUNS=400] [LENGTH=5000] [SEED=2026]
//       RUNS seeded fair permanences judged after every spin: the share on which the anytime
//       verdict (analysis::AnytimeEvidence) says "auffällig" at some spin, with its 95 % interval
//       (Wilson). Ville's inequality bounds it by 5 %.
//   anytime_calibration before [RUNS=100] [LENGTH=2000] [EVERY=100] [SEED=2026]
//       The fixed-sample verdict (Analyse, "Gesamturteil") looked at every EVERY spins: the share
//       of fair permanences called "auffällig" at some look, and at the last look alone.
//   anytime_calibration power  [RUNS=200] [LENGTH=30000] [SHARE=1.3] [SEED=2026]
//       RUNS wheels on which 17 comes with probability SHARE/37 (the other numbers equally
//       often), judged after every spin: the spins until the anytime verdict first says
//       "auffällig" (median, quartiles) and the share found within 9,500 spins.
//   anytime_calibration fixed  [RUNS=100] [LENGTH=6300] [SHARE=1.3] [SEED=2026]
//       The same wheels judged once, by the fixed-sample verdict at LENGTH spins: the share found.
//   anytime_calibration speed  [LENGTH=1000000]
//       CPU time of what the window does: Assign of LENGTH fair spins (a table opened), then Add
//       and Verdict for each of 10,000 more spins (a spin typed).
//
// Each run is stream r of SEED (fair: FairPermanence; biased: its generator), so a figure can be
// made again; the CPU time used is printed last.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/anytime.h"
#include "wheel/fair_wheel.h"

namespace {

using namespace tovelmark;

double Arg(int argc, char** argv, int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; }

void Wilson(const char* what, int k, int n) {
    const double z = 1.959964;
    const double share = static_cast<double>(k) / n;
    const double centre = (share + z * z / (2.0 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(share * (1 - share) / n + z * z / (4.0 * n * n)) / (1 + z * z / n);
    std::printf("%s: %d von %d = %.2f %% (95 %%: %.2f … %.2f %%)\n", what, k, n, 100 * share, 100 * (centre - half),
                100 * (centre + half));
}

// A wheel on which 17 comes with probability share/37 and the other 36 numbers share the rest.
std::vector<int> Biased(std::uint64_t seed, std::uint64_t stream, std::size_t length, double share) {
    wheel::FairWheel w(seed, stream);
    pcg32& rng = w.generator();
    const double p = share / analysis::kPockets;
    std::vector<int> spins(length);
    for (int& s : spins) {
        const double u =
            (static_cast<double>(rng() >> 5) * 67108864.0 + static_cast<double>(rng() >> 6)) / 9007199254740992.0;
        if (u < p) {
            s = 17;
        } else {
            const int other = static_cast<int>(rng(36u));
            s = other >= 17 ? other + 1 : other;
        }
    }
    return spins;
}

// The first spin (1-based) after which the anytime verdict says "auffällig", 0 if none.
std::size_t FirstUneven(const std::vector<int>& spins) {
    analysis::AnytimeEvidence e;
    const double threshold = std::log(analysis::kAnytimeThreshold);
    for (std::size_t t = 0; t < spins.size(); ++t) {
        e.Add(spins[t]);
        if (e.LogE() >= threshold) return t + 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "fair";
    const std::clock_t start = std::clock();
    if (mode == "fair") {
        const int runs = static_cast<int>(Arg(argc, argv, 2, 400));
        const auto length = static_cast<std::size_t>(Arg(argc, argv, 3, 5000));
        const auto seed = static_cast<std::uint64_t>(Arg(argc, argv, 4, 2026));
        int ever = 0;
        std::vector<std::size_t> when;
        for (int r = 0; r < runs; ++r) {
            const std::size_t t = FirstUneven(wheel::FairPermanence(seed, static_cast<std::uint64_t>(r), length));
            if (t > 0) {
                ++ever;
                when.push_back(t);
            }
        }
        std::printf("%d faire Permanenzen zu %zu Coups (Startwert %llu), Jederzeit-Urteil nach jedem Coup\n", runs,
                    length, static_cast<unsigned long long>(seed));
        Wilson("je auffällig", ever, runs);
        for (std::size_t t : when) std::printf("  zuerst auffällig nach %zu Coups\n", t);
    } else if (mode == "before") {
        const int runs = static_cast<int>(Arg(argc, argv, 2, 100));
        const auto length = static_cast<std::size_t>(Arg(argc, argv, 3, 2000));
        const auto every = static_cast<std::size_t>(Arg(argc, argv, 4, 100));
        const auto seed = static_cast<std::uint64_t>(Arg(argc, argv, 5, 2026));
        int ever = 0;
        int last = 0;
        std::size_t earliest = 0;
        for (int r = 0; r < runs; ++r) {
            const std::vector<int> spins = wheel::FairPermanence(seed, static_cast<std::uint64_t>(r), length);
            bool flagged = false;
            for (std::size_t n = every; n <= length; n += every) {
                const bool uneven =
                    analysis::Analyse(std::vector<int>(spins.begin(), spins.begin() + static_cast<long>(n))).uneven;
                if (uneven && !flagged && (earliest == 0 || n < earliest)) earliest = n;
                flagged = flagged || uneven;
                if (n + every > length) last += uneven;
            }
            ever += flagged;
        }
        std::printf("%d faire Permanenzen zu %zu Coups (Startwert %llu), Gesamturteil alle %zu Coups angesehen\n", runs,
                    length, static_cast<unsigned long long>(seed), every);
        Wilson("je auffällig", ever, runs);
        Wilson("beim letzten Blick auffällig", last, runs);
        std::printf("frühester Befund nach %zu Coups\n", earliest);
    } else if (mode == "power") {
        const int runs = static_cast<int>(Arg(argc, argv, 2, 200));
        const auto length = static_cast<std::size_t>(Arg(argc, argv, 3, 30000));
        const double share = Arg(argc, argv, 4, 1.3);
        const auto seed = static_cast<std::uint64_t>(Arg(argc, argv, 5, 2026));
        std::vector<std::size_t> when;
        int within = 0;
        for (int r = 0; r < runs; ++r) {
            std::size_t t = FirstUneven(Biased(seed, static_cast<std::uint64_t>(r), length, share));
            if (t == 0) t = length + 1;  // not found within the length: later than every found one
            within += t <= 9500;
            when.push_back(t);
        }
        std::sort(when.begin(), when.end());
        const auto at = [&](double q) { return when[static_cast<std::size_t>(q * static_cast<double>(runs - 1))]; };
        std::printf(
            "%d Kessel mit der 17 bei %.2f/37, bis %zu Coups (Startwert %llu), Jederzeit-Urteil nach jedem Coup\n",
            runs, share, length, static_cast<unsigned long long>(seed));
        std::printf("zuerst auffällig nach Coups: Quartile %zu, Median %zu, %zu (%zu = nicht gefunden)\n", at(0.25),
                    at(0.5), at(0.75), length + 1);
        Wilson("gefunden bis 9.500 Coups", within, runs);
    } else if (mode == "fixed") {
        const int runs = static_cast<int>(Arg(argc, argv, 2, 100));
        const auto length = static_cast<std::size_t>(Arg(argc, argv, 3, 6300));
        const double share = Arg(argc, argv, 4, 1.3);
        const auto seed = static_cast<std::uint64_t>(Arg(argc, argv, 5, 2026));
        int found = 0;
        for (int r = 0; r < runs; ++r)
            found += analysis::Analyse(Biased(seed, static_cast<std::uint64_t>(r), length, share)).uneven;
        std::printf("%d Kessel mit der 17 bei %.2f/37, Gesamturteil einmal nach %zu Coups (Startwert %llu)\n", runs,
                    share, length, static_cast<unsigned long long>(seed));
        Wilson("auffällig", found, runs);
    } else if (mode == "speed") {
        const auto length = static_cast<std::size_t>(Arg(argc, argv, 2, 1e6));
        const std::vector<int> spins = wheel::FairPermanence(2026, 0, length);
        const std::vector<int> more = wheel::FairPermanence(2026, 1, 10'000);
        analysis::AnytimeEvidence e;
        const std::clock_t assign = std::clock();
        e.Assign(spins);
        const double assign_s = static_cast<double>(std::clock() - assign) / CLOCKS_PER_SEC;
        const std::clock_t add = std::clock();
        double sum = 0;
        for (int s : more) {
            e.Add(s);
            sum += e.Verdict().e;
        }
        const double add_s = static_cast<double>(std::clock() - add) / CLOCKS_PER_SEC;
        std::printf("Assign von %zu Coups: %.3f s; Add und Verdict je Coup: %.1f µs (Summe %g)\n", length, assign_s,
                    1e6 * add_s / static_cast<double>(more.size()), sum);
    } else {
        std::fprintf(stderr, "anytime_calibration fair|before|power|fixed|speed …\n");
        return 2;
    }
    std::printf("CPU-Zeit: %.1f s\n", static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    return 0;
}
