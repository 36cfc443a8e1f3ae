#include <algorithm>
#include <array>
#include <string_view>

#include "core/controls.h"
#include "platform/conversion.h"
#include "replay/records.h"

namespace tovelmark::replay {

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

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

void AppendRight(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text);
}

void AppendNumber(std::string& out, std::int32_t value, std::size_t width) {
    DecimalBuffer buffer;
    AppendRight(out, FormatDecimal(value, buffer), width);
}

// An evaluation always strikes out the spin of its coup, so a coup whose sleeper flags are all
// still set evaluated no window.
bool WindowEvaluated(const TableState& s) {
    return std::any_of(s.SleeperFlags.begin(), s.SleeperFlags.end(), [](std::int32_t f) { return f != 1; });
}

}  // namespace

TableWriter::TableWriter(std::ostream& out) : out_(out) {
    for (const Column& c : kColumns) AppendRight(buffer_, c.title, c.width);
    buffer_.append(kBetTitle);
    buffer_.push_back('\n');
}

TableWriter::~TableWriter() { Flush(); }

void TableWriter::Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void TableWriter::Record(const Step& step, const TableApp& app) {
    if (step.error) {
        buffer_.append("Zeile ");
        DecimalBuffer line;
        buffer_.append(FormatDecimal(step.line, line));
        buffer_.append(": ");
        buffer_.append(*step.error);
        buffer_.push_back('\n');
    }
    if (step.coup) {
        ++coups_;
        const TableState& s = app.state();
        const Window& w = app.window();
        AppendNumber(buffer_, s.CoupCount, kColumns[0].width);
        AppendNumber(buffer_, s.Permanence[0], kColumns[1].width);
        AppendRight(buffer_, w.Text(controls::kGameCounterLabel), kColumns[2].width);
        if (WindowEvaluated(s)) {
            AppendNumber(buffer_, s.SleeperCount, kColumns[3].width);
        } else {
            AppendRight(buffer_, "-", kColumns[3].width);
        }
        AppendNumber(buffer_, s.CoupStake, kColumns[4].width);
        AppendNumber(buffer_, s.CoupWin, kColumns[5].width);
        AppendNumber(buffer_, s.Balance, kColumns[6].width);
        AppendNumber(buffer_, s.EndBalance, kColumns[7].width);
        buffer_.append("  ");
        bool any = false;
        for (int n = 0; n < kNumbers; ++n) {
            if (!s.BetBoard[static_cast<std::size_t>(n)]) continue;
            if (any) buffer_.push_back(' ');
            DecimalBuffer number;
            buffer_.append(FormatDecimal(n, number));
            any = true;
        }
        if (!any) buffer_.push_back('-');
        buffer_.push_back('\n');
    }
    if (buffer_.size() >= kFlushSize) Flush();
}

void TableWriter::Finish(const TableApp& app) {
    const TableState& s = app.state();
    buffer_.append("\nCoups: ");
    buffer_.append(std::to_string(coups_));
    buffer_.append("  mit Einsatz: ");
    AppendNumber(buffer_, s.StakedCoupCount, 0);
    buffer_.append("  Gewinne: ");
    AppendNumber(buffer_, s.WinCount, 0);
    buffer_.append("\nSaldo: ");
    AppendNumber(buffer_, s.Balance, 0);
    buffer_.append("  min: ");
    AppendNumber(buffer_, s.BalanceMin, 0);
    buffer_.append("  max: ");
    AppendNumber(buffer_, s.BalanceMax, 0);
    buffer_.push_back('\n');
    Flush();
}

}  // namespace tovelmark::replay
