#include "betting/settlement.h"

#include <numeric>

#include "betting/placement.h"
#include "core/controls.h"

namespace tovelmark {

namespace {

constexpr std::int32_t kGameBalanceLimit = 1070;

// Sums of at most 37 entries of 0, 1 or 36 cannot overflow; wider sums are never formed.
std::int32_t Sum(const NumberArray& a) { return std::accumulate(a.begin(), a.end(), std::int32_t{0}); }

}  // namespace

void DetermineWin(Table& t) {
    TableState& s = t.state;
    s.WinByNumber.fill(0);
    s.CoupWin = 0;  // the sum of WinByNumber, which holds at most the one win written here
    if (IsNumber(s.GameNumber)) {
        const auto hit = static_cast<std::size_t>(s.GameNumber);
        if (s.BetBoard[hit]) {
            s.WinByNumber[hit] = kWinUnits;
            s.CoupWin = kWinUnits;
            SetMark(t, s.GameNumber, false);
        }
    }
    t.window.SetNumber(controls::kWinLabel, s.CoupWin);
    if (s.CoupWin == kWinUnits) {
        s.GameCounter = s.GameStart;
        s.EndBalance = kStartUnits;
        s.BetRunCount = 0;
    }
    t.window.SetNumber(controls::kEndBalanceLabel, s.EndBalance);
    t.window.SetNumber(controls::kGameCounterLabel, s.GameCounter);
    if (s.EndBalance > kGameBalanceLimit) s.GameCounter = s.GameStart;
}

void DetermineStake(Table& t) {
    TableState& s = t.state;
    if (AnyMark(s)) {
        for (std::size_t n = 0; n < s.StakeFlags.size(); ++n) s.StakeFlags[n] = s.BetBoard[n] ? 1 : 0;
        s.CoupStake = Sum(s.StakeFlags);
    } else {
        s.StakeFlags.fill(0);
        s.CoupStake = 0;
    }
    t.window.SetNumber(controls::kStakeLabel, s.CoupStake);
    t.window.SetNumber(controls::kBalanceLabel, s.Balance);
}

}  // namespace tovelmark
