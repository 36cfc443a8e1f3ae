#pragma once

#include <string>
#include <vector>

#include "backtest/result.h"

namespace tovelmark::backtest {

// The same rows as CSV (semicolon, UTF-8, a header; integers as digits, rate, interval, z and
// p with a decimal comma, written so they read back to the same double). Shards' CSVs
// concatenate to one input of Merge.
void WriteCsv(std::string& out, const std::vector<Row>& rows);

}  // namespace tovelmark::backtest
