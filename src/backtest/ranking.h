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

    // The house edge inside the interval; none without one.
    std::optional<bool> edge_inside() const;

    friend bool operator==(const Row&, const Row&) = default;
};

Row MakeRow(std::uint64_t run, const Settings& settings, const RunFigures& figures);

// The columns a ranking can be sorted by, each in its own direction, best first: netto, rendite
// and ki-unten from high to low, drawdown and serie from low to high, lauf in grid order. Rows
// without the value go last; equal values keep grid order.
enum class SortKey { Net, Rate, Low, Drawdown, Dry, Run };
std::optional<SortKey> ParseSortKey(std::string_view name);
inline constexpr std::string_view kSortKeyNames = "netto, rendite, ki-unten, drawdown, serie, lauf";
void Rank(std::vector<Row>& rows, SortKey key);

// The ranking with German headings, one line per row with its rank.
void WriteTable(std::string& out, const std::vector<Row>& rows);
// The same rows as CSV (semicolon, UTF-8, a header; numbers exact, rate and interval as ratios
// written so they read back to the same double). Shards' CSVs concatenate to one input of Merge.
void WriteCsv(std::string& out, const std::vector<Row>& rows);
void WriteJson(std::string& out, const std::vector<Row>& rows);

// Reads rows written by WriteCsv; header lines anywhere are skipped, so concatenated files read
// as one. A malformed line throws InputError naming `name` and the line.
std::vector<Row> ReadCsv(std::istream& in, const std::string& name);

}  // namespace tovelmark::backtest
