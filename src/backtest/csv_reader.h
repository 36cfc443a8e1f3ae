#pragma once

// What --merge needs: the rows of result CSVs read back, and the parts of one sweep made one result.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "backtest/result.h"
#include "platform/line_input.h"

namespace tovelmark::backtest {

// Reads rows written by WriteCsv (p_holm left for AdjustHolm over all of them); header lines
// anywhere are skipped, so concatenated files read as one. Decimals are read with a comma or, as
// files of earlier versions wrote them, a point. A malformed line (also a game limit that is no
// integer, a stop value or loss limit that is neither an integer nor "aus") throws InputError
// naming `name` and the line.
// Bounded as kResultCsvLimits say: a row takes a few hundred bytes.
inline constexpr InputLimits kResultCsvLimits{64 * 1024, std::uint64_t{1} << 30};
std::vector<Row> ReadCsv(std::istream& in, const std::string& name);

// Rows read from the CSVs of the parts of one sweep, as one result: a run whose baseline
// replicates were split over parts appears in each of them with the same real figures and its
// share of the replicates; those rows become one with the counts added. Throws InputError for
// a run given twice (without a baseline, or the same replicates twice), for rows of one run that
// differ in anything but their counts (parts of different sweeps), and for a run whose
// replicates are not all there (a part missing). The result is in the order of the runs.
std::vector<Row> CombineParts(std::vector<Row> rows);

}  // namespace tovelmark::backtest
