#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "backtest/grid.h"
#include "backtest/result.h"
#include "backtest/sweep.h"

namespace tovelmark::backtest {

// What a sweep found, in grid order: one row per run (before AdjustHolm and Rank), the runs'
// figures, and with `keep_fair_nets` the session nets of each run's fair replicates.
struct SweepResult {
    std::vector<Row> rows;
    std::vector<RunFigures> figures;
    std::vector<SessionNetCounts> fair_nets;
};

// The work of one part of a sweep as every front end runs it: the real runs of `work`
// (Sweep), then their `replicates` baseline replicates (BaselineCounts), made into rows judged
// over the whole grid. `progress` and `waiting` as for Sweep; after a cancel the result is
// incomplete.
SweepResult RunSweep(const Grid& grid, const ShardWork& work, const std::vector<Permanence>& permanences,
                     std::uint64_t seed, std::uint64_t replicates, unsigned threads, Progress* progress = nullptr,
                     const std::function<void()>& waiting = {}, bool keep_fair_nets = false);

}  // namespace tovelmark::backtest
