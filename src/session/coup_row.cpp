#include "session/coup_row.h"

#include <algorithm>

#include "core/controls.h"

namespace tovelmark::session {

bool WindowEvaluated(const TableState& s) {
    return std::any_of(s.SleeperFlags.begin(), s.SleeperFlags.end(), [](std::int32_t f) { return f != 1; });
}

CoupRow ReadCoupRow(const TableApp& app) {
    const TableState& s = app.state();
    CoupRow row;
    row.coup = s.CoupCount;
    row.number = s.Permanence[0];
    row.game = app.window().Text(controls::kGameCounterLabel);
    if (WindowEvaluated(s)) row.sleepers = s.SleeperCount;
    row.stake = s.CoupStake;
    row.win = s.CoupWin;
    row.balance = s.Balance;
    row.end_balance = s.EndBalance;
    for (int n = 0; n < kNumbers; ++n) {
        if (s.BetBoard[static_cast<std::size_t>(n)]) row.bet |= std::uint64_t{1} << n;
    }
    return row;
}

}  // namespace tovelmark::session
