/*
 * Checks what start-up and each reset clear, and just as much what they leave alone. Most tests
 * enter spins through the app until there is a bet, a history and a balance to lose, click a reset
 * button and then compare state fields, labels and focus. Several enter one more spin afterwards,
 * because a bet or counter that wrongly survived shows up only when the next coup is settled. The
 * counter mapping is tested directly on a table, without the app.
 */
#include "cycle/resets.h"

#include <gtest/gtest.h>

#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using testing::ColumnTexts;
using testing::Staked;
using testing::VisibleCells;

// One text for each of the 13 cells of the column, so a number left in a single cell fails the
// comparison.
const std::vector<std::string> kEmptyColumn(13, "--");

class ResetTest : public testing::TableAppTest {
protected:
    // Text and colour are checked separately, since a cell can be emptied and still keep the font
    // colour of an earlier number.
    void ExpectColumnEmptyInBlack() {
        EXPECT_EQ(ColumnTexts(w()), kEmptyColumn);
        for (int k = 0; k < controls::kColumnCells; ++k) EXPECT_EQ(w().FontColour(controls::ColumnCell(k)), kBlack);
    }
};

TEST_F(ResetTest, StartUpGivesStartValuesAndLeavesTheGameFieldsAsLoaded) {
    NumberArray all_empty;
    all_empty.fill(kEmptySlot);
    NumberArray all_one;
    all_one.fill(1);
    EXPECT_EQ(s().Permanence, all_empty);
    EXPECT_EQ(s().GamePermanence, NumberArray{});  // 0 until the first reset
    EXPECT_EQ(s().SleeperFlags, all_one);
    EXPECT_EQ(s().EnteredNumber, kEmptySlot);
    EXPECT_EQ(s().GameCounter, 0);
    for (std::int32_t v : {s().Balance, s().StartBalance, s().EndBalance, s().BalanceMin, s().BalanceMax}) {
        EXPECT_EQ(v, 1000);
    }
    EXPECT_EQ(s().GameStart, 2);
    EXPECT_EQ(s().GameEnd, 37);
    // The index is the window length minus 1: entry 0 belongs to window 1, where one number has
    // been seen and 36 are left, and entry 36 to window 37.
    EXPECT_EQ(s().ExpectedSleepers[0], 36);
    EXPECT_EQ(s().ExpectedSleepers[36], 14);

    EXPECT_EQ(text(controls::kCoupCountLabel), "0");
    EXPECT_EQ(text(controls::kStartBalanceLabel), "1000");
    EXPECT_EQ(text(controls::kStakeLabel), "0");
    EXPECT_EQ(text(controls::kWinLabel), "0");
    EXPECT_EQ(text(controls::kBalanceLabel), "1000");
    EXPECT_EQ(text(controls::kDateLabel), testing::kToday);
    // Not written by start-up: they keep their form captions.
    EXPECT_EQ(text(controls::kGameCounterLabel), "Zähler");
    EXPECT_EQ(text(controls::kEndBalanceLabel), "Endsaldo");
    EXPECT_EQ(text(controls::kSleeperCountLabel), "Label51");
    EXPECT_EQ(text(controls::kStakedCoupsLabel), "Label81");
    ExpectColumnEmptyInBlack();
    EXPECT_TRUE(VisibleCells(w()).empty());
    EXPECT_EQ(w().focus(), controls::kEntry);
}

TEST_F(ResetTest, StartUpRunsOnlyAtTheFirstActivation) {
    Enter("17");
    // A second activation after a coup. If start-up ran again, the coup count would be back at 0
    // and the 17 gone.
    app_.Activate();
    EXPECT_EQ(s().CoupCount, 1);
    EXPECT_EQ(s().Permanence[0], 17);
}

TEST_F(ResetTest, ResetAllStartsANewRunAndKeepsTheStatistics) {
    EnterAll({"17", "5", "8", "23", "17", "0"});
    // Text left in the entry field, so that the check for an empty field further down means
    // something.
    app_.SetText(controls::kEntry, "12");
    // Preconditions: without a win and a standing bet, the checks after the click would pass even
    // if the reset did nothing.
    ASSERT_EQ(s().WinCount, 1);
    ASSERT_FALSE(Staked(s()).empty());
    app_.Click(Button(1));

    NumberArray all_empty;
    all_empty.fill(kEmptySlot);
    EXPECT_EQ(s().GamePermanence, all_empty);
    EXPECT_EQ(s().Permanence, all_empty);
    EXPECT_EQ(s().CoupCount, 0);
    EXPECT_EQ(s().GameCounter, 0);
    EXPECT_EQ(s().CoupStake, 0);
    EXPECT_EQ(s().Balance, 1000);
    EXPECT_EQ(s().BalanceMin, 1000);
    for (ControlId label :
         {controls::kCoupCountLabel, controls::kGameCounterLabel, controls::kStakeLabel, controls::kWinLabel}) {
        EXPECT_EQ(text(label), "0") << ControlName(label);
    }
    for (ControlId label : {controls::kStartBalanceLabel, controls::kBalanceLabel, controls::kBalanceMinLabel,
                            controls::kBalanceMaxLabel, controls::kEndBalanceLabel}) {
        EXPECT_EQ(text(label), "1000") << ControlName(label);
    }
    ExpectColumnEmptyInBlack();
    EXPECT_TRUE(VisibleCells(w()).empty());
    EXPECT_EQ(text(controls::kEntry), "");
    EXPECT_EQ(w().focus(), controls::kEntry);

    // Six spins give five staked coups, because no bet is placed after the first spin. The reset
    // keeps this count and the one win, in the state as well as on the labels.
    EXPECT_EQ(s().StakedCoupCount, 5);
    EXPECT_EQ(s().WinCount, 1);
    EXPECT_EQ(text(controls::kStakedCoupsLabel), "5");
    EXPECT_EQ(text(controls::kWinsLabel), "1");

    // The first coup after the reset: counters at 1, an empty board, nothing staked or won.
    Enter("17");
    EXPECT_EQ(s().CoupCount, 1);
    EXPECT_EQ(s().GameCounter, 1);
    // The bet before the reset was on 0, 17 and 23. Had it survived, this 17 would have won 36.
    EXPECT_EQ(s().CoupWin, 0);
    EXPECT_EQ(s().CoupStake, 0);
}

TEST_F(ResetTest, ResetAllReloadsTheSettingsAndReportsABadField) {
    // Changed fields take effect only when the settings are read again, here by the reset. Reading
    // stops at the first bad field: window 2 already has its new 20, window 11 keeps 27, and the
    // game start stays at 2 although its field holds a valid 5.
    app_.SetText(Edit(2), "x");    // window 11
    app_.SetText(Edit(31), "20");  // window 2, read before the failing field
    app_.SetText(Edit(29), "5");   // game start, read after it
    EnterAll({"17", "5"});
    app_.Click(Button(1));
    EXPECT_EQ(reports_, std::vector<std::string>{"'x' ist kein gültiger Integerwert."});
    EXPECT_EQ(s().ExpectedSleepers[1], 20);
    EXPECT_EQ(s().ExpectedSleepers[10], 27);
    EXPECT_EQ(s().GameStart, 2);
    // The rest of the reset took effect before the failure.
    EXPECT_EQ(s().CoupCount, 0);
    EXPECT_EQ(text(controls::kBalanceMaxLabel), "1000");

    // Once the field is corrected, a second reset reads through to the end and also takes over the
    // game start of 5.
    app_.SetText(Edit(2), "26");
    app_.Click(Button(1));
    EXPECT_EQ(s().ExpectedSleepers[10], 26);
    EXPECT_EQ(s().GameStart, 5);
}

TEST_F(ResetTest, TestResetClearsTheGameAndTheBet) {
    EnterAll({"17", "5", "8"});
    // The bet now stands on 5, 8 and 17, one unit each, so there is something for the reset to
    // clear.
    ASSERT_EQ(s().CoupStake, 3);
    app_.Click(Button(21));
    NumberArray all_empty;
    all_empty.fill(kEmptySlot);
    EXPECT_EQ(s().GamePermanence, all_empty);
    EXPECT_EQ(s().GameCounter, 0);
    EXPECT_EQ(s().CoupStake, 0);
    EXPECT_EQ(s().EndBalance, 1000);
    EXPECT_EQ(text(controls::kEndBalanceLabel), "1000");
    EXPECT_EQ(text(controls::kStakeLabel), "0");
    EXPECT_TRUE(VisibleCells(w()).empty());
    // 1000 less the two units staked on 5 and 17, which the spin of 8 lost.
    EXPECT_EQ(s().Balance, 998);  // the running balance is not touched
    Enter("5");
    // 5 was part of the cleared bet. Had that bet survived, the balance would be 998 + 36 - 3 =
    // 1031.
    EXPECT_EQ(s().Balance, 998);  // settled with a stake of 0
}

TEST_F(ResetTest, ResetGameDropsTheNewestSpinAndCountsFromTen) {
    // Start-up leaves the game permanence at 0 rather than at the empty mark. This reset fills it
    // with empty marks, so dropping the single spin entered next must leave all slots empty.
    app_.Click(Button(1));
    Enter("17");
    app_.Click(Button(17));
    NumberArray all_empty;
    all_empty.fill(kEmptySlot);
    EXPECT_EQ(s().GamePermanence, all_empty);
    EXPECT_EQ(s().GameCounter, 10);
    EXPECT_EQ(text(controls::kGameCounterLabel), "10");
    EXPECT_EQ(s().EndBalance, 1000);
    EXPECT_EQ(s().Permanence[0], 17);  // the display permanence is not touched
    EXPECT_EQ(w().focus(), controls::kEntry);
    Enter("5");
    // The counter goes on from 10 with the next coup and does not fall back to the game start.
    EXPECT_EQ(s().GameCounter, 11);
}

TEST_F(ResetTest, RereadDropsTheNewestSpinOnly) {
    EnterAll({"17", "5"});
    app_.Click(Button(12));
    // The newest spin, 5, is gone from slot 0 and 17 has moved up into it. The counter stays at 2,
    // unlike after the reset above.
    EXPECT_EQ(s().GamePermanence[0], 17);
    EXPECT_EQ(s().GameCounter, 2);
}

TEST(SetCounter, MapsTheGameCounter) {
    // 11 becomes 10, and 12 to 14 become 11. The mapping is applied once: 12 ends at 11 and is not
    // carried on to 10. 10 and 15 are the neighbours on either side, which stay as they are, and
    // so does a negative counter.
    const std::pair<std::int32_t, std::int32_t> kMap[] = {{11, 10}, {12, 11}, {13, 11}, {14, 11},
                                                          {15, 15}, {10, 10}, {9, 9},   {-12, -12}};
    for (auto [before, after] : kMap) {
        Table t = testing::LoadedTable();
        t.state.GameCounter = before;
        // Differs from 1000, so the return to the start value can be seen.
        t.state.EndBalance = 980;
        // The focus is put on a button instead of the entry field, so that a move to the entry
        // field, as after the other game reset, would be noticed.
        t.window.SetFocus(Button(1));
        SetCounter(t);
        EXPECT_EQ(t.state.GameCounter, after) << before;
        EXPECT_EQ(t.window.Text(controls::kGameCounterLabel), std::to_string(after));
        EXPECT_EQ(t.state.EndBalance, 1000);
        EXPECT_EQ(t.window.focus(), Button(1));  // the focus does not move
    }
}

}  // namespace
}  // namespace tovelmark
