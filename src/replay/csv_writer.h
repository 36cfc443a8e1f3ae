#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "output/csv_field.h"
#include "replay/records.h"
#include "session/coup_row.h"

namespace tovelmark::replay {

// One row per coup, semicolon-separated UTF-8, the values of the player's table. A field that
// holds ";", '"', CR or LF is quoted as RFC 4180 says.
inline constexpr std::string_view kCsvHeader = "Coup;Zahl;Spiel;Restanten;Einsatz;Gewinn;Saldo;Endsaldo;Satz\n";

// Appends the row with its line end: Restanten "-" where no window was evaluated, Satz the
// numbers of the next bet separated by blanks, or "-".
void AppendCsvRow(std::string& out, const session::CoupRow& row);

// The header, then a row for every coup; errors and lines without a coup are the caller's.
class CsvWriter : public BufferedWriter {
public:
    explicit CsvWriter(std::ostream& out);
    void Record(const Step& step, const TableApp& app) override;
    void Finish(const TableApp& app, std::int64_t lines_without_coup) override;
};

}  // namespace tovelmark::replay
