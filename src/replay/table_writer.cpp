#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "core/controls.h"
#include "platform/conversion.h"
#include "replay/records.h"
#include "session/coup_row.h"

namespace tovelmark::replay {

namespace {

struct Column {
    std::string_view title;
    std::size_t width;
};

constexpr std::array<Column, 8> kColumns = {{
    {"Coup", 7},
    {"Zahl", 5},
    {"Spiel", 6},
    {"Restanten", 10},
    {"Einsatz", 8},
    {"Gewinn", 7},
    {"Saldo", 12},
    {"Endsaldo", 12},
}};
constexpr std::string_view kBetTitle = "  Satz";
static_assert(std::all_of(kColumns.begin(), kColumns.end(), [](const Column& c) { return c.title.size() < c.width; }));

// Writes text right-aligned in width at p; returns the end.
char* PutRight(char* p, std::string_view text, std::size_t width) {
    if (text.size() < width) p = std::fill_n(p, width - text.size(), ' ');
    return std::copy(text.begin(), text.end(), p);
}

// The widest field PutNumber pads, and more than a number's text.
constexpr std::size_t kFieldBytes = 16;
static_assert(std::all_of(kColumns.begin(), kColumns.end(), [](const Column& c) { return c.width <= kFieldBytes; }));
static_assert(sizeof(DecimalBuffer) <= kFieldBytes);

// The same as PutRight for a number, with stores of fixed size that need no library call: it
// may write up to kFieldBytes past the returned end, which the next field overwrites.
char* PutNumber(char* p, std::int32_t value, std::size_t width) {
    DecimalBuffer buffer{};
    const std::string_view text = FormatDecimal(value, buffer);
    std::memset(p, ' ', kFieldBytes);
    if (text.size() < width) p += width - text.size();
    std::memcpy(p, buffer.data(), buffer.size());
    return p + text.size();
}

// The longest row: the fixed columns, a label text of up to 11 characters, and all 37 numbers,
// plus the bytes PutNumber may write past the last of them.
constexpr std::size_t kMaxRow = 128 + 3 * 37 + kFieldBytes;

}  // namespace

TableWriter::TableWriter(std::ostream& out) : BufferedWriter(out) {
    for (const Column& c : kColumns) {
        buffer_.append(c.width - c.title.size(), ' ');
        buffer_.append(c.title);
    }
    buffer_.append(kBetTitle);
    buffer_.push_back('\n');
}

void TableWriter::Record(const Step& step, const TableApp& app) {
    if (step.coup) {
        ++coups_;
        const TableState& st = app.state();
        const std::size_t start = buffer_.size();
        buffer_.resize(start + kMaxRow);
        char* p = buffer_.data() + start;
        p = PutNumber(p, st.CoupCount, kColumns[0].width);
        p = PutNumber(p, st.Permanence[0], kColumns[1].width);
        p = PutRight(p, app.window().Text(controls::kGameCounterLabel), kColumns[2].width);
        p = session::WindowEvaluated(st) ? PutNumber(p, st.SleeperCount, kColumns[3].width)
                                         : PutRight(p, "-", kColumns[3].width);
        p = PutNumber(p, st.CoupStake, kColumns[4].width);
        p = PutNumber(p, st.CoupWin, kColumns[5].width);
        p = PutNumber(p, st.Balance, kColumns[6].width);
        p = PutNumber(p, st.EndBalance, kColumns[7].width);
        p = std::fill_n(p, 2, ' ');
        const char* bet_start = p;
        for (int n = 0; n < kNumbers; ++n) {
            if (!st.BetBoard[static_cast<std::size_t>(n)]) continue;
            if (p != bet_start) *p++ = ' ';
            p = PutNumber(p, n, 0);
        }
        if (p == bet_start) *p++ = '-';
        *p++ = '\n';
        buffer_.resize(static_cast<std::size_t>(p - buffer_.data()));
    }
    FlushIfFull();
}

void TableWriter::Finish(const TableApp& app, std::int64_t lines_without_coup) {
    const TableState& s = app.state();
    buffer_.append("\nCoups: ");
    buffer_.append(std::to_string(coups_));
    buffer_.append("  mit Einsatz: ");
    buffer_.append(std::to_string(s.StakedCoupCount));
    buffer_.append("  Gewinne: ");
    buffer_.append(std::to_string(s.WinCount));
    buffer_.append("  Zeilen ohne Coup: ");
    buffer_.append(std::to_string(lines_without_coup));
    buffer_.append("\nSaldo: ");
    buffer_.append(std::to_string(s.Balance));
    buffer_.append("  min: ");
    buffer_.append(std::to_string(s.BalanceMin));
    buffer_.append("  max: ");
    buffer_.append(std::to_string(s.BalanceMax));
    buffer_.push_back('\n');
    Flush();
}

}  // namespace tovelmark::replay
