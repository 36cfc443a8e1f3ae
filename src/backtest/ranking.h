#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/settings.h"
#include "backtest/statistics.h"

namespace tovelmark::backtest {

// One run as the output shows it: its number in the grid, its settings as text, its figures.
struct Row {
    std::uint64_t run = 0;
    std::string game_start;
    std::string game_end;
    std::string stop;
    std::string loss_limit;
    std::string gates;
    std::string placement;
    std::string expected;
    std::int64_t coups = 0;
    std::int64_t staked_coups = 0;
    std::int64_t units_staked = 0;
    std::int64_t units_won = 0;
    std::int64_t net = 0;
    std::optional<double> rate;  // per unit staked
    std::optional<double> low;   // 95 % confidence interval of rate
    std::optional<double> high;
    std::int64_t max_drawdown = 0;
    std::int64_t longest_dry = 0;
    std::int64_t stops = 0;
    std::int64_t loss_limits = 0;  // times the loss limit was reached
    std::optional<double> z;       // the test against the house edge
    std::optional<double> p;       // its two-sided p-value
    bool exact = false;            // p from the exact distribution
    std::optional<double> p_holm;  // tested_p adjusted over every row ranked together (AdjustHolm)
    std::optional<double> baseline_p;  // share of fair-wheel runs with a net as high: (1 + #≥) / (R + 1)
    std::int64_t baseline_runs = 0;    // R, 0 without a baseline

    // The house edge inside the interval; none without one.
    std::optional<bool> edge_inside() const;
    // Return, interval and the test's p mean what they say only when neither the stop rule nor the
    // loss limit ever fired: they end a run at a moment chosen by its luck (on a fair wheel 12 %
    // of the runs whose stop rule fired reject at 5 %).
    bool meaningful() const { return stops == 0 && loss_limits == 0; }
    // The p-value the run is judged by: the test's, or the baseline's when the stop rule fired
    // (none without a baseline: such a run is not tested).
    std::optional<double> tested_p() const { return meaningful() ? p : baseline_p; }

    friend bool operator==(const Row&, const Row&) = default;
};

Row MakeRow(std::uint64_t run, const Settings& settings, const RunFigures& figures);

// Sets p_holm of every row: Holm's adjustment over all rows with a tested_p.
void AdjustHolm(std::vector<Row>& rows);

// Staked coups below which a run's evidence counts as thin, whatever its p-value.
inline constexpr std::int64_t kSolidCoups = 1000;

// The columns a ranking can be sorted by, best first. evidenz (the default) ranks in tiers: runs
// of at least kSolidCoups staked coups that beat the house edge after Holm's adjustment, then
// the other runs of at least kSolidCoups staked coups without a stop, then the thin ones and
// those whose stop rule fired, then those without a stake; within a tier by z from high to low. So neither a run on few coups nor a fluke that
// does not survive the adjustment stands above one with solid evidence. netto, rendite and
// ki-unten from high to low, drawdown and serie from low to high, lauf in grid order. Rows
// without the value go last; equal values keep grid order.
enum class SortKey { Evidence, Net, Rate, Low, Drawdown, Dry, Run };
std::optional<SortKey> ParseSortKey(std::string_view name);
inline constexpr std::string_view kSortKeyNames = "evidenz, netto, rendite, ki-unten, drawdown, serie, lauf";
void Rank(std::vector<Row>& rows, SortKey key);

// The ranking with German headings, one line per row with its rank, and under it how many runs
// were compared and what chance alone would make of them at 5 %. Needs AdjustHolm first.
void WriteTable(std::string& out, const std::vector<Row>& rows);
// How many runs were compared and what chance alone would make of them at 5 %: the figures of
// ComparisonNote. Needs AdjustHolm first.
struct Comparison {
    std::int64_t compared = 0;  // runs with a stake and a tested p-value
    double by_chance = 0;       // compared · 5 %: how many pass by chance alone on a fair wheel
    std::int64_t raw = 0;       // tested p below 5 %
    std::int64_t holm = 0;      // Holm's p below 5 %
    std::int64_t thin = 0;      // compared runs with fewer than kSolidCoups staked coups
    std::int64_t stopped = 0;   // runs with a stake whose stop rule or loss limit fired
    std::int64_t untested = 0;  // of those, runs without a baseline: not compared
};
Comparison Compare(const std::vector<Row>& rows);
// The line under the table, also for the standard error of --csv and --json.
std::string ComparisonNote(const std::vector<Row>& rows);
// The same rows as CSV (semicolon, UTF-8, a header; integers as digits, rate, interval, z and
// p with a decimal comma, written so they read back to the same double). Shards' CSVs
// concatenate to one input of Merge.
void WriteCsv(std::string& out, const std::vector<Row>& rows);

// What a result was made of, for the JSON document: a reader can make the same result again.
struct ResultInputs {
    // The permanences played, with their spins, or the CSVs merged (spins empty).
    std::vector<std::string> files;
    std::vector<std::uint64_t> spins;
    bool merged = false;
    std::optional<std::uint64_t> random_spins;  // --zufall
    std::optional<std::uint64_t> seed;          // the fair wheel's, where one played
    std::uint64_t replicates = 0;               // --zufallsbasis
    std::uint64_t shard = 1;                    // --shard K/N
    std::uint64_t shards = 1;
    std::uint64_t grid_runs = 0;               // runs of the whole grid, all shards
    std::optional<std::string> kept_settings;  // the window's settings file the grid started from
};
// One JSON object: "format", "programm", "eingaben" (the inputs), "zusammenfassung" (Compare
// and its note) and "laeufe" (the rows). Keys are German camelCase; numbers are JSON numbers,
// a stop value or loss limit that is off is null. Needs AdjustHolm first.
void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs);

// Reads rows written by WriteCsv (p_holm left for AdjustHolm over all of them); header lines
// anywhere are skipped, so concatenated files read as one. Decimals are read with a comma or, as
// files of earlier versions wrote them, a point. A malformed line (also a game limit that is no
// integer, a stop value or loss limit that is neither an integer nor "aus") throws InputError
// naming `name` and the line.
std::vector<Row> ReadCsv(std::istream& in, const std::string& name);

}  // namespace tovelmark::backtest
