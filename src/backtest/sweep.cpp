#include "backtest/sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "app/coup_kernel.h"
#include "app/table_app.h"
#include "backtest/thread_pool.h"
#include "platform/int32.h"
#include "platform/safe_echo.h"
#include "session/engine_table.h"
#include "session/evening.h"
#include "session/permanence_file.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::backtest {

namespace {

using session::Action;

constexpr std::uint64_t kProgressStep = 1 << 16;

}  // namespace

Permanence ReadPermanence(const std::string& path) {
    try {
        return Permanence{path, session::ReadSpinsFile(path)};
    } catch (const session::PermanenceError& e) {
        throw InputError(e.what());
    }
}

namespace {

// Sees every coup and the end of every session as the run plays them (EveningTraces); the sweep's
// own runs see nothing, at no cost.
struct NoWatcher {
    void Coup(std::int32_t /*stake*/, std::int32_t /*win*/, const RunFigures& /*so_far*/) {}
    void EndSession() {}
};

// The permanences of a run on `table`: a CoupKernel, or the engine itself (session::EngineTable).
// `cancel`, when set, ends the run early; `watcher` sees it coup by coup.
template <typename RunTable, typename Watcher = NoWatcher>
RunFigures PlayPermanences(RunTable& table, const Settings& settings, const std::vector<Permanence>& permanences,
                           std::atomic<std::uint64_t>* spins_done, const std::atomic<bool>* cancel,
                           Watcher watcher = {}) {
    std::uint64_t planned = 0;
    for (const Permanence& permanence : permanences) planned += permanence.spins.size();
    FigureCounter counter(planned, settings.grid_runs);
    const bool file_sessions = settings.session.kind == SessionRule::Kind::File;
    session::EveningRule rule;
    rule.loss_limit = settings.loss_limit;
    if (settings.session.kind == SessionRule::Kind::Length) rule.length = settings.session.length;
    for (const Permanence& permanence : permanences) {
        // Every permanence, the first too, starts after a Reset: a freshly started window's game
        // permanence holds zeros where a Reset leaves empty slots, so without it the first file's
        // figures would depend on its place.
        table.Reset();
        std::uint64_t unreported = 0;
        bool under_limit = false;  // a coup of this session left the balance under the loss limit
        bool stopped = false;      // the last coup left the stop rule fired (held, for "datei")
        std::int64_t session_coups = 0;
        std::optional<SessionEnd> file_end;  // "datei": the first end the evening rule saw
        for (std::uint8_t spin : permanence.spins) {
            const std::int32_t stake = table.stake();  // the bet on the board, settled by this coup
            table.Coup(spin);
            // A stop is counted when it fires, not for every coup the table is then held.
            const bool stop_fired = table.StopFired();
            counter.Coup(stake, table.win(), stop_fired && !stopped);
            watcher.Coup(stake, table.win(), counter.figures());
            stopped = stop_fired;
            if (settings.loss_limit) {
                // The clicks a window with this loss limit makes after the coup.
                table.ApplyLossLimit(*settings.loss_limit);
                if (table.balance() < *settings.loss_limit && !std::exchange(under_limit, true)) counter.LossLimit();
            }
            // The evening rule, after the coup and the loss limit's clicks.
            ++session_coups;
            if (!file_end) {
                const session::EveningEnd end =
                    session::JudgeEvening(table.StopFired(), table.balance(), rule, session_coups);
                if (end != session::EveningEnd::kNone) {
                    const SessionEnd ended = end == session::EveningEnd::kWon    ? SessionEnd::Won
                                             : end == session::EveningEnd::kLost ? SessionEnd::Lost
                                                                                 : SessionEnd::Open;
                    if (file_sessions) {
                        file_end = ended;  // the session goes on to the end of the file
                    } else {
                        counter.EndSession(ended);
                        watcher.EndSession();
                        table.Reset();
                        under_limit = false;
                        stopped = false;
                        session_coups = 0;
                    }
                }
            }
            if (++unreported == kProgressStep) {
                if (spins_done) spins_done->fetch_add(unreported, std::memory_order_relaxed);
                unreported = 0;
                if (cancel && cancel->load(std::memory_order_relaxed)) return counter.figures();
            }
        }
        if (session_coups > 0) {
            counter.EndSession(file_end.value_or(SessionEnd::Open));
            watcher.EndSession();
        }
        if (spins_done) spins_done->fetch_add(unreported, std::memory_order_relaxed);
    }
    return counter.figures();
}

template <typename Watcher = NoWatcher>
RunFigures PlaySettings(const Settings& settings, const std::vector<Permanence>& permanences,
                        std::atomic<std::uint64_t>* spins_done, TableModel model, const std::atomic<bool>* cancel,
                        Watcher watcher = {}) {
    bool error = false;
    TableApp app([] { return std::string(); }, [&error](const std::string&) { error = true; });
    app.Activate();
    for (const Action& action : SettingsActions(settings)) session::Apply(app, action);
    assert(!error);  // the settings are integers the window takes

    if (model == TableModel::Kernel) {
        if (std::optional<CoupKernel> kernel = CoupKernel::From(app)) {
            return PlayPermanences(*kernel, settings, permanences, spins_done, cancel, watcher);
        }
    }
    session::EngineTable table(app);
    const RunFigures figures = PlayPermanences(table, settings, permanences, spins_done, cancel, watcher);
    assert(!error);
    return figures;
}

// Keeps the running net of the session under way and the paths of the lowest and the highest
// session net so far (the first of equal ones).
class TraceWatcher {
public:
    explicit TraceWatcher(EveningTraces& traces) : traces_(traces) {}
    void Coup(std::int32_t stake, std::int32_t win, const RunFigures& /*so_far*/) {
        net_ += static_cast<std::int64_t>(win) - stake;
        path_.push_back(net_);
    }
    void EndSession() {
        if (!seen_ || net_ < traces_.worst.back()) traces_.worst = path_;
        if (!seen_ || net_ > traces_.best.back()) traces_.best = path_;
        seen_ = true;
        path_.clear();
        net_ = 0;
    }

private:
    EveningTraces& traces_;
    std::vector<std::int64_t> path_;
    std::int64_t net_ = 0;
    bool seen_ = false;
};

// Hands the figures after every coup to a report's observer.
struct ObserverWatcher {
    const CoupObserver& after_coup;
    void Coup(std::int32_t /*stake*/, std::int32_t /*win*/, const RunFigures& so_far) { after_coup(so_far); }
    void EndSession() {}
};

}  // namespace

RunFigures PlayRun(const Settings& settings, const std::vector<Permanence>& permanences,
                   std::atomic<std::uint64_t>* spins_done, TableModel model, const std::atomic<bool>* cancel,
                   const CoupObserver& after_coup) {
    if (after_coup) return PlaySettings(settings, permanences, spins_done, model, cancel, ObserverWatcher{after_coup});
    return PlaySettings(settings, permanences, spins_done, model, cancel);
}

EveningTraces TraceEvenings(const Settings& settings, const std::vector<Permanence>& permanences,
                            const std::atomic<bool>* cancel) {
    EveningTraces traces;
    PlaySettings(settings, permanences, nullptr, TableModel::Kernel, cancel, TraceWatcher(traces));
    return traces;
}

std::vector<RunFigures> Sweep(const Grid& grid, std::uint64_t first, std::uint64_t last,
                              const std::vector<Permanence>& permanences, unsigned threads, Progress* progress,
                              const std::function<void()>& waiting) {
    std::vector<RunFigures> results(last - first);
    ParallelFor(
        results.size(), threads,
        [&](std::size_t k) {
            if (progress && progress->cancel.load(std::memory_order_relaxed)) return;
            results[k] = PlayRun(grid.At(first + k), permanences, progress ? &progress->spins : nullptr,
                                 TableModel::Kernel, progress ? &progress->cancel : nullptr);
            if (progress) progress->runs.fetch_add(1, std::memory_order_relaxed);
        },
        waiting);
    return results;
}

Permanence FairPermanence(std::uint64_t seed, std::uint64_t stream, std::size_t length) {
    Permanence p{"zufall:" + std::to_string(seed) + ":" + std::to_string(stream), {}};
    p.spins.reserve(length);
    for (int spin : wheel::FairPermanence(seed, stream, length)) p.spins.push_back(static_cast<std::uint8_t>(spin));
    return p;
}

std::string PermanenceText(const Permanence& permanence) {
    std::string text;
    text.reserve(permanence.spins.size() * 3);
    for (std::uint8_t spin : permanence.spins) {
        text += std::to_string(spin);
        text += '\n';
    }
    return text;
}

void WritePermanence(const std::string& path, const Permanence& permanence, Existing existing) {
    if (const std::optional<FileWriteFailure> failure = WriteWholeFile(path, PermanenceText(permanence), existing)) {
        throw WriteError(failure->message, failure->refused);
    }
}

std::vector<Permanence> BaselinePermanences(std::uint64_t seed, std::uint64_t replicate,
                                            const std::vector<Permanence>& shape) {
    std::vector<Permanence> fair;
    fair.reserve(shape.size());
    for (std::size_t f = 0; f < shape.size(); ++f) {
        fair.push_back(FairPermanence(seed, kRandomStream + 1 + replicate * shape.size() + f, shape[f].spins.size()));
    }
    return fair;
}

std::vector<BaselineCount> BaselineCounts(const Grid& grid, const ShardWork& work, const std::vector<RunFigures>& real,
                                          const std::vector<Permanence>& shape, std::uint64_t seed,
                                          std::uint64_t replicates, unsigned threads, Progress* progress,
                                          const std::function<void()>& waiting,
                                          std::vector<SessionNetCounts>* fair_nets) {
    assert(real.size() == work.last_run - work.first_run);
    std::vector<BaselineCount> counts(real.size());
    if (fair_nets) fair_nets->assign(real.size(), {});
    std::mutex nets_mutex;
    if (replicates == 0) return counts;
    // One counter per run, whatever the number of replicates: the sums do not depend on the
    // order in which the threads add to them.
    std::vector<std::atomic<std::uint64_t>> as_high(real.size());
    // The fair runs' sessions, summed: integers, so the same whatever order the threads add them in.
    struct Sessions {
        std::atomic<std::int64_t> sessions{0};
        std::atomic<std::int64_t> won{0};
        std::atomic<std::int64_t> net{0};
    };
    std::vector<Sessions> sessions(real.size());
    ParallelFor(
        work.last_pair - work.first_pair, threads,
        [&](std::size_t task) {
            const std::uint64_t pair = work.first_pair + task;
            const std::uint64_t run = pair / replicates;
            const std::size_t k = run - work.first_run;
            if (progress && progress->cancel.load(std::memory_order_relaxed)) return;
            const RunFigures fair = PlayRun(grid.At(run), BaselinePermanences(seed, pair % replicates, shape),
                                            progress ? &progress->spins : nullptr, TableModel::Kernel,
                                            progress ? &progress->cancel : nullptr);
            if (fair_nets) {
                const std::lock_guard lock(nets_mutex);
                for (const auto& [net, count] : fair.session_nets) (*fair_nets)[k][net] += count;
            }
            if (fair.net() >= real[k].net()) as_high[k].fetch_add(1, std::memory_order_relaxed);
            sessions[k].sessions.fetch_add(fair.sessions(), std::memory_order_relaxed);
            sessions[k].won.fetch_add(fair.sessions_won, std::memory_order_relaxed);
            sessions[k].net.fetch_add(fair.net(), std::memory_order_relaxed);
            if (progress) progress->runs.fetch_add(1, std::memory_order_relaxed);
        },
        waiting);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const std::uint64_t run = work.first_run + k;
        counts[k].first = work.FirstReplicate(run, replicates);
        counts[k].played = work.LastReplicate(run, replicates) - counts[k].first;
        counts[k].as_high = as_high[k].load();
        counts[k].sessions = sessions[k].sessions.load();
        counts[k].won = sessions[k].won.load();
        counts[k].net = sessions[k].net.load();
    }
    return counts;
}

std::vector<double> Baseline(const Grid& grid, std::uint64_t first, const std::vector<RunFigures>& real,
                             const std::vector<Permanence>& shape, std::uint64_t seed, std::uint64_t replicates,
                             unsigned threads, Progress* progress, const std::function<void()>& waiting,
                             std::vector<FairSessions>* fair_sessions) {
    std::vector<double> p(real.size(), 1.0);
    if (fair_sessions) fair_sessions->assign(real.size(), FairSessions{});
    if (replicates == 0) return p;
    ShardWork work;
    work.first_run = first;
    work.last_run = first + real.size();
    work.first_pair = work.first_run * replicates;
    work.last_pair = work.last_run * replicates;
    const std::vector<BaselineCount> counts =
        BaselineCounts(grid, work, real, shape, seed, replicates, threads, progress, waiting);
    for (std::size_t k = 0; k < real.size(); ++k) {
        p[k] = counts[k].p();
        if (fair_sessions) (*fair_sessions)[k] = {counts[k].sessions, counts[k].won, counts[k].net};
    }
    return p;
}

}  // namespace tovelmark::backtest
