#include "backtest/sweep.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/table_app.h"
#include "backtest/thread_pool.h"
#include "core/controls.h"
#include "platform/int32.h"
#include "platform/safe_echo.h"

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
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw InputError("'" + SafeEcho(path, kArgumentEchoLimit) + "' ist ein Verzeichnis, keine Datei");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw InputError("'" + SafeEcho(path, kArgumentEchoLimit) +
                         "' kann nicht gelesen werden: " + std::strerror(errno));
    Permanence p{path, {}};
    // A line is read up to kLongestLine bytes: a longer one is no spin and is reported with what
    // was read, so that a file without line ends (a device such as /dev/zero) ends the read.
    constexpr std::streamsize kLongestLine = 64;
    char buffer[kLongestLine + 1];
    for (std::uint64_t number = 1; file.getline(buffer, kLongestLine + 1) || file.gcount() == kLongestLine; ++number) {
        const bool cut = file.fail();  // no line end within kLongestLine bytes
        const std::streamsize stored = file.gcount() - (cut || file.eof() ? 0 : 1);  // less the line end
        std::string line(buffer, static_cast<std::size_t>(stored));
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool digits =
            !line.empty() && line.size() <= 2 && line.find_first_not_of("0123456789") == std::string::npos;
        const int value = digits ? std::stoi(line) : -1;
        if (value < 0 || value >= kNumbers) {
            throw InputError("'" + SafeEcho(path, kArgumentEchoLimit) + "' Zeile " + std::to_string(number) + ": '" +
                             SafeEcho(line) + "' ist kein Spin (keine Zahl von 0 bis 36)");
        }
        p.spins.push_back(static_cast<std::uint8_t>(value));
    }
    if (file.bad()) throw InputError("Lesefehler in '" + SafeEcho(path, kArgumentEchoLimit) + "'");
    if (p.spins.empty()) throw InputError("'" + SafeEcho(path, kArgumentEchoLimit) + "' enthält keinen Spin");
    return p;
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
    for (std::size_t f = 0; f < permanences.size(); ++f) {
        if (f > 0) session::Apply(app, ResetAction());
        std::uint64_t unreported = 0;
        for (std::uint8_t spin : permanences[f].spins) {
            const std::int32_t stake = s.CoupStake;  // the bet on the board, settled by this coup
            session::Apply(app, spin_actions[spin]);
            // CheckStop runs last in a coup when "mit Stop bei" is checked and restarts the
            // counter exactly when the balance is above the stop value.
            const bool stop_fired = app.window().Checked(controls::kStopSwitch) && s.Balance > s.StopTarget;
            counter.Coup(stake, s.CoupWin, stop_fired);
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

}  // namespace tovelmark::backtest
