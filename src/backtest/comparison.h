#pragma once

// What the ranked rows say together: how many runs were compared and what chance alone would make
// of them (Compare), the German sentence under the table (ComparisonNote), and the settings of
// the rows in short words (DescribeSettings).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/result.h"

namespace tovelmark::backtest {

// The settings of rows in short words: `shared` those every row has ("Start 2, Ende 37, …"),
// `varying` of a row those in which the rows differ ("Stop 1159 · gleich+größer"; "wie oben" when
// none differ). Texts from the command line (a file name of --erwartung) made safe by SafeEcho.
struct SettingWords {
    std::string shared;
    std::function<std::string(const Row&)> varying;
};
SettingWords DescribeSettings(const std::vector<Row>& rows);

// How many runs were compared and what chance alone would make of them at 5 %: the figures of
// ComparisonNote. Needs AdjustHolm first.
struct Comparison {
    std::int64_t staked = 0;               // runs with a stake
    std::int64_t significant = 0;          // of them, those that beat the house edge after the correction
    std::int64_t staked_results = 0;       // distinct results among the staked runs (identical ones count once)
    std::int64_t significant_results = 0;  // distinct results among the significant runs
    std::uint64_t grid_runs = 0;           // m of the correction (e-BH): the runs of the whole grid
    // The mean of the e-values judged over the m runs (those not at hand and those worse than the
    // house edge count 0): itself an e-value, so `any` (mean ≥ 20) says at level 5 % that some
    // setting of the grid beats the house edge, without saying which.
    double mean_evidence = 0;
    bool any = false;
    std::int64_t compared = 0;          // staked runs with the fixed-length test (no rule set)
    std::int64_t compared_results = 0;  // distinct results among them
    double by_chance = 0;               // compared_results · 2.5 %: how many beat the edge at p < 5 % by chance alone
    std::int64_t raw = 0;               // distinct results better than the house edge (z > 0) with tested p below 5 %
    std::int64_t holm = 0;              // of them, those with Holm's p below 5 %
    std::int64_t with_rule = 0;         // staked runs with a stop rule or loss limit: judged by E only
    const Row* best = nullptr;          // the staked runs with the highest and the lowest net per coup
    const Row* worst = nullptr;
};
Comparison Compare(const std::vector<Row>& rows);
// The line under the table, also for the standard error of --csv and --json.
std::string ComparisonNote(const std::vector<Row>& rows);

}  // namespace tovelmark::backtest
