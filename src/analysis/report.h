#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis.h"

namespace tovelmark::analysis {

// The analysis as a German report for a reader, headed by `title` (a file name, "Gesamt", …).
void WriteReport(std::string& out, std::string_view title, const Analysis& a);

// The analysis as one JSON object (German camelCase keys, numbers in full precision, "." as
// decimal point, as JSON has it). The program writes a list of them into one document that
// carries the format version (JsonDocumentHead, JsonDocumentTail).
std::string ToJson(std::string_view title, const Analysis& a);
// The document around the objects of ToJson, written one by one with "," between them:
// {"format": 1, "programm": "tovelmark-analyse", "auswertungen": [ ... ]}.
std::string JsonDocumentHead();
std::string JsonDocumentTail();

// The per-number table as CSV (semicolons, UTF-8, decimal comma); `title` fills the
// first column so that several permanences can share one table.
void WriteCsvHeader(std::string& out);
void WriteCsv(std::string& out, std::string_view title, const Analysis& a);

}  // namespace tovelmark::analysis
