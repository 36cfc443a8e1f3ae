#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "betting/placement.h"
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
    std::memset(p, ' ', kFieldBytes);
    if (static_cast<std::uint32_t>(value) < 100 && width >= 2) {
        // A spin or a small count: both places are written, the tens a blank below 10, so that
        // random spins cost no branch on their number of digits.
        const auto v = static_cast<std::uint32_t>(value);
        p[width - 1] = static_cast<char>('0' + v % 10);
        p[width - 2] = v >= 10 ? static_cast<char>('0' + v / 10) : ' ';
        return p + width;
    }
    DecimalBuffer buffer{};
    const std::string_view text = FormatDecimal(value, buffer);
    if (text.size() < width) p += width - text.size();
    std::memcpy(p, buffer.data(), buffer.size());
    return p + text.size();
}

// A bet number as it follows the one before it in the Satz column: a blank, then its digits.
struct BetText {
    std::array<char, 4> bytes{};  // the text, padded to a store of fixed size
    std::size_t size = 0;
};

constexpr std::array<BetText, kNumbers> kBetTexts = [] {
    std::array<BetText, kNumbers> texts{};
    for (std::size_t n = 0; n < texts.size(); ++n) {
        const auto& digits = kShortDecimals[n];
        texts[n] = BetText{{' ', digits[0], digits[1], ' '}, n < 10 ? 2u : 3u};
    }
    return texts;
}();
static_assert(kBetTexts[7].bytes[1] == '7' && kBetTexts[7].size == 2);
static_assert(kBetTexts[36].bytes[1] == '3' && kBetTexts[36].bytes[2] == '6' && kBetTexts[36].size == 3);

// The longest row: the fixed columns, a label text of up to 11 characters, and all 37 numbers,
// plus the bytes PutNumber or a bet number may write past the last of them.
constexpr std::size_t kMaxRow = 128 + 3 * 37 + kFieldBytes;
// The widest row a terminal is given: longer rows of bets go on in lines of their own.
constexpr std::size_t kWidestRow = 100;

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
        const Window& w = app.window();
        p = PutNumber(p, st.CoupCount, kColumns[0].width);
        p = PutNumber(p, st.Permanence[0], kColumns[1].width);
        // The label shows its number's decimal text whenever the window wrote it as a number.
        const Control& game = w.Get(controls::kGameCounterLabel);
        p = game.number ? PutNumber(p, *game.number, kColumns[2].width) : PutRight(p, game.text(), kColumns[2].width);
        p = session::WindowEvaluated(st) ? PutNumber(p, st.SleeperCount, kColumns[3].width)
                                         : PutRight(p, "-", kColumns[3].width);
        p = PutNumber(p, st.CoupStake, kColumns[4].width);
        p = PutNumber(p, st.CoupWin, kColumns[5].width);
        p = PutNumber(p, st.Balance, kColumns[6].width);
        p = PutNumber(p, st.EndBalance, kColumns[7].width);
        *p++ = ' ';
        char* const bets = p;
        if (AnyMark(st)) {
            // Every number is written and only a staked one kept: no branch on the random board.
            for (std::size_t n = 0; n < kBetTexts.size(); ++n) {
                std::memcpy(p, kBetTexts[n].bytes.data(), kBetTexts[n].bytes.size());
                p += kBetTexts[n].size * static_cast<std::size_t>(st.BetBoard[n]);
            }
        }
        if (p == bets) {
            p[0] = ' ';
            p[1] = '-';
            p += 2;
        }
        const auto row_end = static_cast<std::size_t>(p - buffer_.data());
        if (row_end - start > kWidestRow) {
            // Many numbers bet: the Satz column goes on in lines of its own, under itself.
            const auto indent = static_cast<std::size_t>(bets - (buffer_.data() + start));
            const std::string numbers(bets, p);
            buffer_.resize(start + indent);
            std::size_t width = indent;
            for (std::size_t at = 0; at < numbers.size();) {
                std::size_t end = numbers.find(' ', at + 1);
                if (end == std::string::npos) end = numbers.size();
                if (width + (end - at) > kWidestRow) {
                    buffer_.push_back('\n');
                    buffer_.append(indent, ' ');
                    width = indent;
                }
                buffer_.append(numbers, at, end - at);
                width += end - at;
                at = end;
            }
            buffer_.push_back('\n');
        } else {
            *p++ = '\n';
            buffer_.resize(static_cast<std::size_t>(p - buffer_.data()));
        }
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
