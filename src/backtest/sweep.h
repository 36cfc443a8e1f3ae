#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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
// permanence a click on "Reset" and its spins entered as the user would, cut into sessions by
// settings.session (a click on "Reset" after each session that the evening rule ends). So what a
// permanence contributes does not depend on its place among the others; the drawdown is taken on
// the net summed over all of them, as one bankroll.
// `spins_done`, if given, grows as the run goes (for a progress display).
// The run is played on a CoupKernel made from the window once it has its settings, which does
// exactly what the window's engine does and is many times faster; TableModel::Window plays every
// input through the engine instead (the kernel's tests compare the two).
// `cancel`, if given and set, ends the run early (within 2^16 spins) with incomplete figures.
// `after_coup`, if given, sees the figures so far after every coup (a report's curves).
enum class TableModel { Kernel, Window };
using CoupObserver = std::function<void(const RunFigures&)>;
RunFigures PlayRun(const Settings& settings, const std::vector<Permanence>& permanences,
                   std::atomic<std::uint64_t>* spins_done = nullptr, TableModel model = TableModel::Kernel,
                   const std::atomic<bool>* cancel = nullptr, const CoupObserver& after_coup = {});

// The balance over the coups of the run's worst and best session (the first of equal ones): the
// net after each coup since the session began. Empty without a session.
struct EveningTraces {
    std::vector<std::int64_t> worst;
    std::vector<std::int64_t> best;
};
EveningTraces TraceEvenings(const Settings& settings, const std::vector<Permanence>& permanences,
                            const std::atomic<bool>* cancel = nullptr);

// How far a sweep has come, for a progress display; read while the runs go. Setting `cancel`
// stops it soon: runs not begun are skipped, runs under way end early, and what Sweep and
// BaselineCounts then return is incomplete (to be thrown away).
struct Progress {
    std::atomic<std::uint64_t> spins{0};  // spins played, summed over runs
    std::atomic<std::uint64_t> runs{0};   // runs finished
    std::atomic<bool> cancel{false};
};

// Session net -> how many sessions ended with it (RunFigures::session_nets).
using SessionNetCounts = std::map<std::int64_t, std::int64_t>;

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

// What the baseline found for one run on the replicates a part of the work played: replicates
// first to first + played - 1, of which as_high had a net as high as the real run's. The counts
// of parts add up exactly to those of the whole.
struct BaselineCount {
    std::uint64_t first = 0;
    std::uint64_t played = 0;
    std::uint64_t as_high = 0;
    // The sessions of the replicates played, added up: how many, how many won, their net.
    std::int64_t sessions = 0;
    std::int64_t won = 0;
    std::int64_t net = 0;

    // (1 + as_high) / (played + 1): the real run counts as one of the played.
    double p() const { return static_cast<double>(1 + as_high) / static_cast<double>(played + 1); }
    friend bool operator==(const BaselineCount&, const BaselineCount&) = default;
};

// The baseline's counts of the runs `work` holds, with `replicates` replicates per run; `real`
// holds the real figures of runs work.first_run to work.last_run - 1 and the result one count per
// run in the same order. Every pair (run, replicate) is a task of its own on the thread pool, so
// a single run with many replicates spreads over every thread; the counts do not depend on the
// number of threads. `fair_nets`, if given, gets per run the session nets of its replicates
// counted together.
std::vector<BaselineCount> BaselineCounts(const Grid& grid, const ShardWork& work, const std::vector<RunFigures>& real,
                                          const std::vector<Permanence>& shape, std::uint64_t seed,
                                          std::uint64_t replicates, unsigned threads, Progress* progress = nullptr,
                                          const std::function<void()>& waiting = {},
                                          std::vector<SessionNetCounts>* fair_nets = nullptr);

// The fair-wheel baseline of runs first to last - 1 of the grid, whose real figures are `real`:
// each run is played again on `replicates` baseline replicates, and its value is the share of them
// with a net as high as the real one, counting the real run too: (1 + #{fair net ≥ real net}) /
// (replicates + 1), an empirical p-value that needs no model of the rules. The same for any number
// of threads. `fair_sessions`, if given, gets per run the sessions of all its fair replicates
// added up (sums, so parts of the replicates add up to the whole).
struct FairSessions {
    std::int64_t sessions = 0;
    std::int64_t won = 0;
    std::int64_t net = 0;  // summed over the replicates' sessions
};
std::vector<double> Baseline(const Grid& grid, std::uint64_t first, const std::vector<RunFigures>& real,
                             const std::vector<Permanence>& shape, std::uint64_t seed, std::uint64_t replicates,
                             unsigned threads, Progress* progress = nullptr, const std::function<void()>& waiting = {},
                             std::vector<FairSessions>* fair_sessions = nullptr);

}  // namespace tovelmark::backtest
