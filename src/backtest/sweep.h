#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/settings.h"
#include "backtest/statistics.h"

namespace tovelmark::backtest {

// A recorded permanence: its spins, oldest first.
struct Permanence {
    std::string name;
    std::vector<std::uint8_t> spins;
};

// Reads a file of one spin (0 to 36, decimal digits) per line; a byte-order mark at the start and
// a "\r" before a line end are allowed. An unreadable or empty file, or a line that is no spin,
// throws InputError naming the file and the line.
Permanence ReadPermanence(const std::string& path);

// One run: a fresh window, activated, given the settings (SettingsActions), then every spin of
// every permanence entered as the user would, with a click on "Reset" between two permanences.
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

}  // namespace tovelmark::backtest
