#include "backtest/sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The permanences of a run on `table`: a CoupKernel, or the engine itself (session::EngineTable).
template <typename RunTable>
RunFigures PlayPermanences(RunTable& table, const Settings& settings, const std::vector<Permanence>& permanences,
                           std::atomic<std::uint64_t>* spins_done, const CoupObserver& after_coup) {
    FigureCounter counter;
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
            if (after_coup) after_coup(counter.figures());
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
                        table.Reset();
                        under_limit = false;
                        stopped = false;
                        session_coups = 0;
                    }
                }
            }
            if (spins_done && ++unreported == kProgressStep) {
                spins_done->fetch_add(unreported, std::memory_order_relaxed);
                unreported = 0;
            }
        }
        if (session_coups > 0) counter.EndSession(file_end.value_or(SessionEnd::Open));
        if (spins_done) spins_done->fetch_add(unreported, std::memory_order_relaxed);
    }
    return counter.figures();
}

}  // namespace

RunFigures PlayRun(const Settings& settings, const std::vector<Permanence>& permanences,
                   std::atomic<std::uint64_t>* spins_done, TableModel model, const CoupObserver& after_coup) {
    bool error = false;
    TableApp app([] { return std::string(); }, [&error](const std::string&) { error = true; });
    app.Activate();
    for (const Action& action : SettingsActions(settings)) session::Apply(app, action);
    assert(!error);  // the settings are integers the window takes

    if (model == TableModel::Kernel) {
        if (std::optional<CoupKernel> kernel = CoupKernel::From(app)) {
            return PlayPermanences(*kernel, settings, permanences, spins_done, after_coup);
        }
    }
    session::EngineTable table(app);
    const RunFigures figures = PlayPermanences(table, settings, permanences, spins_done, after_coup);
    assert(!error);
    return figures;
}

std::vector<RunFigures> Sweep(const Grid& grid, std::uint64_t first, std::uint64_t last,
                              const std::vector<Permanence>& permanences, unsigned threads, Progress* progress,
                              const std::function<void()>& waiting) {
    std::vector<RunFigures> results(last - first);
    ParallelFor(
        results.size(), threads,
        [&](std::size_t k) {
            results[k] = PlayRun(grid.At(first + k), permanences, progress ? &progress->spins : nullptr);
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
                                          const std::function<void()>& waiting) {
    assert(real.size() == work.last_run - work.first_run);
    std::vector<BaselineCount> counts(real.size());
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
            const RunFigures fair = PlayRun(grid.At(run), BaselinePermanences(seed, pair % replicates, shape),
                                            progress ? &progress->spins : nullptr);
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
