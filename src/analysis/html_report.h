#pragma once

// The analysis of permanences as a self-contained HTML page (output/html_report.h): per permanence
// the overall verdict, the wheel shaded by z, the counts against their expectation with the fair
// band, and the tests with their Holm-adjusted p.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace tovelmark::analysis {

// One permanence analysed: its title (a file name, "Gesamt", the fair wheel), the SHA-256 of its
// spins (one number a line; empty for none), and the analysis.
struct ReportedAnalysis {
    std::string title;
    std::string checksum;
    Analysis analysis;
};

struct ReportContext {
    std::string program;   // "tovelmark-analyse 0.1.0"
    std::string date;
    std::string settings;  // the options as given
};

std::string HtmlReport(const std::vector<ReportedAnalysis>& analyses, const ReportContext& context);

}  // namespace tovelmark::analysis
