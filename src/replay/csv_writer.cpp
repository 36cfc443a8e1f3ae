#include "replay/csv_writer.h"

#include <array>
#include <charconv>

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

void AppendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string CsvDecimal(double value) {
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

bool ParseCsvDecimal(std::string_view text, double& value) {
    if (text.empty() || text.size() > 64) return false;
    std::array<char, 64> buffer;
    std::size_t marks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool mark = text[i] == ',' || text[i] == '.';
        marks += mark ? 1 : 0;
        buffer[i] = mark ? '.' : text[i];
    }
    if (marks > 1) return false;
    const char* end = buffer.data() + text.size();
    const auto [ptr, ec] = std::from_chars(buffer.data(), end, value);
    return ec == std::errc() && ptr == end;
}

void AppendCsvRow(std::string& out, const session::CoupRow& row) {
    AppendNumber(out, row.coup);
    out.push_back(';');
    AppendNumber(out, row.number);
    out.push_back(';');
    AppendCsvField(out, row.game);
    out.push_back(';');
    if (row.sleepers) {
        AppendNumber(out, *row.sleepers);
    } else {
        out.push_back('-');
    }
    for (std::int32_t value : {row.stake, row.win, row.balance, row.end_balance}) {
        out.push_back(';');
        AppendNumber(out, value);
    }
    out.push_back(';');
    bool any = false;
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
    if (step.coup) AppendCsvRow(buffer_, session::ReadCoupRow(app));
    FlushIfFull();
}

void CsvWriter::Finish(const TableApp&, std::int64_t) { Flush(); }

}  // namespace tovelmark::replay
