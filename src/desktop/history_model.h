#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/coup_row.h"

namespace tovelmark::desktop {

// "Verlauf": every coup of the run, newest first (table row 0 is the last coup), in the columns of
// the CSV export: Coup, Zahl, Spiel, Restanten, Einsatz, Gewinn, Saldo, Endsaldo, Satz ("-" where
// no window was evaluated or nothing is staked; Satz lists the staked numbers separated by
// blanks). Winning coups (Gewinn > 0) have a green background.
//
// The rows are kept compactly (40 bytes a coup; a game label that is no plain number is kept once), so a run of a
// million coups costs about 40 MB. Append inserts one row at the top and TruncateTo removes rows at the top; neither
// resets the model.
class HistoryModel : public QAbstractTableModel {
public:
    enum Column { kCoup, kNumber, kGame, kSleepers, kStake, kWin, kBalance, kEndBalance, kBet, kColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(const std::vector<session::CoupRow>& rows);
    void Append(const session::CoupRow& row);
    // Keeps the first `coups` coups; more than there are changes nothing.
    void TruncateTo(std::size_t coups);

    // Coups in order of play: index 0 is the first coup of the run.
    std::size_t size() const { return rows_.size(); }
    session::CoupRow Coup(std::size_t index) const;
    std::int32_t Balance(std::size_t index) const { return rows_[index].balance; }
    bool Hit(std::size_t index) const { return rows_[index].win > 0; }

    // The text of one cell of the export's columns.
    static QString CellText(const session::CoupRow& row, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Stored {
        std::int32_t coup;
        std::int32_t number;
        std::int32_t sleepers;
        std::int32_t stake;
        std::int32_t win;
        std::int32_t balance;
        std::int32_t end_balance;
        std::int32_t game;  // the game counter, or with kGameText its text's index in games_
        std::uint64_t bet;  // bits 0 to 36: the bet; and the flags below
    };
    static constexpr std::uint64_t kHasSleepers = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kGameText = std::uint64_t{1} << 62;  // the game label held no plain number

    Stored Pack(const session::CoupRow& row);
    std::string GameText(const Stored& s) const;

    std::vector<Stored> rows_;
    std::vector<std::string> games_;
    std::unordered_map<std::string, std::uint32_t> game_index_;
};

}  // namespace tovelmark::desktop
