/*
 * Checks the two records of past spins, Permanence and GamePermanence, and the column that shows
 * the newest part of the first. A shift takes its number from a field of the table's state, puts
 * it into slot 0 and moves the rest one slot towards 36, where the oldest falls out. Dropping
 * moves the game record back by one slot, and ShowPermanence writes the first 13 slots as text and
 * colour into the window.
 */
#include "permanence/permanence.h"

#include <gtest/gtest.h>

#include "permanence/column_display.h"
#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using testing::ColumnTexts;

// The fill is needed because a value-initialised array holds zeros, and 0 is a real spin.
NumberArray Empty() {
    NumberArray a;
    a.fill(kEmptySlot);
    return a;
}

// ShiftGamePermanence reads its spin from GameNumber, so the field is set before each call. The
// list runs from oldest to newest; its last number ends in slot 0.
void ShiftInGame(Table& t, std::initializer_list<std::int32_t> spins) {
    for (std::int32_t n : spins) {
        t.state.GameNumber = n;
        ShiftGamePermanence(t);
    }
}

TEST(Permanence, ShiftsNewestFirstAndKeepsThirtySevenSpins) {
    Table t = testing::LoadedTable();
    t.state.Permanence = Empty();
    for (std::int32_t n : {17, 0, 32}) {
        t.state.EnteredNumber = n;
        ShiftPermanence(t);
    }
    NumberArray expected = Empty();
    expected[0] = 32;
    expected[1] = 0;
    expected[2] = 17;
    EXPECT_EQ(t.state.Permanence, expected);

    // Three spins came before and 34 follow, so 17, the first of them, now stands in the last
    // slot.
    for (std::int32_t n = 100; n < 134; ++n) {  // 37 spins in all
        t.state.EnteredNumber = n;
        ShiftPermanence(t);
    }
    EXPECT_EQ(t.state.Permanence[36], 17);
    // The 38th spin pushes 17 out, and 0, the second one entered, takes slot 36.
    t.state.EnteredNumber = -3;  // stored unchanged
    ShiftPermanence(t);
    EXPECT_EQ(t.state.Permanence[36], 0);
    EXPECT_EQ(t.state.Permanence[0], -3);
}

TEST(Permanence, DropUndoesAShiftButForTheOldestSlot) {
    Table t = testing::LoadedTable();
    // Distinct values 100 to 136 make each slot recognisable after a move.
    for (std::int32_t i = 0; i < kNumbers; ++i) t.state.GamePermanence[static_cast<std::size_t>(i)] = 100 + i;
    const NumberArray before = t.state.GamePermanence;
    // The shift gives 5, 100, ..., 135 and loses 136. The drop brings 100 back to slot 0, while
    // slot 36 has no successor to copy from and keeps 135.
    ShiftInGame(t, {5});
    DropNewestGameSpin(t);
    for (std::size_t k = 0; k < 36; ++k) EXPECT_EQ(t.state.GamePermanence[k], before[k]) << k;
    EXPECT_EQ(t.state.GamePermanence[36], before[35]);  // the spin that stood in slot 36 is gone

    DropNewestGameSpin(t);  // on a full record the oldest spin stands twice
    EXPECT_EQ(t.state.GamePermanence[35], before[35]);
    EXPECT_EQ(t.state.GamePermanence[36], before[35]);
}

TEST(Permanence, DropOnAnAlmostEmptyRecordLeavesItEmpty) {
    Table t = testing::LoadedTable();
    t.state.GamePermanence = Empty();
    DropNewestGameSpin(t);
    EXPECT_EQ(t.state.GamePermanence, Empty());
    ShiftInGame(t, {9});
    DropNewestGameSpin(t);
    EXPECT_EQ(t.state.GamePermanence, Empty());
    EXPECT_EQ(t.state.Permanence, NumberArray{});  // the display permanence is never touched
}

TEST(ColumnDisplay, ColoursFollowTheNumber) {
    // The rows take both sides of the places where the wheel's red and black change their pattern
    // of odd and even: 10 and 11, 18 and 19, 28 and 29. Numbers outside 0 to 36 come out black,
    // like an empty slot.
    const std::pair<std::int32_t, Colour> kColours[] = {
        {0, kLime},   {1, kRed},    {2, kBlack}, {10, kBlack}, {11, kBlack}, {18, kRed},           {19, kRed},
        {28, kBlack}, {29, kBlack}, {36, kRed},  {-3, kBlack}, {-1, kBlack}, {kEmptySlot, kBlack}, {1000, kBlack}};
    for (auto [slot, colour] : kColours) EXPECT_EQ(ColumnColour(slot), colour) << slot;
}

TEST(ColumnDisplay, ShowsTheNewestThirteenSpinsTopDown) {
    Table t = testing::LoadedTable();
    t.state.Permanence = Empty();
    for (std::int32_t n : {17, 32, 0, 25}) {
        t.state.EnteredNumber = n;
        ShiftPermanence(t);
    }
    ShowPermanence(t);
    std::vector<std::string> expected = {"25", "0", "32", "17"};
    expected.resize(13, "--");
    EXPECT_EQ(ColumnTexts(t.window), expected);
    // The fifth colour belongs to a cell showing "--": an empty slot is black, as 17 above it is.
    const Colour colours[] = {kRed, kLime, kRed, kBlack, kBlack};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(t.window.FontColour(controls::ColumnCell(k)), colours[k]) << k;

    // A shifted-in empty slot shows "--", a negative number its text; slot 13 is never shown.
    for (std::int32_t n : {-3, kEmptySlot, 8, 9, 10, 11, 12, 13, 14, 15}) {
        // Ten more spins after the first four make 14, so 17 moves to slot 13, just past the last
        // cell shown.
        t.state.EnteredNumber = n;
        ShiftPermanence(t);
    }
    ShowPermanence(t);
    EXPECT_EQ(ColumnTexts(t.window),
              (std::vector<std::string>{"15", "14", "13", "12", "11", "10", "9", "8", "--", "-3", "25", "0", "32"}));
    // Cell 9 holds -3 and cell 11 holds 0, so the colours have moved along with their numbers.
    EXPECT_EQ(t.window.FontColour(controls::ColumnCell(9)), kBlack);
    EXPECT_EQ(t.window.FontColour(controls::ColumnCell(11)), kLime);
}

}  // namespace
}  // namespace tovelmark
