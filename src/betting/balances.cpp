/*
 * Books a coup's win minus its stake into two separate running balances and tracks the extremes of
 * the first, showing each value in the window; UpdateMinMax sees a coup only after ComputeBalance
 * has booked it.
 */
#include "betting/balances.h"

#include "core/controls.h"
#include "platform/int32.h"

namespace tovelmark {

namespace {

// A balance of 100, a win of 36 and a stake of 12 give 124.
std::int32_t Settle(const TableState& s, std::int32_t balance) {
    return WrapSub(WrapAdd(balance, s.CoupWin), s.CoupStake);
}

}  // namespace

void ComputeBalance(Table& t) {
    t.state.Balance = Settle(t.state, t.state.Balance);
    t.window.SetNumber(controls::kBalanceLabel, t.state.Balance);
}

void ComputeEndBalance(Table& t) {
    t.state.EndBalance = Settle(t.state, t.state.EndBalance);
    t.window.SetNumber(controls::kEndBalanceLabel, t.state.EndBalance);
}

void UpdateMinMax(Table& t) {
    TableState& s = t.state;
    if (s.Balance < s.BalanceMin) s.BalanceMin = s.Balance;
    t.window.SetNumber(controls::kBalanceMinLabel, s.BalanceMin);
    if (s.Balance > s.BalanceMax) s.BalanceMax = s.Balance;
    t.window.SetNumber(controls::kBalanceMaxLabel, s.BalanceMax);
}

}  // namespace tovelmark
