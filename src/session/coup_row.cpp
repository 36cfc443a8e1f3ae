#include "session/coup_row.h"

#include "core/controls.h"

namespace tovelmark::session {

bool WindowEvaluated(const TableState& s) {
    // All 37 flags without an early exit: one pass the compiler does in a few vector steps.
    std::uint32_t differs = 0;
    for (const std::int32_t f : s.SleeperFlags) differs |= static_cast<std::uint32_t>(f ^ 1);
    return differs != 0;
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
