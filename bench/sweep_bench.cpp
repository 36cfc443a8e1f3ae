// Scaling of the sweep: the same grid of settings over the recorded permanences on one thread and
// on every thread of the machine; wall time, spins·runs per second and peak memory. Run it at a
// quiet moment:  build/release/bench/sweep_bench [RUNS] [FILE...]
// Without files it takes the five Wiesbaden tables beside the repository; RUNS defaults to 100.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/sweep.h"
#include "backtest/thread_pool.h"

namespace {

using namespace tovelmark::backtest;

// A grid of at least `runs` settings (the first `runs` of it are played).
Grid MakeGrid() {
    Grid grid;
    grid.game_ends = ParseIntegers("--spielende", "20,25,30,35,37");
    grid.gates = ParseGates("gleich,größer,kleiner,gleich+kleiner,größer+kleiner");
    grid.placements = ParsePlacements("restanten,favoriten");
    grid.stops = ParseStops("aus,1159,1100,1200");
    return grid;
}

// User and system time of the whole process so far: on a shared machine the CPU time a sweep
// takes is the figure to compare, as other work stretches its wall time.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(const Grid& grid, std::uint64_t runs, const std::vector<Permanence>& input, unsigned threads,
               double work) {
    const double cpu_start = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<RunFigures> figures = Sweep(grid, 0, runs, input, threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpu_start;
    std::int64_t net = 0;
    for (const RunFigures& f : figures) net += f.net();
    std::printf("  %u thread(s): %.2f s wall, %.2f s CPU (%.2f M coups per CPU second; net over all runs %lld)\n",
                threads, seconds, cpu, work / cpu / 1e6, static_cast<long long>(net));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t runs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    std::vector<std::string> files(argv + std::min(argc, 2), argv + argc);
    if (files.empty()) {
        for (const char* table : {"t1", "t2", "t5", "t6", "t7"}) {
            files.push_back(std::string(TOVELMARK_PERMANENCE_DIR) + "/wiesbaden-" + table + ".txt");
        }
    }
    std::vector<Permanence> input;
    std::uint64_t spins = 0;
    try {
        for (const std::string& f : files) {
            input.push_back(ReadPermanence(f));
            spins += input.back().spins.size();
        }
    } catch (const InputError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const Grid grid = MakeGrid();
    if (runs < 1 || runs > grid.size()) {
        std::fprintf(stderr, "RUNS from 1 to %llu\n", static_cast<unsigned long long>(grid.size()));
        return 2;
    }
    const unsigned threads = MachineThreads();
    std::printf("sweep of %llu settings over %llu spins, machine threads %u\n", static_cast<unsigned long long>(runs),
                static_cast<unsigned long long>(spins), threads);
    const double work = static_cast<double>(spins) * static_cast<double>(runs);
    const double one = Seconds(grid, runs, input, 1, work);
    const double all = Seconds(grid, runs, input, threads, work);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("spins·runs per second: %.2f M on 1 thread, %.2f M on %u\n", work / one / 1e6, work / all / 1e6,
                threads);
    std::printf("wall time on %u threads / (one-thread time / %u): %.3f (goal at most 1.1)\n", threads, threads,
                all / (one / threads));
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
