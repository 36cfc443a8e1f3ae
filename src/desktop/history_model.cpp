/*
 * Serves the played coups to a table view from a vector kept in order of play, while the view
 * counts its rows from the newest. A new coup is therefore pushed at the vector's end but
 * announced as row 0. Coups are packed into small records on the way in and unpacked when a cell's
 * text is asked for; labels that are not plain numbers go into a side list which the records
 * index.
 */
#include "desktop/history_model.h"

#include <QBrush>
#include <QColor>

#include <array>
#include <optional>

#include "core/table_state.h"
#include "platform/conversion.h"

namespace tovelmark::desktop {

namespace {

// Must stay in the order of the Column enum, since headerData picks a title by section number. A
// column added without a title here would leave a null pointer.
constexpr std::array<const char*, HistoryModel::kColumnCount> kTitles = {
    "Coup", "Zahl", "Spiel", "Restanten", "Einsatz", "Gewinn", "Saldo", "Endsaldo", "Satz"};
const QColor kWinBackground{0xc8, 0xf0, 0xc8};

QString BetText(std::uint64_t bet) {
    QString text;
    for (int n = 0; n < kNumbers; ++n) {
        if (!(bet >> n & 1)) continue;
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QString::number(n);
    }
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The value of a label text that is exactly the window's decimal form of a number.
std::optional<std::int32_t> PlainNumber(const std::string& text) {
    // Eleven characters hold the longest value, -2147483648. Formatting the result again and
    // comparing keeps the exact spelling: "7" becomes a number, while "007" differs from "7" and
    // stays a text.
    if (text.empty() || text.size() > 11) return std::nullopt;
    try {
        const std::int32_t value = StrToInt(text);
        DecimalBuffer buffer;
        if (FormatDecimal(value, buffer) == text) return value;
    } catch (const ConversionError&) {
    }
    return std::nullopt;
}

}  // namespace

HistoryModel::Stored HistoryModel::Pack(const session::CoupRow& row) {
    std::uint64_t flags = row.sleepers ? kHasSleepers : 0;
    std::int32_t game = 0;
    if (const auto number = PlainNumber(row.game)) {
        game = *number;
    } else {
        // A new label gets the current length of games_ as its index, which is where push_back
        // then puts it; a known label keeps the index it has.
        auto [it, added] = game_index_.try_emplace(row.game, static_cast<std::uint32_t>(games_.size()));
        if (added) games_.push_back(row.game);
        game = static_cast<std::int32_t>(it->second);
        flags |= kGameText;
    }
    // Missing sleepers are stored as 0, so only the flag in the bet's word tells them from a real
    // 0. Coup masks both flags out again.
    return {row.coup,        row.number, row.sleepers.value_or(0), row.stake, row.win, row.balance,
            row.end_balance, game,       row.bet | flags};
}

std::string HistoryModel::GameText(const Stored& s) const {
    return s.bet & kGameText ? games_[static_cast<std::size_t>(s.game)] : IntToStr(s.game);
}

session::CoupRow HistoryModel::Coup(std::size_t index) const {
    const Stored& s = rows_[index];
    session::CoupRow row;
    row.coup = s.coup;
    row.number = s.number;
    row.game = GameText(s);
    if (s.bet & kHasSleepers) row.sleepers = s.sleepers;
    row.stake = s.stake;
    row.win = s.win;
    row.balance = s.balance;
    row.end_balance = s.end_balance;
    row.bet = s.bet & ~(kHasSleepers | kGameText);
    return row;
}

void HistoryModel::SetRows(const std::vector<session::CoupRow>& rows) {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    // Both are cleared together, because game_index_ holds positions in games_.
    games_.clear();
    game_index_.clear();
    rows_.reserve(rows.size());
    for (const session::CoupRow& row : rows) rows_.push_back(Pack(row));
    endResetModel();
}

void HistoryModel::Append(const session::CoupRow& row) {
    beginInsertRows({}, 0, 0);
    rows_.push_back(Pack(row));
    endInsertRows();
}

void HistoryModel::TruncateTo(std::size_t coups) {
    if (coups >= rows_.size()) return;
    // With 10 coups cut to 7, table rows 0 to 2 go, the last three of rows_. An equal count has
    // returned above, as the range would end at -1. Labels stay in games_, so the indexes in the
    // remaining records still hold.
    beginRemoveRows({}, 0, static_cast<int>(rows_.size() - coups) - 1);
    rows_.resize(coups);
    endRemoveRows();
}

QString HistoryModel::CellText(const session::CoupRow& row, int column) {
    switch (column) {
        case kCoup: return QString::number(row.coup);
        case kNumber: return QString::number(row.number);
        case kGame: return QString::fromStdString(row.game);
        case kSleepers: return row.sleepers ? QString::number(*row.sleepers) : QStringLiteral("-");
        case kStake: return QString::number(row.stake);
        case kWin: return QString::number(row.win);
        case kBalance: return QString::number(row.balance);
        case kEndBalance: return QString::number(row.end_balance);
        case kBet: return BetText(row.bet);
        default: return {};
    }
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Turns a table row into the order of play: with 10 coups, row 0 is index 9 and row 9 is index
    // 0.
    const std::size_t coup = rows_.size() - 1 - static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole: return CellText(Coup(coup), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(index.column() == kBet ? Qt::AlignLeft | Qt::AlignVCenter
                                                              : Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole: return Hit(coup) ? QVariant(QBrush(kWinBackground)) : QVariant();
        default: return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
    return QString::fromLatin1(kTitles[static_cast<std::size_t>(section)]);
}

}  // namespace tovelmark::desktop
