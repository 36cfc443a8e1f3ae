#pragma once

// The sweep's result as a self-contained HTML page (output/html_report.h): the inputs, the sentence
// under the table, the ranking and the plots a player would rather see than read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backtest/grid.h"
#include "backtest/result.h"
#include "backtest/sweep.h"

namespace tovelmark::backtest {

// Where a result came from, beyond ResultInputs: what a reader needs to make it again.
struct ReportContext {
    std::string program;                 // "tovelmark-backtest 0.1.0"
    std::string date;                    // when the report was made, "2026-12-17 23:59 UTC"
    std::string settings;                // the options as given, one text
    std::vector<std::string> checksums;  // per file of ResultInputs::files: SHA-256 of its spins
};

// What the plots need beyond the rows: the nets of the evenings of the best and the default
// setting, and the course of the net and of E over the coups of the best few. A result read back
// by --merge has none of them; the report says so instead of drawing them.
struct ReportRun {
    std::uint64_t run = 0;  // its number in the grid; none for the default setting outside the grid
    std::string label;
    std::map<std::int64_t, std::int64_t> session_nets;      // net -> evenings
    std::vector<std::pair<double, double>> net;             // (coup, net so far)
    std::vector<std::pair<double, double>> log10_evidence;  // (coup, log10 E so far)
};
struct ReportCurves {
    std::vector<ReportRun> top;         // the best settings in rank order, with their courses
    std::optional<ReportRun> best;      // evening nets of the best setting
    std::optional<ReportRun> standard;  // and of the window's default setting
};

// How many of the best settings the report follows coup by coup: each is one more run.
inline constexpr std::size_t kReportedCourses = 3;

// Plays the best kReportedCourses settings of `ranked` (ranked rows of `grid`) again, coup by coup,
// on `threads` threads, and takes the evening nets of the best and the default setting from
// `figures` (figures[k] of run first_run + k) or, for a default outside the grid, plays it once.
ReportCurves ReplayForReport(const Grid& grid, std::uint64_t first_run, const std::vector<RunFigures>& figures,
                             const std::vector<Row>& ranked, const std::vector<Permanence>& permanences,
                             unsigned threads);

// The report of `rows` (ranked, AdjustHolm done), as WriteCsv and WriteJson take them; `curves`
// where the runs were played here.
void WriteHtmlReport(std::string& out, const std::vector<Row>& rows, const ResultInputs& inputs,
                     const ReportContext& context, const ReportCurves* curves = nullptr);

}  // namespace tovelmark::backtest
