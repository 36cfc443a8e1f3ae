#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/settings.h"
#include "backtest/statistics.h"
#include "platform/safe_file.h"

namespace tovelmark::backtest {

// A recorded permanence: its spins, oldest first.
struct Permanence {
    std::string name;
    std::vector<std::uint8_t> spins;
};

// The spins of a permanence file, a saved session or a journal of the window, or of standard input
// for "-", as session::ReadSpinsFile reads them. What it refuses throws InputError naming the file
// and the line.
Permanence ReadPermanence(const std::string& path);

// One run: a fresh window, activated, given the settings (SettingsActions), then for every
// permanence a click on "Reset" and its spins entered as the user would. So what a permanence
// contributes does not depend on its place among the others; the drawdown is taken on the net
// summed over all of them, as one bankroll.
// `spins_done`, if given, grows as the run goes (for a progress display).
RunFigures PlayRun(const Settings& settings, const std::vector<Permanence>& permanences,
                   std::atomic<std::uint64_t>* spins_done = nullptr);

// How far a sweep has come, for a progress display; read while the runs go.
struct Progress {
    std::atomic<std::uint64_t> spins{0};  // spins played, summed over runs
    std::atomic<std::uint64_t> runs{0};   // runs finished
};

// Runs first to last - 1 of the grid on `threads` threads; result k is run first + k, whatever
// the number of threads. `waiting` is called now and then while the runs go.
std::vector<RunFigures> Sweep(const Grid& grid, std::uint64_t first, std::uint64_t last,
                              const std::vector<Permanence>& permanences, unsigned threads,
                              Progress* progress = nullptr, const std::function<void()>& waiting = {});

// `length` spins of the fair wheel (wheel::FairPermanence) with `seed`, permanence `stream`.
// tovelmark-backtest --zufall plays stream kRandomStream; the baseline's streams follow it.
inline constexpr std::uint64_t kRandomStream = 0;
Permanence FairPermanence(std::uint64_t seed, std::uint64_t stream, std::size_t length);

// The spins one per line, as ReadPermanence, tovelmark-replay and the window read them.
std::string PermanenceText(const Permanence& permanence);

// A permanence that was not written. `refused`: the target was refused before anything was
// written (platform/safe_file.h), the program's exit status 2 rather than 1.
class WriteError : public InputError {
public:
    WriteError(const std::string& message, bool was_refused) : InputError(message), refused(was_refused) {}
    bool refused;
};

// Writes PermanenceText to `path` as WriteWholeFile does: only a new file or, with
// Existing::Replace, a regular file is written, whole or not at all. Throws WriteError.
void WritePermanence(const std::string& path, const Permanence& permanence, Existing existing = Existing::Replace);

// The fair permanences of baseline replicate `replicate`: one per permanence of `shape`, of the
// same length, permanence f of it stream 1 + replicate · shape.size() + f. They depend on the seed
// and the replicate only, so every setting, thread, shard and program run plays the same ones.
std::vector<Permanence> BaselinePermanences(std::uint64_t seed, std::uint64_t replicate,
                                            const std::vector<Permanence>& shape);

// The fair-wheel baseline of runs first to last - 1 of the grid, whose real figures are `real`:
// each run is played again on `replicates` baseline replicates, and its value is the share of them
// with a net as high as the real one, counting the real run too: (1 + #{fair net ≥ real net}) /
// (replicates + 1), an empirical p-value that needs no model of the rules. The same for any number
// of threads.
std::vector<double> Baseline(const Grid& grid, std::uint64_t first, const std::vector<RunFigures>& real,
                             const std::vector<Permanence>& shape, std::uint64_t seed, std::uint64_t replicates,
                             unsigned threads, Progress* progress = nullptr,
                             const std::function<void()>& waiting = {});

}  // namespace tovelmark::backtest
