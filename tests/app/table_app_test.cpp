#include "app/table_app.h"

#include <gtest/gtest.h>

#include "betting/balances.h"
#include "betting/placement.h"
#include "cycle/coup_cycle.h"
#include "sleepers/expected_sleepers.h"
#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using testing::Staked;

class TableAppBoundaryTest : public testing::TableAppTest {};

TEST_F(TableAppBoundaryTest, AnErrorDeepInsideAnOperationLeavesWhatRanBefore) {
    // RunCoup clicked on its own with a bad entry: the stop value, the counters and their labels
    // are done when ReadEnteredNumber fails; nothing after it runs.
    app_.SetText(controls::kEntry, "7y");
    EXPECT_TRUE(app_.Click(Button(3)));
    EXPECT_EQ(reports_, std::vector<std::string>{"'7y' ist kein gültiger Integerwert."});
    EXPECT_EQ(s().CoupCount, 1);
    EXPECT_EQ(s().GameCounter, 1);
    EXPECT_EQ(text(controls::kCoupCountLabel), "1");
    EXPECT_EQ(s().EnteredNumber, kEmptySlot);
    EXPECT_EQ(s().Permanence[0], kEmptySlot);
    EXPECT_EQ(text(controls::kEntry), "7y");
    EXPECT_EQ(text(controls::kStakedCoupsLabel), "Label81");
}

TEST_F(TableAppBoundaryTest, HiddenCommandsCanRecordNumbersOffTheWheelSafely) {
    for (const char* number : {"-3", "37", "2147483647"}) {
        app_.SetText(controls::kEntry, number);
        app_.Click(Button(3));
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(s().Permanence[0], 2147483647);
    EXPECT_EQ(s().Permanence[1], kEmptySlot);  // 37 is the empty slot and shows as such
    EXPECT_EQ(s().Permanence[2], -3);
    EXPECT_EQ(text(controls::ColumnCell(0)), "2147483647");
    EXPECT_EQ(text(controls::ColumnCell(1)), "--");
    EXPECT_EQ(text(controls::ColumnCell(2)), "-3");
    EXPECT_EQ(s().CoupCount, 3);
    // Every evaluation button runs with those values in the window.
    for (int button = 26; button <= 52; ++button) app_.Click(Button(button));
    for (int button = 60; button <= 70; ++button) app_.Click(Button(button));
    // Only the zeros of the game permanence as loaded (no reset yet) strike out a number: 0.
    EXPECT_EQ(s().SleeperCount, 36);
    EXPECT_EQ(s().SleeperFlags[0], 0);
}

TEST_F(TableAppBoundaryTest, ClicksMoveTheFocusOnlyToVisibleControls) {
    app_.Click(Button(54));  // hidden: the focus stays in the entry
    EXPECT_EQ(w().focus(), controls::kEntry);
    EXPECT_EQ(s().BetRunCount, 1);
    app_.Click(Button(2));
    EXPECT_EQ(w().focus(), Button(2));
    EXPECT_TRUE(w().stay_on_top());
    EXPECT_FALSE(app_.Click(Button(22)));
    EXPECT_FALSE(app_.Focus(Button(3)));
    EXPECT_FALSE(app_.Focus(Label(56)));
    EXPECT_EQ(w().focus(), Button(2));
}

TEST_F(TableAppBoundaryTest, SwitchesReturnTheFocusToTheEntryWhenToggled) {
    for (int box = 1; box <= 5; ++box) {
        app_.Focus(Button(1));
        EXPECT_TRUE(app_.SetChecked(CheckBox(box), !w().Checked(CheckBox(box))));
        EXPECT_EQ(w().focus(), controls::kEntry) << box;
    }
    app_.Focus(Button(1));
    EXPECT_TRUE(app_.SetChecked(CheckBox(1), w().Checked(CheckBox(1))));  // no change: no click
    EXPECT_EQ(w().focus(), Button(1));
    EXPECT_FALSE(app_.SetChecked(Button(1), true));
    EXPECT_FALSE(app_.SetChecked(CheckBox(7), true));
}

TEST_F(TableAppBoundaryTest, OnlyEnterInTheEntryIsHandled) {
    EXPECT_FALSE(app_.KeyPress(controls::kEntry, U'5'));
    EXPECT_FALSE(app_.KeyPress(controls::kStopValue, kEnterKey));
    EXPECT_FALSE(app_.SetText(Label(56), "x"));
    EXPECT_EQ(s().CoupCount, 0);
}

TEST(ThirtyTwoBitEdges, CountersBalancesAndLimitsWrapWithoutUndefinedBehaviour) {
    constexpr std::int32_t kMax = 2147483647;
    constexpr std::int32_t kMin = -kMax - 1;
    Table t = testing::LoadedTable();
    ConfirmGame(t);
    TableState& s = t.state;
    s.CoupCount = kMax;
    s.GameCounter = kMax;
    s.GameEnd = kMax;  // the advanced counter wraps to kMin, which is not above kMax
    s.GameStart = kMin;
    s.WinCount = kMax;
    s.BetRunCount = kMax;
    s.Balance = kMin;
    s.BalanceMin = kMin;
    s.BalanceMax = kMax;
    s.EndBalance = kMin;
    t.window.SetText(controls::kStopValue, "-2147483648");
    t.window.SetText(controls::kEntry, "5");
    SetMark(t, 5, true);  // a staked hit with the balance at the bottom
    s.CoupStake = 1;
    RunCoup(t);
    EXPECT_EQ(s.CoupCount, kMin);
    EXPECT_EQ(t.window.Text(controls::kCoupCountLabel), "-2147483648");
    EXPECT_EQ(s.Balance, kMin + 35);
    EXPECT_EQ(s.BalanceMin, kMin);
    EXPECT_EQ(s.EndBalance, 1035);
    EXPECT_EQ(s.WinCount, kMin);
    EXPECT_EQ(s.BetRunCount, 0);
    // The hit set the counter to GameStart = kMin, which selects no window; the stop rule
    // (balance above kMin) then restarts it.
    EXPECT_EQ(s.GameCounter, 0);

    // A coup that ends with a stake on the board, the statistics at the top.
    s.StakedCoupCount = kMax;
    s.GameCounter = 1;
    s.GamePermanence[0] = 17;
    s.Balance = kMax;
    s.CoupStake = 0;
    t.window.SetText(controls::kEntry, "5");
    t.window.SetText(controls::kStopValue, "2147483647");
    RunCoup(t);
    EXPECT_EQ(Staked(s), (std::vector<int>{5, 17}));
    EXPECT_EQ(s.StakedCoupCount, kMin);
    EXPECT_EQ(s.BalanceMax, kMax);

    s.Balance = kMin;
    s.CoupWin = 0;
    s.CoupStake = 37;
    ComputeBalance(t);
    EXPECT_EQ(s.Balance, kMax - 36);
}

}  // namespace
}  // namespace tovelmark
