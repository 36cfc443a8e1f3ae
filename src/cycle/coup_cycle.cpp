/*
 * Takes one spin from the entry field through a complete coup. ValidateEntry lets only numbers of
 * the wheel through to RunCoup, whose steps hand data on through the table state and the labels.
 * The bet that stood before the spin is settled first, and the stake for the coming spin is
 * counted afterwards. ClearEntry has to follow both reads of the entry.
 */
#include "cycle/coup_cycle.h"

#include "betting/balances.h"
#include "betting/settlement.h"
#include "core/controls.h"
#include "permanence/column_display.h"
#include "permanence/permanence.h"
#include "platform/conversion.h"
#include "platform/int32.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark {

namespace {

std::int32_t ReadEntry(const Table& t) { return StrToInt(t.window.Text(controls::kEntry)); }

}  // namespace

void ValidateEntry(Table& t) {
    t.state.KeyedNumber = ReadEntry(t);
    if (IsNumber(t.state.KeyedNumber)) {
        RunCoup(t);
    } else {
        t.window.SetText(controls::kEntry, "");
        t.window.SetFocus(controls::kEntry);
    }
}

void RunCoup(Table& t) {
    TableState& s = t.state;
    s.StopTarget = StrToInt(t.window.Text(controls::kStopValue));
    s.CoupCount = WrapAdd(s.CoupCount, 1);
    s.GameCounter = WrapAdd(s.GameCounter, 1);
    // With GameStart 1 and GameEnd 10, a counter of 10 rises to 11 and goes back to 1.
    if (s.GameCounter > s.GameEnd) s.GameCounter = s.GameStart;
    t.window.SetNumber(controls::kSleeperCountLabel, s.SleeperCount);
    t.window.SetNumber(controls::kCoupCountLabel, s.CoupCount);
    t.window.SetNumber(controls::kGameCounterLabel, s.GameCounter);

    // The twelve steps of a coup, in the order they run.
    ReadEnteredNumber(t);
    ReadGameNumber(t);
    // Needs GameNumber from the step before and the board as it stood before this spin.
    DetermineWin(t);
    ComputeBalance(t);
    ComputeEndBalance(t);
    FindSleepers(t);
    ShiftPermanence(t);
    ShiftGamePermanence(t);
    ShowPermanence(t);
    DetermineStake(t);
    ClearEntry(t);
    UpdateMinMax(t);

    // Both statistics read the label texts that DetermineStake and DetermineWin have just written;
    // "36" is kWinUnits as text.
    if (!t.window.TextIs(controls::kStakeLabel, "0")) s.StakedCoupCount = WrapAdd(s.StakedCoupCount, 1);
    if (t.window.TextIs(controls::kWinLabel, "36")) s.WinCount = WrapAdd(s.WinCount, 1);
    t.window.SetNumber(controls::kStakedCoupsLabel, s.StakedCoupCount);
    t.window.SetNumber(controls::kWinsLabel, s.WinCount);
    if (t.window.Checked(controls::kStopSwitch)) CheckStop(t);
}

void ReadEnteredNumber(Table& t) { t.state.EnteredNumber = ReadEntry(t); }

void ReadGameNumber(Table& t) { t.state.GameNumber = ReadEntry(t); }

void ClearEntry(Table& t) { t.window.SetText(controls::kEntry, ""); }

void CheckStop(Table& t) {
    // A Balance equal to the target does not restart the counter.
    if (t.state.Balance > t.state.StopTarget) RestartCounter(t);
}

void RestartCounter(Table& t) {
    t.state.GameCounter = 0;
    t.window.SetFocus(controls::kEntry);
}

void StayOnTop(Table& t) { t.window.SetStayOnTop(); }

}  // namespace tovelmark
