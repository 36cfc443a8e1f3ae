#pragma once

#include <string>
#include <string_view>

namespace tovelmark::output {

// Appends text as one field of a semicolon-separated CSV, quoted only where it must be: a field
// that holds ";", '"', CR or LF is quoted as RFC 4180 says.
void AppendCsvField(std::string& out, std::string_view text);

// The CSV files are read by German spreadsheets, which split fields at ";" and read "," as the
// decimal sign and "." as a thousands separator. So every decimal number in a CSV is written by
// CsvDecimal: the shortest text that reads back to the same double, with a decimal comma
// ("0,0123", "-1,5e-07", "3"). Integers are written as plain digits.
std::string CsvDecimal(double value);
// Reads a field written by CsvDecimal back to the same double. A decimal point is read as well,
// so files written before the comma still read; anything else (blanks, a thousands separator,
// both signs) is false.
bool ParseCsvDecimal(std::string_view text, double& value);

}  // namespace tovelmark::output
