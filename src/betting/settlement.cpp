#include "betting/settlement.h"

#include <numeric>

#include "betting/placement.h"
#include "core/controls.h"

namespace tovelmark {

namespace {

// Sums of at most 37 entries of 0, 1 or 36 cannot overflow; wider sums are never formed.
std::int32_t Sum(const NumberArray& a) { return std::accumulate(a.begin(), a.end(), std::int32_t{0}); }

}  // namespace

void DetermineWin(Table& t) {
    TableState& s = t.state;
    s.WinByNumber.fill(0);
    s.CoupWin = 0;  // the sum of WinByNumber, which holds at most the one win written here
    bool won = false;
    if (IsNumber(s.GameNumber)) {
        // Whether the hit number was marked is a random spin's question: answered by selects,
        // not branches. Its mark goes in either case (an unmarked one has nothing to lose).
        const auto hit = static_cast<std::size_t>(s.GameNumber);
        won = s.BetBoard[hit];
        s.WinByNumber[hit] = won ? kWinUnits : 0;
        s.CoupWin = won ? kWinUnits : 0;
        SetMark(t, s.GameNumber, false);
    }
    t.window.SetNumber(controls::kWinLabel, s.CoupWin);
    s.GameCounter = won ? s.GameStart : s.GameCounter;
    s.EndBalance = won ? kStartUnits : s.EndBalance;
    s.BetRunCount = won ? 0 : s.BetRunCount;
    t.window.SetNumber(controls::kEndBalanceLabel, s.EndBalance);
    t.window.SetNumber(controls::kGameCounterLabel, s.GameCounter);
    if (s.EndBalance > kGameBalanceLimit) s.GameCounter = s.GameStart;
}

void DetermineStake(Table& t) {
    TableState& s = t.state;
    // One unit on every marked number; a clear board gives no flag and no stake. Written for
    // every number, without a branch on the random board.
    for (std::size_t n = 0; n < s.StakeFlags.size(); ++n) s.StakeFlags[n] = s.BetBoard[n] ? 1 : 0;
    s.CoupStake = Sum(s.StakeFlags);
    t.window.SetNumber(controls::kStakeLabel, s.CoupStake);
    t.window.SetNumber(controls::kBalanceLabel, s.Balance);
}

}  // namespace tovelmark
