#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/result.h"

namespace tovelmark::backtest {

// The columns of the table: `wide` for every figure of a run (the full table, --breit), else the
// named columns in their order (--spalten; NarrowColumns by default).
struct TableColumns {
    bool wide = false;
    std::vector<std::string> names;
};
// Rank, the settings that differ between the rows in short words, evenings, share won with its
// interval, net per evening, net per 1,000 coups, E and the verdict: at most about 100 characters.
TableColumns NarrowColumns();
TableColumns WideColumns();
// A comma-separated list of column names (kColumnNames); none on an unknown or empty name, with
// `problem` saying which.
std::optional<TableColumns> ParseColumns(std::string_view list, std::string& problem);
extern const std::string_view kColumnNames;

// The ranking with German headings, one line per row with its rank, and under it how many runs
// were compared and what chance alone would make of them at 5 %. Numbers right-aligned, German.
// With narrow columns a line above the table names the settings every row shares. Needs
// AdjustHolm first.
void WriteTable(std::string& out, const std::vector<Row>& rows, const TableColumns& columns = WideColumns());

}  // namespace tovelmark::backtest
