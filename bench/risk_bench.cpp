// The Risiko figures' speed: the first estimate (1,000 evenings) and all 10,000 evenings from a
// table with the window's default settings, fresh and after the first SPINS spins of a recorded
// permanence (200 by default, inside the evening length of 300); wall time and the process's CPU
// time per run, the median of REPEATS runs, and the machine's load average (it may be shared).
//   build/release/bench/risk_bench [REPEATS] [SPINS] [FILE]
//
// Measured 15.12.2026, release, 2 cores shared with other builds (load average 9.7 to 10.2, run
// under nice): fresh table (272 coups per evening) first estimate 0.22 s, all 10,000 evenings
// 2.29 s wall and 0.80 s CPU; after 200 spins of wiesbaden-t2 (100 coups per evening) 0.10 s and
// 1.04 s wall, 0.30 s CPU; 3.3 to 3.4 million coups per CPU second.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/controls.h"
#include "platform/thread_pool.h"
#include "risk/risk.h"
#include "session/script.h"

namespace {

using namespace tovelmark;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Measure(const char* name, const TableApp& table, int repeats) {
    std::vector<double> first_wall, full_wall, full_cpu;
    risk::Estimate last;
    for (int r = 0; r < repeats; ++r) {
        risk::Options o;
        o.threads = MachineThreads();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds();
        double first = 0;
        last = *risk::Simulate(table, o, nullptr, [&](const risk::Estimate&) {
            first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        full_wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        full_cpu.push_back(CpuSeconds() - cpu);
        first_wall.push_back(first);
    }
    std::printf("%s: first estimate %.3f s, all %zu evenings %.3f s wall, %.3f s CPU (median of %d; %u threads)\n",
                name, Median(first_wall), last.evenings, Median(full_wall), Median(full_cpu), repeats,
                MachineThreads());
    std::printf("  %.1f coups per evening, %.2f M coups per CPU second; %s\n", last.mean_coups,
                last.mean_coups * static_cast<double>(last.evenings) / Median(full_cpu) / 1e6,
                risk::Sentence(last).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const long spins = argc > 2 ? std::atol(argv[2]) : 200;
    const std::string file = argc > 3 ? argv[3] : std::string(TOVELMARK_PERMANENCE_DIR) + "/wiesbaden-t2.txt";
    std::printf("load average before: %s\n", LoadAverage().c_str());

    TableApp fresh([] { return std::string(); }, nullptr);
    fresh.Activate();
    Measure("fresh table", fresh, repeats);

    TableApp played([] { return std::string(); }, nullptr);
    played.Activate();
    std::ifstream in(file);
    std::string line;
    long n = 0;
    for (; n < spins && std::getline(in, line); ++n) session::ApplyEntry(played, line);
    if (n < spins) std::printf("(only %ld spins in '%s')\n", n, file.c_str());
    const std::string name = "after " + std::to_string(n) + " spins";
    Measure(name.c_str(), played, repeats);
    std::printf("load average after: %s\n", LoadAverage().c_str());
}
