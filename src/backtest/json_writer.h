#pragma once

#include <string>
#include <vector>

#include "backtest/result.h"

namespace tovelmark::backtest {

// One JSON object: "format", "programm", "eingaben" (the inputs), "zusammenfassung" (Compare
// and its note) and "laeufe" (the rows). Keys are German camelCase; numbers are JSON numbers,
// a stop value or loss limit that is off is null. Needs AdjustHolm first.
void WriteJson(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs);

}  // namespace tovelmark::backtest
