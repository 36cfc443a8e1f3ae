/*
 * Formats coups as semicolon-separated rows and appends them to the writer's buffer. Record adds a
 * row only for a step that carries a coup, then lets the buffer flush if it is full; Finish writes
 * out what remains.
 */
#include "replay/csv_writer.h"

#include "app/table_app.h"
#include "core/table_state.h"
#include "platform/conversion.h"

namespace tovelmark::replay {

namespace {

void AppendNumber(std::string& out, std::int32_t value) {
    DecimalBuffer buffer;
    out.append(FormatDecimal(value, buffer));
}

}  // namespace

void AppendCsvRow(std::string& out, const session::CoupRow& row) {
    AppendNumber(out, row.coup);
    out.push_back(';');
    AppendNumber(out, row.number);
    out.push_back(';');
    output::AppendCsvField(out, row.game);
    out.push_back(';');
    if (row.sleepers) {
        AppendNumber(out, *row.sleepers);
    } else {
        out.push_back('-');
    }
    // The order of this list is the column order and has to agree with kCsvHeader.
    for (std::int32_t value : {row.stake, row.win, row.balance, row.end_balance}) {
        out.push_back(';');
        AppendNumber(out, value);
    }
    out.push_back(';');
    bool any = false;
    // Bit n of `bet` stands for number n, so a value of 9 (bits 0 and 3) is written as "0 3", and
    // no set bit gives "-".
    for (int n = 0; n < kNumbers; ++n) {
        if (((row.bet >> n) & 1u) == 0) continue;
        if (any) out.push_back(' ');
        AppendNumber(out, n);
        any = true;
    }
    if (!any) out.push_back('-');
    out.push_back('\n');
}

CsvWriter::CsvWriter(std::ostream& out) : BufferedWriter(out, std::string(kCsvHeader)) {}

void CsvWriter::Record(const Step& step, const TableApp& app) {
    // The row's values are read from `app`, not from the step, so Record has to run before the app
    // moves on.
    if (step.coup) AppendCsvRow(buffer_, session::ReadCoupRow(app));
    FlushIfFull();
}

void CsvWriter::Finish(const TableApp&, std::int64_t) { Flush(); }

}  // namespace tovelmark::replay
