// Undo, redo and playing a file in a session; run on demand, not as a test.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/controls.h"
#include "session/session.h"

namespace {

using namespace tovelmark;
using session::Action;

DateText Today() {
    return [] { return std::string("15.12.2026"); };
}

// An evening of `n` actions: spins, with a mistyped entry, a Reset and the stop switch now and then.
std::vector<Action> Evening(std::size_t n) {
    std::mt19937 rng(5000);
    std::vector<Action> actions;
    for (std::size_t i = 0; i < n; ++i) {
        const int what = std::uniform_int_distribution<int>(0, 99)(rng);
        if (what < 94) {
            actions.push_back(
                {Action::Kind::Entry, {}, false, std::to_string(std::uniform_int_distribution<int>(0, 36)(rng))});
        } else if (what < 96) {
            actions.push_back({Action::Kind::Entry, {}, false, "5a"});
        } else if (what < 98) {
            actions.push_back({Action::Kind::Click, Button(1), false, {}});
        } else {
            actions.push_back({Action::Kind::Check, controls::kStopSwitch, what == 98, {}});
        }
    }
    return actions;
}

// One undo and its redo in a session of 5,000 actions (the undo plays the rest anew).
void BM_UndoRedo(benchmark::State& state) {
    session::Session s(Today(), nullptr);
    s.Activate();
    s.Load(Evening(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        s.Undo();
        s.Redo();
    }
    benchmark::DoNotOptimize(s.app().state().Balance);
}
BENCHMARK(BM_UndoRedo)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same with the journal on disk: the undo truncates it, the redo appends and syncs.
void BM_UndoRedoJournaled(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tovelmark-session-bench";
    std::filesystem::remove_all(folder);
    {
        session::Session s(Today(), nullptr);
        s.SetJournalFactory([&folder](std::string_view pre) {
            return session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
        });
        s.Activate();
        s.Load(Evening(static_cast<std::size_t>(state.range(0))));
        for (auto _ : state) {
            s.Undo();
            s.Redo();
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_UndoRedoJournaled)->Arg(5000)->Unit(benchmark::kMillisecond);

// Playing an opened file or a resumed journal of 100,000 actions into a session.
void BM_Load(benchmark::State& state) {
    const std::vector<Action> actions = Evening(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        session::Session s(Today(), nullptr);
        s.Activate();
        s.Load(actions);
        benchmark::DoNotOptimize(s.coups().size());
    }
}
BENCHMARK(BM_Load)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
