/*
 * Runs one part of a sweep in two passes, the real runs and then their replicates on the fair
 * wheel, and joins the results by position into one row per run.
 */
#include "backtest/run_sweep.h"

namespace tovelmark::backtest {

SweepResult RunSweep(const Grid& grid, const ShardWork& work, const std::vector<Permanence>& permanences,
                     std::uint64_t seed, std::uint64_t replicates, unsigned threads, Progress* progress,
                     const std::function<void()>& waiting, bool keep_fair_nets) {
    SweepResult result;
    result.figures = Sweep(grid, work.first_run, work.last_run, permanences, threads, progress, waiting);
    // Works on the figures of the real runs, so Sweep has to come first. Without keep_fair_nets it
    // gets a null pointer, and fair_nets stays empty.
    const std::vector<BaselineCount> baseline =
        BaselineCounts(grid, work, result.figures, permanences, seed, replicates, threads, progress, waiting,
                       keep_fair_nets ? &result.fair_nets : nullptr);
    result.rows.reserve(result.figures.size());
    for (std::size_t k = 0; k < result.figures.size(); ++k) {
        // k counts within this part, `run` within the whole grid: with first_run = 100, k = 2 is
        // run 102.
        const std::uint64_t run = work.first_run + k;
        Row& row = result.rows.emplace_back(MakeRow(run, grid.At(run), result.figures[k]));
        row.grid_runs = grid.size();  // a shard's verdict is judged over the whole grid too
        // Without replicates the row keeps its default baseline fields, and `baseline` is not
        // indexed.
        if (replicates > 0) {
            row.seed = seed;
            SetBaseline(row, static_cast<std::int64_t>(replicates), static_cast<std::int64_t>(baseline[k].first),
                        static_cast<std::int64_t>(baseline[k].played), static_cast<std::int64_t>(baseline[k].as_high));
            row.baseline_sessions = baseline[k].sessions;
            row.baseline_won = baseline[k].won;
            row.baseline_net = baseline[k].net;
        }
    }
    return result;
}

}  // namespace tovelmark::backtest
