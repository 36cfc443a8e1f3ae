// The sweep's kernel against the window's engine on every recorded spin beside the repository:
//   build/release/bench/kernel_check [DIR]
// 1. Lockstep: for a few settings, every recorded permanence (a Reset before each, the loss
//    limit's clicks after every coup) played on a window and on a kernel; every field of the table,
//    the stake label and the stop condition compared after every coup.
// 2. Runs: a grid of settings (every gate subset, every placement, stop, loss limit and session
//    rule) played by PlayRun on the kernel and on the engine over all permanences; the figures
//    compared whole (counts, sums, session nets, the e-value's bits).
// Prints what it compared; exits 1 at the first difference. Too long for a test in a debug build,
// so it is run by hand (release) and its figures are kept in bench/measurements.md.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/coup_kernel.h"
#include "backtest/grid.h"
#include "backtest/settings.h"
#include "backtest/sweep.h"
#include "backtest/thread_pool.h"
#include "core/controls.h"
#include "session/loss_limit.h"
#include "session/session.h"

namespace {

using namespace tovelmark;
using namespace tovelmark::backtest;

// Returns the coups compared, or exits at the first difference.
std::uint64_t Lockstep(const Settings& settings, const std::vector<Permanence>& permanences) {
    TableApp app([] { return std::string(); },
                 [](const std::string& message) {
                     std::fprintf(stderr, "kernel_check: the engine reported: %s\n", message.c_str());
                     std::exit(1);
                 });
    app.Activate();
    for (const session::Action& action : SettingsActions(settings)) session::Apply(app, action);
    std::optional<CoupKernel> kernel = CoupKernel::From(app);
    if (!kernel) {
        std::fprintf(stderr, "kernel_check: no kernel for these settings\n");
        std::exit(1);
    }
    std::uint64_t coups = 0;
    for (const Permanence& p : permanences) {
        session::Apply(app, ResetAction());
        kernel->Reset();
        for (std::uint8_t spin : p.spins) {
            session::Apply(app, session::Action{session::Action::Kind::Entry, {}, false, std::to_string(spin)});
            kernel->Coup(spin);
            if (settings.loss_limit) {
                for (const session::Action& click : session::LossLimitClicks(app, *settings.loss_limit)) {
                    session::Apply(app, click);
                }
                kernel->ApplyLossLimit(*settings.loss_limit);
            }
            ++coups;
            const bool stop =
                app.window().Checked(controls::kStopSwitch) && app.state().Balance > app.state().StopTarget;
            if (app.state() != kernel->State() || stop != kernel->StopFired() ||
                app.window().Text(controls::kStakeLabel) != std::to_string(kernel->StakeLabel())) {
                std::fprintf(stderr, "kernel_check: %s differs after coup %llu\n", p.name.c_str(),
                             static_cast<unsigned long long>(coups));
                std::exit(1);
            }
        }
    }
    return coups;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : TOVELMARK_PERMANENCE_DIR;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Permanence> permanences;
    std::uint64_t spins = 0;
    for (const auto& f : files) {
        permanences.push_back(ReadPermanence(f.string()));
        spins += permanences.back().spins.size();
    }
    std::printf("%zu permanences, %llu spins\n", permanences.size(), static_cast<unsigned long long>(spins));

    Grid lockstep;
    lockstep.gates = ParseGates("gleich,größer+kleiner,gleich+größer+kleiner");
    lockstep.placements = ParsePlacements("restanten,beide");
    lockstep.stops = ParseStops("1159,1020");
    lockstep.loss_limits = ParseLossLimits("aus,950");
    std::atomic<std::uint64_t> compared{0};
    ParallelFor(lockstep.size(), MachineThreads(),
                [&](std::size_t k) { compared += Lockstep(lockstep.At(k), permanences); });
    std::printf("lockstep: %llu settings, %llu coups, every field equal after every coup\n",
                static_cast<unsigned long long>(lockstep.size()), static_cast<unsigned long long>(compared.load()));

    Grid runs;
    runs.gates = ParseGates("alle");
    runs.placements = ParsePlacements("restanten,favoriten,beide");
    runs.stops = ParseStops("aus,1159");
    runs.loss_limits = ParseLossLimits("aus,950");
    runs.sessions = ParseSessions("datei,regel,100");
    std::atomic<std::uint64_t> differing{0};
    ParallelFor(runs.size(), MachineThreads(), [&](std::size_t k) {
        const Settings settings = runs.At(k);
        if (!(PlayRun(settings, permanences, nullptr, TableModel::Kernel) ==
              PlayRun(settings, permanences, nullptr, TableModel::Window))) {
            std::fprintf(stderr, "kernel_check: run %zu differs\n", k);
            ++differing;
        }
    });
    std::printf("runs: %llu settings, %llu coups each: %llu differ\n", static_cast<unsigned long long>(runs.size()),
                static_cast<unsigned long long>(spins), static_cast<unsigned long long>(differing.load()));
    return differing == 0 ? 0 : 1;
}
