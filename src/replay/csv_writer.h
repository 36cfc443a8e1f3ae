#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "replay/records.h"
#include "session/coup_row.h"

namespace tovelmark::replay {

// One row per coup, semicolon-separated UTF-8, the values of the player's table. A field that
// holds ";", '"', CR or LF is quoted as RFC 4180 says.
inline constexpr std::string_view kCsvHeader = "Coup;Zahl;Spiel;Restanten;Einsatz;Gewinn;Saldo;Endsaldo;Satz\n";

// Appends the row with its line end: Restanten "-" where no window was evaluated, Satz the
// numbers of the next bet separated by blanks, or "-".
void AppendCsvRow(std::string& out, const session::CoupRow& row);

// Appends text as one CSV field, quoted only where it must be.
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

// The header, then a row for every coup; errors and lines without a coup are the caller's.
class CsvWriter : public BufferedWriter {
public:
    explicit CsvWriter(std::ostream& out);
    void Record(const Step& step, const TableApp& app) override;
    void Finish(const TableApp& app, std::int64_t lines_without_coup) override;
};

}  // namespace tovelmark::replay
