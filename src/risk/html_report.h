#pragma once

// "Risiko" as a self-contained HTML page (output/html_report.h): the table played on, the three
// shares with their intervals, the histogram of final balances and the sentence.
#include <string>

#include "risk/risk.h"

namespace tovelmark::risk {

struct ReportContext {
    std::string source;    // the file or window the table came from, as the user named it
    std::string checksum;  // SHA-256 of that file's bytes; empty where there is none (a window)
    std::string program;   // "tovelmark-backtest 0.1.0", "tovelmark 0.1.0"
    std::string date;
};

// The report of `e`, as the JSON of --risiko and the window show it.
std::string HtmlReport(const Estimate& e, const ReportContext& context);

}  // namespace tovelmark::risk
