/*
 * Puts the table back to defined starting points, from the whole run down to the game counter
 * alone. StartUp and ResetAll begin a run and end in ConfirmGame, TestReset begins a new game but
 * keeps the coup count and Balance, and the other three adjust a game in progress. State and
 * labels are written side by side, since a label does not follow its field by itself.
 */
#include "cycle/resets.h"

#include "betting/placement.h"
#include "core/controls.h"
#include "permanence/column_display.h"
#include "permanence/permanence.h"
#include "sleepers/expected_sleepers.h"

namespace tovelmark {

namespace {

constexpr std::int32_t kResetGameCounter = 10;

// Calling an empty std::function would throw, so a table without a date source gets an empty
// label.
void ShowDate(Table& t) { t.window.SetText(controls::kDateLabel, t.date_text ? t.date_text() : std::string()); }

void EmptyEntryWithFocus(Table& t) {
    t.window.SetText(controls::kEntry, "");
    t.window.SetFocus(controls::kEntry);
}

// DetermineWin restarts the game above kGameBalanceLimit; the 1000 set here lies 70 units below
// that limit.
void RestartEndBalance(Table& t) {
    t.state.EndBalance = kStartUnits;
    t.window.SetNumber(controls::kEndBalanceLabel, t.state.EndBalance);
}

void SetGameCounter(Table& t, std::int32_t value) {
    t.state.GameCounter = value;
    t.window.SetNumber(controls::kGameCounterLabel, value);
}

}  // namespace

void StartUp(Table& t) {
    TableState& s = t.state;
    // Zero is a number of the wheel, so 37 stands for "no spin" here and in the permanence.
    s.EnteredNumber = kEmptySlot;
    s.Permanence.fill(kEmptySlot);
    s.BalanceMax = kStartUnits;
    s.BalanceMin = kStartUnits;
    ShowEmptyColumn(t);
    ClearBoard(t);
    s.StartBalance = kStartUnits;
    s.Balance = kStartUnits;
    s.EndBalance = kStartUnits;
    t.window.SetNumber(controls::kStartBalanceLabel, s.StartBalance);
    t.window.SetText(controls::kStakeLabel, "0");
    s.CoupCount = 0;
    t.window.SetNumber(controls::kCoupCountLabel, s.CoupCount);
    t.window.SetNumber(controls::kBalanceLabel, s.StartBalance);
    t.window.SetText(controls::kWinLabel, "0");
    ShowDate(t);
    EmptyEntryWithFocus(t);
    // With every flag at 1, PlaceSleeperBets would mark all 37 numbers and PlaceFavouriteBets
    // none.
    s.SleeperFlags.fill(1);
    ConfirmGame(t);
}

void ResetAll(Table& t) {
    TableState& s = t.state;
    s.CoupCount = 0;
    t.window.SetNumber(controls::kCoupCountLabel, s.CoupCount);
    s.GamePermanence.fill(kEmptySlot);
    s.SleeperFlags.fill(1);
    SetGameCounter(t, 0);
    RestartEndBalance(t);
    ClearBoard(t);
    t.window.SetText(controls::kStakeLabel, "0");
    s.EnteredNumber = kEmptySlot;
    s.Permanence.fill(kEmptySlot);
    s.BalanceMax = kStartUnits;
    s.BalanceMin = kStartUnits;
    ShowEmptyColumn(t);
    s.CoupStake = 0;
    s.StartBalance = kStartUnits;
    s.Balance = kStartUnits;
    t.window.SetNumber(controls::kStartBalanceLabel, s.StartBalance);
    t.window.SetNumber(controls::kBalanceLabel, s.StartBalance);
    t.window.SetText(controls::kWinLabel, "0");
    ShowDate(t);
    EmptyEntryWithFocus(t);
    t.window.SetNumber(controls::kBalanceMinLabel, kStartUnits);
    t.window.SetNumber(controls::kBalanceMaxLabel, kStartUnits);
    ConfirmGame(t);
}

void TestReset(Table& t) {
    TableState& s = t.state;
    s.GamePermanence.fill(kEmptySlot);
    s.SleeperFlags.fill(1);
    SetGameCounter(t, 0);
    RestartEndBalance(t);
    // A mark left standing would be settled as a bet by the next coup.
    ClearBoard(t);
    s.CoupStake = 0;
    t.window.SetText(controls::kStakeLabel, "0");
    t.window.SetFocus(controls::kEntry);
}

void ResetGame(Table& t) {
    DropNewestGameSpin(t);
    // The next coup raises this 10 to 11 before it compares the counter with GameEnd.
    SetGameCounter(t, kResetGameCounter);
    RestartEndBalance(t);
    t.window.SetFocus(controls::kEntry);
}

void Reread(Table& t) {
    DropNewestGameSpin(t);
    t.window.SetFocus(controls::kEntry);
}

void SetCounter(Table& t) {
    TableState& s = t.state;
    if (s.GameCounter == 11) {
        s.GameCounter = 10;
    } else if (s.GameCounter >= 12 && s.GameCounter <= 14) {
        s.GameCounter = 11;
    }
    t.window.SetNumber(controls::kGameCounterLabel, s.GameCounter);
    RestartEndBalance(t);
}

}  // namespace tovelmark
