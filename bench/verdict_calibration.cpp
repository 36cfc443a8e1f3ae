// The sweep's verdict on a fair wheel (its level) and the permanences of two biased wheels (for its
// power, measured by bench/verdict_power.sh with any build of tovelmark-backtest).
//
//   build/release/bench/verdict_calibration level [PERMANENCES] [SEED] [THREADS] [SPINS]   (200 2026 all)
//
// Plays PERMANENCES fair permanences (stream k of SEED) of 1,461 and of 5,000 spins (or of SPINS
// only) through the
// grid of stop aus/1050/1159 × loss limit aus/900/950/980 × evenings datei/regel/300 × all eight
// gates × sleepers/favourites (576 runs). Prints, per cell (length, stop, limit, evenings,
// placement; its gates pooled), the share of staked runs called significant when the setting is
// judged alone (m = 1, its bettor aiming at 20: what a player who tests that one setting gets; each
// run is played a second time for it), and for the whole grid the
// share of permanences on which any run is significant after e-BH over the 576 runs and on which
// the mean of the e-values reaches 20. Each is a test at 5 %; the Monte Carlo standard error of a
// share near 5 % is given.
//
//   build/release/bench/verdict_calibration wheels DIR FILES LENGTH... (SEED 1)
//
// Writes FILES permanences of each LENGTH for each biased wheel into DIR, named
// WHEEL-LENGTH-K.txt: "schlaefer", where a number absent from the last 37 spins comes 1.15 times
// as often as one seen in them, and "drei", where 7, 19 and 32 come twice as often as the others.
// Both are drawn with pcg32 (stream k of seed 1 for file k), so every build plays the same spins.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "backtest/grid.h"
#include "backtest/comparison.h"
#include "backtest/result.h"
#include "backtest/sweep.h"
#include "biased_wheels.h"
#include "platform/thread_pool.h"
#include "wheel/fair_wheel.h"

namespace {

using namespace tovelmark::backtest;
using tovelmark::bench::BiasedPermanence;

constexpr std::array<std::size_t, 2> kLengths = {1461, 5000};

Grid CalibrationGrid() {
    Grid grid;
    grid.stops = {std::nullopt, 1050, 1159};
    grid.loss_limits = {std::nullopt, 900, 950, 980};
    grid.sessions = {SessionRule{SessionRule::Kind::File, 0}, SessionRule{SessionRule::Kind::Rule, 0},
                     SessionRule{SessionRule::Kind::Length, 300}};
    grid.gates = ParseGates("alle");
    grid.placements = {Placement::Sleepers, Placement::Favourites};
    return grid;
}

struct Cell {
    std::int64_t runs = 0;
    std::int64_t alone = 0;
};

int Level(std::uint64_t permanences, std::uint64_t seed, unsigned threads, const std::vector<std::size_t>& lengths) {
    const Grid grid = CalibrationGrid();
    for (std::size_t length : lengths) {
        std::map<std::string, Cell> cells;
        std::int64_t any = 0;
        std::int64_t mean_any = 0;
        for (std::uint64_t k = 0; k < permanences; ++k) {
            const std::vector<Permanence> spins{FairPermanence(seed, k, length)};
            // The grid's runs aim at its threshold 576/α; a setting judged alone is played as a
            // player who tests only it plays it, its bettor aiming at 1/α.
            const std::vector<RunFigures> figures = Sweep(grid, 0, grid.size(), spins, threads);
            std::vector<RunFigures> alone_figures(grid.size());
            tovelmark::ParallelFor(grid.size(), threads, [&](std::size_t i) {
                Settings settings = grid.At(i);
                settings.grid_runs = 1;
                alone_figures[i] = PlayRun(settings, spins);
            });
            std::vector<Row> rows;
            for (std::uint64_t i = 0; i < grid.size(); ++i) {
                // The verdict's figures only (MakeRow would also work out the exact test, which
                // the verdict does not read and which costs most of the time here).
                const Settings settings = grid.At(i);
                const RunFigures& f = figures[i];
                Row row;
                row.run = i;
                row.stop = StopName(settings.stop);
                row.loss_limit = LossLimitName(settings.loss_limit);
                row.session = SessionName(settings.session);
                row.placement = PlacementName(settings.placement);
                row.coups = f.coups;
                row.staked_coups = f.staked_coups;
                row.units_staked = f.units_staked;
                row.units_won = f.units_won;
                row.net = f.net();
                row.log_evidence = f.log_wealth;
                row.log_peak = f.log_peak;
                if (row.staked_coups > 0) {
                    std::vector<Row> alone{row};
                    alone[0].log_evidence = alone_figures[i].log_wealth;
                    alone[0].log_peak = alone_figures[i].log_peak;
                    AdjustHolm(alone);
                    char key[96];
                    std::snprintf(key, sizeof key, "| %s | %s | %s | %s |", row.stop.c_str(), row.loss_limit.c_str(),
                                  row.session.c_str(), row.placement.c_str());
                    Cell& cell = cells[key];
                    ++cell.runs;
                    cell.alone += alone[0].significant ? 1 : 0;
                }
                rows.push_back(std::move(row));
            }
            AdjustHolm(rows);
            const Comparison c = Compare(rows);
            any += c.significant > 0 ? 1 : 0;
            mean_any += c.any ? 1 : 0;
        }
        std::printf("\n%llu fair permanences of %zu spins (seed %llu, streams 0 to %llu), %llu runs each\n\n",
                    static_cast<unsigned long long>(permanences), length, static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(permanences - 1), static_cast<unsigned long long>(grid.size()));
        std::printf("| stop | limit | evenings | placement | staked runs | significant alone |\n");
        std::printf("| ---: | ---: | ---: | --- | ---: | ---: |\n");
        double largest = 0;
        for (const auto& [key, cell] : cells) {
            const double share = static_cast<double>(cell.alone) / static_cast<double>(cell.runs);
            largest = std::max(largest, share);
            std::printf("%s %lld | %.2f %% |\n", key.c_str(), static_cast<long long>(cell.runs), 100 * share);
        }
        const double n = static_cast<double>(permanences);
        std::printf(
            "\nlargest cell %.2f %%; grid of %llu runs: any run significant (e-BH) on %.2f %% of the "
            "permanences, mean of the e-values >= 20 on %.2f %% (standard error at 5 %%: %.2f points)\n",
            100 * largest, static_cast<unsigned long long>(grid.size()), 100 * static_cast<double>(any) / n,
            100 * static_cast<double>(mean_any) / n, 100 * std::sqrt(0.05 * 0.95 / n));
        std::fflush(stdout);
    }
    return 0;
}

int Wheels(const std::string& folder, std::uint64_t files, const std::vector<std::size_t>& lengths) {
    std::filesystem::create_directories(folder);
    for (const std::string wheel : {"schlaefer", "drei"}) {
        for (std::size_t length : lengths) {
            for (std::uint64_t k = 0; k < files; ++k) {
                std::ofstream out(folder + "/" + wheel + "-" + std::to_string(length) + "-" + std::to_string(k) +
                                  ".txt");
                for (int spin : BiasedPermanence(wheel, k, length)) out << spin << '\n';
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "level") {
        const std::uint64_t permanences = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
        const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2026;
        const unsigned threads = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10))
                                          : std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::size_t> lengths(kLengths.begin(), kLengths.end());
        if (argc > 5) lengths = {static_cast<std::size_t>(std::strtoull(argv[5], nullptr, 10))};
        return Level(permanences, seed, threads, lengths);
    }
    if (mode == "wheels" && argc > 4) {
        std::vector<std::size_t> lengths;
        for (int i = 4; i < argc; ++i) lengths.push_back(std::strtoull(argv[i], nullptr, 10));
        return Wheels(argv[2], std::strtoull(argv[3], nullptr, 10), lengths);
    }
    std::fprintf(stderr,
                 "Aufruf: verdict_calibration level [PERMANENZEN] [SEED] [THREADS]\n"
                 "       verdict_calibration wheels ORDNER DATEIEN LÄNGE...\n");
    return 2;
}
