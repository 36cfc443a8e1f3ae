/*
 * Tests the sleeper count from the innermost step outwards. EvaluateWindow strikes the numbers of
 * a window from SleeperFlags, counts what is left and compares it with the expected count to
 * decide on a bet; FindSleepers runs this for the current game counter. ConfirmGame must come
 * first, as it loads the expected counts and game limits from the window's fields. The tests call
 * these operations directly on a Table and inspect its state.
 */
#include <gtest/gtest.h>

#include "betting/placement.h"
#include "platform/conversion.h"
#include "sleepers/expected_sleepers.h"
#include "sleepers/window_evaluation.h"
#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using testing::Staked;

// A table with the default settings loaded, an empty game permanence whose newest slots hold
// `slots`, and GameNumber = `current`.
Table Prepared(std::int32_t current, const std::vector<std::int32_t>& slots) {
    Table t = testing::LoadedTable();
    ConfirmGame(t);
    // A loaded table holds zeros, and zero is a real number on the wheel, so unfilled slots would
    // strike it out.
    t.state.GamePermanence.fill(kEmptySlot);
    std::size_t k = 0;
    // Slot 0 is the newest. There is no bounds check, so `slots` must not be longer than the
    // permanence.
    for (std::int32_t v : slots) t.state.GamePermanence[k++] = v;
    t.state.GameNumber = current;
    return t;
}

struct Evaluation {
    const char* name;
    std::int32_t current;
    std::vector<std::int32_t> slots;
    // A window of w covers the current number and slots 0 to w-2.
    std::int32_t window;
    std::int32_t sleepers;
    std::vector<int> staked;  // with the default switches: the favourites on an equal count
};

// With the default gate a bet needs the count to equal the default for its window. 17 and 5 leave
// 37 - 2 = 35, which is the default for window 2, so both are staked; 17 twice leaves 36, which is
// greater, so nothing is.
const Evaluation kEvaluations[] = {
    {"distinct pair: equal", 17, {5}, 2, 35, {5, 17}},
    {"repeat: greater, no bet", 17, {17}, 2, 36, {}},
    {"zero is a number", 0, {36, 1}, 3, 34, {0, 1, 36}},
    {"empty slots strike nothing", 4, {kEmptySlot, kEmptySlot}, 3, 36, {}},
    {"negative values strike nothing", -3, {-1, 8}, 3, 36, {}},
    {"slot w-2 is in, slot w-1 is out", 1, {2, 3, 4, 9}, 4, 33, {1, 2, 3, 4}},
};

TEST(EvaluateWindow, StrikesOutTheWindowAndRunsOneGate) {
    for (const Evaluation& e : kEvaluations) {
        SCOPED_TRACE(e.name);
        Table t = Prepared(e.current, e.slots);
        // 1 means not yet seen. EvaluateWindow only strikes flags out, so the caller has to set
        // them beforehand.
        t.state.SleeperFlags.fill(1);
        EvaluateWindow(t, e.window);
        EXPECT_EQ(t.state.SleeperCount, e.sleepers);
        EXPECT_EQ(Staked(t.state), e.staked);
    }
}

TEST(EvaluateWindow, AFullWindowOfDistinctNumbersLeavesNoSleeper) {
    Table t = Prepared(36, {});
    // Slots hold 0 to 35 and the current number is 36, so window 37 meets every number once.
    for (std::int32_t k = 0; k < 36; ++k) t.state.GamePermanence[static_cast<std::size_t>(k)] = k;
    t.state.SleeperFlags.fill(1);
    EvaluateWindow(t, 37);
    EXPECT_EQ(t.state.SleeperCount, 0);
}

// The flags are deliberately not refilled between the two calls, so the second count is 37 - 4 =
// 33 rather than 35.
TEST(EvaluateWindow, RunAloneItCountsOnFromTheLastFlags) {
    Table t = Prepared(17, {5});
    t.state.SleeperFlags.fill(1);
    EvaluateWindow(t, 2);
    t.state.GameNumber = 8;
    t.state.GamePermanence[0] = 9;
    EvaluateWindow(t, 2);
    EXPECT_EQ(t.state.SleeperCount, 33);  // 5, 17, 8 and 9 struck out
}

TEST(FindSleepers, EvaluatesOnlyGameCountersFromTwoToThirtyFive) {
    // 1 and 36 lie just outside the range; the largest integer would expose arithmetic that
    // overflows before the range check.
    for (std::int32_t counter : {-1, 0, 1, 36, 37, 38, 2147483647}) {
        Table t = Prepared(17, {5});
        // 99 is no possible count, so finding it again shows that no evaluation ran. The mark on 3
        // must be gone all the same: the board is cleared even when the counter is out of range.
        t.state.SleeperCount = 99;
        t.state.GameCounter = counter;
        SetMark(t, 3, true);
        FindSleepers(t);
        EXPECT_TRUE(Staked(t.state).empty()) << counter;
        EXPECT_EQ(t.state.SleeperCount, 99) << counter;
        EXPECT_EQ(t.state.SleeperFlags[5], 1) << counter;
    }
    // Both ends of the range are evaluated. Slot 0 holds 5 and belongs to every window from 2 up,
    // so its flag must drop to 0.
    for (std::int32_t counter : {2, 35}) {
        Table t = Prepared(17, {5});
        t.state.GameCounter = counter;
        FindSleepers(t);
        EXPECT_EQ(t.state.SleeperFlags[5], 0) << counter;
    }
}

TEST(ConfirmGame, LoadsTheDefaults) {
    Table t = testing::LoadedTable();
    // Moves the focus away from the entry, so the last check shows that ConfirmGame puts it there.
    t.window.SetFocus(Button(1));
    ConfirmGame(t);
    // Index w-1 holds the count for window w.
    const NumberArray expected = {36, 35, 34, 33, 32, 31, 31, 30, 29, 28, 27, 27, 26, 25, 25, 24, 23, 23, 22,
                                  22, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 16, 15, 15, 14, 14, 14};
    EXPECT_EQ(t.state.ExpectedSleepers, expected);
    EXPECT_EQ(t.state.GameStart, 2);
    EXPECT_EQ(t.state.GameEnd, 37);
    EXPECT_EQ(t.window.focus(), controls::kEntry);
}

TEST(ConfirmGame, StopsAtTheFirstBadFieldAndKeepsWhatItLoaded) {
    Table t = testing::LoadedTable();
    t.window.SetText(Edit(31), " 20");  // window 2: a leading blank is fine
    t.window.SetText(Edit(40), "-3");   // window 1
    // The counts are read by window, not by control number: Edit(40) and Edit(31) are loaded
    // before Edit(3) fails.
    t.window.SetText(Edit(3), "27 ");   // window 12: a trailing blank is not
    t.window.SetFocus(Button(1));
    try {
        ConfirmGame(t);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'27 ' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(t.state.ExpectedSleepers[0], -3);
    EXPECT_EQ(t.state.ExpectedSleepers[1], 20);
    EXPECT_EQ(t.state.ExpectedSleepers[10], 27);
    // Still the zero of the fresh table. The game start is read after the counts and the focus
    // moves last, so neither has changed.
    EXPECT_EQ(t.state.ExpectedSleepers[11], 0);
    EXPECT_EQ(t.state.GameStart, 0);
    EXPECT_EQ(t.window.focus(), Button(1));
}

TEST(ConfirmGame, OutOfRangeExpectationsDecideTheGate) {
    // -3 for window 2: every count is greater; 38: every count is less.
    for (auto [expected, gate_switch] : {std::pair{"-3", CheckBox(2)}, std::pair{"38", CheckBox(3)}}) {
        Table t = testing::LoadedTable();
        t.window.SetText(Edit(31), expected);
        // With the default gate off, only the gate under test can place the bet.
        t.window.SetChecked(CheckBox(1), false);
        t.window.SetChecked(gate_switch, true);
        ConfirmGame(t);
        // Only 17 is struck out, so the count is 36: greater than -3 and less than 38. Either gate
        // then stakes the favourite 17.
        t.state.GamePermanence.fill(kEmptySlot);
        t.state.GameNumber = 17;
        t.state.GameCounter = 2;
        FindSleepers(t);
        EXPECT_EQ(Staked(t.state), std::vector<int>{17}) << expected;
    }
}

}  // namespace
}  // namespace tovelmark
