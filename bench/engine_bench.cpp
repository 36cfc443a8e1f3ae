// Speed of the table: one coup in-process, and the replay driver's lines per second, on real
// spins. Run on demand:  build/release/bench/engine_bench [--benchmark_repetitions=5]
// The spins come from $TOVELMARK_PERMANENCE (a file of one spin per line), else from the recorded
// permanence beside the repository, else from a seeded generator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/table_app.h"
#include "core/controls.h"
#include "replay/replay.h"

namespace {

constexpr std::size_t kReplaySpins = 1'000'000;

std::vector<std::string> LoadSpins(std::size_t count) {
    std::vector<std::string> spins;
    const char* env = std::getenv("TOVELMARK_PERMANENCE");
    for (const std::string path : {std::string(env ? env : ""), std::string(TOVELMARK_DEFAULT_PERMANENCE)}) {
        if (path.empty()) continue;
        std::ifstream file(path);
        for (std::string line; spins.size() < count && std::getline(file, line);) spins.push_back(line);
        if (!spins.empty()) break;
    }
    std::mt19937 generator(20261215);
    std::uniform_int_distribution<int> wheel(0, 36);
    while (spins.size() < count) spins.push_back(std::to_string(wheel(generator)));
    return spins;
}

const std::vector<std::string>& Spins() {
    static const std::vector<std::string> spins = LoadSpins(kReplaySpins);
    return spins;
}

// One coup as the user enters it: the text into Edit1, then Enter.
void BM_Coup(benchmark::State& state) {
    const auto& spins = Spins();
    tovelmark::TableApp app([] { return std::string("15.12.2026"); }, [](const std::string&) {});
    app.Activate();
    std::size_t i = 0;
    for (auto _ : state) {
        app.SetText(tovelmark::controls::kEntry, spins[i]);
        app.KeyPress(tovelmark::controls::kEntry, tovelmark::kEnterKey);
        if (++i == spins.size()) i = 0;
    }
    benchmark::DoNotOptimize(app.state().Balance);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Coup);

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void Replay(benchmark::State& state, bool trace) {
    std::string script;
    for (const std::string& spin : Spins()) script.append(spin).push_back('\n');
    NullBuffer null;
    std::ostream out(&null);
    tovelmark::replay::Options options;
    options.format = trace ? tovelmark::replay::Format::Trace : tovelmark::replay::Format::Table;
    for (auto _ : state) {
        std::istringstream in(script);
        benchmark::DoNotOptimize(tovelmark::replay::Run(in, out, out, options));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Spins().size()));
}

void BM_ReplayTable(benchmark::State& state) { Replay(state, false); }
void BM_ReplayTrace(benchmark::State& state) { Replay(state, true); }
BENCHMARK(BM_ReplayTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayTrace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
