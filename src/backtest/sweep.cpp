#include "backtest/sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "app/table_app.h"
#include "backtest/thread_pool.h"
#include "core/controls.h"
#include "platform/int32.h"
#include "platform/safe_echo.h"
#include "session/loss_limit.h"
#include "session/permanence_file.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::backtest {

namespace {

using session::Action;

// The entry of each number as a user types it.
const std::array<Action, kNumbers>& SpinActions() {
    static const std::array<Action, kNumbers> actions = [] {
        std::array<Action, kNumbers> a;
        for (int n = 0; n < kNumbers; ++n) a[static_cast<std::size_t>(n)].text = std::to_string(n);
        return a;
    }();
    return actions;
}

constexpr std::uint64_t kProgressStep = 1 << 16;

}  // namespace

Permanence ReadPermanence(const std::string& path) {
    try {
        return Permanence{path, session::ReadSpinsFile(path)};
    } catch (const session::PermanenceError& e) {
        throw InputError(e.what());
    }
}

RunFigures PlayRun(const Settings& settings, const std::vector<Permanence>& permanences,
                   std::atomic<std::uint64_t>* spins_done) {
    bool error = false;
    TableApp app([] { return std::string(); }, [&error](const std::string&) { error = true; });
    app.Activate();
    for (const Action& action : SettingsActions(settings)) session::Apply(app, action);
    assert(!error);  // the settings are integers the window takes

    const std::array<Action, kNumbers>& spin_actions = SpinActions();
    const TableState& s = app.state();
    FigureCounter counter;
    for (const Permanence& permanence : permanences) {
        // Every permanence, the first too, starts after a Reset: a freshly started window's game
        // permanence holds zeros where a Reset leaves empty slots, so without it the first file's
        // figures would depend on its place.
        session::Apply(app, ResetAction());
        std::uint64_t unreported = 0;
        bool under_limit = false;  // the last coup of this permanence left the balance under the loss limit
        for (std::uint8_t spin : permanence.spins) {
            const std::int32_t stake = s.CoupStake;  // the bet on the board, settled by this coup
            session::Apply(app, spin_actions[spin]);
            // CheckStop runs last in a coup when "mit Stop bei" is checked and restarts the
            // counter exactly when the balance is above the stop value.
            const bool stop_fired = app.window().Checked(controls::kStopSwitch) && s.Balance > s.StopTarget;
            counter.Coup(stake, s.CoupWin, stop_fired);
            if (settings.loss_limit) {
                // The clicks a window with this loss limit makes after the coup.
                for (const Action& click : session::LossLimitClicks(app, *settings.loss_limit)) {
                    session::Apply(app, click);
                }
                if (s.Balance < *settings.loss_limit && !std::exchange(under_limit, true)) counter.LossLimit();
            }
            if (spins_done && ++unreported == kProgressStep) {
                spins_done->fetch_add(unreported, std::memory_order_relaxed);
                unreported = 0;
            }
        }
        if (spins_done) spins_done->fetch_add(unreported, std::memory_order_relaxed);
    }
    assert(!error);
    return counter.figures();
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

std::vector<double> Baseline(const Grid& grid, std::uint64_t first, const std::vector<RunFigures>& real,
                             const std::vector<Permanence>& shape, std::uint64_t seed, std::uint64_t replicates,
                             unsigned threads, Progress* progress, const std::function<void()>& waiting) {
    std::vector<double> p(real.size(), 1.0);
    if (replicates == 0) return p;
    std::vector<std::uint8_t> as_high(real.size() * replicates, 0);
    ParallelFor(
        as_high.size(), threads,
        [&](std::size_t task) {
            const std::size_t k = task / replicates;
            const std::uint64_t r = task % replicates;
            const RunFigures fair = PlayRun(grid.At(first + k), BaselinePermanences(seed, r, shape),
                                            progress ? &progress->spins : nullptr);
            as_high[task] = fair.net() >= real[k].net() ? 1 : 0;
            if (progress) progress->runs.fetch_add(1, std::memory_order_relaxed);
        },
        waiting);
    for (std::size_t k = 0; k < real.size(); ++k) {
        std::uint64_t count = 0;
        for (std::uint64_t r = 0; r < replicates; ++r) count += as_high[k * replicates + r];
        p[k] = static_cast<double>(1 + count) / static_cast<double>(replicates + 1);
    }
    return p;
}

}  // namespace tovelmark::backtest
