// The whole analysis of recorded permanences, timed: reading each file, then its analysis, and the
// analysis of all of them pooled. Reading the raw bytes alone is the yardstick for the reading.
//
//   cmake --preset release -DTOVELMARK_BUILD_BENCHMARKS=ON
//   cmake --build --preset release --target analysis_speed && build/release/bench/analysis_speed [DATEI...]
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/permanence_file.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovelmark::analysis;
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) {
        for (const char* table : {"t1", "t2", "t5", "t6", "t7"}) {
            files.push_back(std::string(TOVELMARK_PERMANENCE_DIR) + "/wiesbaden-" + table + ".txt");
        }
    }
    std::vector<int> all;
    double raw_total = 0, read_total = 0;
    for (const std::string& path : files) {
        auto start = std::chrono::steady_clock::now();
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const double raw = Seconds(start);
        start = std::chrono::steady_clock::now();
        const std::vector<int> spins = ReadSpins(path);
        const double read = Seconds(start);
        start = std::chrono::steady_clock::now();
        const Analysis a = Analyse(spins);
        const double analyse = Seconds(start);
        std::printf("%-40s %9zu Spins  Bytes lesen %6.1f ms  Spins lesen %6.1f ms  Analyse %6.1f ms  (%zu Bytes, chi² %.1f)\n",
                    path.c_str(), spins.size(), raw * 1e3, read * 1e3, analyse * 1e3, bytes.size(), a.chi_square);
        raw_total += raw;
        read_total += read;
        all.insert(all.end(), spins.begin(), spins.end());
    }
    // The counting alone, as the analysis does it first.
    auto start = std::chrono::steady_clock::now();
    std::array<std::int64_t, kPockets> counts{};
    for (int s : all) ++counts[static_cast<std::size_t>(s)];
    const double count = Seconds(start);
    start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    const Analysis pooled = Analyse(all);
    const double analyse = Seconds(start);
    // Processor time of all threads: on a busy machine the figure that other work disturbs least.
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("Gesamt: %zu Spins  Bytes lesen %.1f ms  Spins lesen %.1f ms  Zählen %.1f ms (%lld)  ganze Analyse %.1f ms (Prozessorzeit %.1f ms)\n",
                all.size(), raw_total * 1e3, read_total * 1e3, count * 1e3, static_cast<long long>(counts[0]),
                analyse * 1e3, cpu * 1e3);
    std::printf("Ziel: ganze Analyse unter 1000 ms: %s\n", analyse < 1.0 ? "erreicht" : "verfehlt");
    return pooled.spins == static_cast<std::int64_t>(all.size()) ? 0 : 1;
}
