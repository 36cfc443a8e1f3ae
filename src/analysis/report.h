#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis.h"

namespace tovelmark::analysis {

// The analysis as a German report for a reader, headed by `title` (a file name, "Gesamt", …).
void WriteReport(std::string& out, std::string_view title, const Analysis& a);

// The analysis as one JSON object (numbers in full precision, "." as decimal point).
std::string ToJson(std::string_view title, const Analysis& a);

// The per-number table as CSV (semicolons, UTF-8, "." as decimal point); `title` fills the
// first column so that several permanences can share one table.
void WriteCsvHeader(std::string& out);
void WriteCsv(std::string& out, std::string_view title, const Analysis& a);

}  // namespace tovelmark::analysis
