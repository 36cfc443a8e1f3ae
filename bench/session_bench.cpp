// Undo, redo and playing a file in a session; run on demand, not as a test.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/controls.h"
#include "session/permanence_file.h"
#include "session/session.h"

// The bytes the heap holds, counted as the allocator hands them out, for the checkpoints' memory.
namespace {
std::atomic<std::int64_t> heap_bytes{0};
}
void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    heap_bytes += static_cast<std::int64_t>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (p) heap_bytes -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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

// Strg+Z and its redo on the largest recorded table (1.24 M spins): each replays at most one
// stretch from the last checkpoint. Counters: the checkpoints, the heap bytes they take against
// the journal's bytes (measured against the same session without checkpoints), and one replay of
// the whole table, as an undo took before checkpoints.
void BM_UndoLargeTable(benchmark::State& state) {
    const std::vector<std::uint8_t> spins = session::ReadSpinsFile(TOVELMARK_PERMANENCE_DIR "/wiesbaden-t7.txt");
    std::vector<Action> actions;
    std::uint64_t journal_bytes = 0;
    for (const std::uint8_t spin : spins) {
        actions.push_back({Action::Kind::Entry, {}, false, std::to_string(spin)});
        journal_bytes += session::FormatAction(actions.back()).size() + 1;
    }
    std::int64_t heap[2] = {};
    for (const bool keep : {false, true}) {
        const std::int64_t before = heap_bytes;
        session::Session s(Today(), nullptr);
        if (!keep) s.SetCheckpointStretch(actions.size() + 1, 0);
        s.Activate();
        s.Load(actions);
        heap[keep] = heap_bytes - before;
        if (!keep) {
            const auto start = std::chrono::steady_clock::now();
            s.Undo();
            state.counters["whole_replay_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            continue;
        }
        state.counters["checkpoints"] = static_cast<double>(s.checkpoint_count());
        state.counters["checkpoint_kib"] = static_cast<double>(heap[1] - heap[0]) / 1024.0;
        state.counters["journal_kib"] = static_cast<double>(journal_bytes) / 1024.0;
        state.counters["share_of_journal"] =
            static_cast<double>(heap[1] - heap[0]) / static_cast<double>(journal_bytes);
        for (auto _ : state) {
            s.Undo();
            s.Redo();
        }
        benchmark::DoNotOptimize(s.app().state().Balance);
    }
}
BENCHMARK(BM_UndoLargeTable)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
