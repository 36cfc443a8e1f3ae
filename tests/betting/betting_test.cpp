/*
 * Checks the betting steps one at a time on a table built in memory, without running a whole coup.
 * The placements turn the sleeper flags into a staked board, the gates decide by check boxes
 * whether a placement runs, and the settlement steps turn the board and the spun number into win,
 * stake and balances. The tests set the state fields directly, call the step and compare the
 * state, and for settlement also the label texts. Win and stake have to be known before the
 * balances are computed, and the extremes follow last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "betting/balances.h"
#include "betting/gates.h"
#include "betting/placement.h"
#include "betting/settlement.h"
#include "sleepers/expected_sleepers.h"
#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using testing::Staked;
using testing::VisibleCells;

// Sleepers 0, 5 and 17; every other number seen.
Table WithSleepers(std::initializer_list<int> sleepers) {
    Table t = testing::LoadedTable();
    // Cleared first, so that the list given is the whole set of sleepers; an empty list means that
    // every number has been seen.
    t.state.SleeperFlags.fill(0);
    for (int n : sleepers) t.state.SleeperFlags[static_cast<std::size_t>(n)] = 1;
    return t;
}

// Builds the numbers in ascending order, which matters because vectors are compared element by
// element. AllBut({0, 5, 17}) has 37 - 3 = 34 entries.
std::vector<int> AllBut(std::initializer_list<int> excluded) {
    std::vector<int> numbers;
    for (int n = 0; n < kNumbers; ++n) {
        if (std::find(excluded.begin(), excluded.end(), n) == excluded.end()) numbers.push_back(n);
    }
    return numbers;
}

TEST(Placement, SleepersAndFavouritesAreComplementsThatReplaceTheBoard) {
    Table t = WithSleepers({0, 5, 17});
    // 20 is not a sleeper, so its absence from the next result proves that the placement clears
    // old marks instead of adding to them.
    SetMark(t, 20, true);
    PlaceSleeperBets(t);
    EXPECT_EQ(Staked(t.state), (std::vector<int>{0, 5, 17}));
    EXPECT_EQ(VisibleCells(t.window), (std::vector<int>{0, 5, 17}));
    EXPECT_TRUE(t.window.Visible(Label(37)));
    PlaceFavouriteBets(t);
    EXPECT_EQ(Staked(t.state), AllBut({0, 5, 17}));
    EXPECT_EQ(VisibleCells(t.window), AllBut({0, 5, 17}));
}

TEST(Placement, AllOrNoSleepers) {
    // The two extremes of the complement: with no sleepers the sleeper bet is an empty board and
    // the favourite bet covers all 37 numbers, and with 37 sleepers it is the other way round.
    Table none = WithSleepers({});
    PlaceSleeperBets(none);
    EXPECT_TRUE(Staked(none.state).empty());
    PlaceFavouriteBets(none);
    EXPECT_EQ(Staked(none.state).size(), 37u);

    Table all = testing::LoadedTable();
    all.state.SleeperFlags.fill(1);
    PlaceSleeperBets(all);
    EXPECT_EQ(Staked(all.state).size(), 37u);
    PlaceFavouriteBets(all);
    EXPECT_TRUE(Staked(all.state).empty());
}

struct GateCase {
    const char* name;
    bool equal, greater, less, sleepers, favourites;  // CheckBox1 to CheckBox5
    void (*gate)(Table&);
    std::vector<int> staked;  // with sleepers 0, 5, 17 and 20 on the board before
};

// A result of {20} means that the board was left alone, either because the gate is closed or
// because no placement is ticked. With both placements ticked the favourites remain, since each
// placement replaces the whole board.
const GateCase kGates[] = {
    {"default, equal", true, false, false, false, true, GateEqual, AllBut({0, 5, 17})},
    {"default, greater", true, false, false, false, true, GateGreater, {20}},
    {"default, less", true, false, false, false, true, GateLess, {20}},
    {"greater open, sleepers", false, true, false, true, false, GateGreater, {0, 5, 17}},
    {"less open, both placements: favourites", false, false, true, true, true, GateLess, AllBut({0, 5, 17})},
    {"open, no placement: board unchanged", true, false, false, false, false, GateEqual, {20}},
};

TEST(Gates, OpenGatesSelectThePlacements) {
    for (const GateCase& g : kGates) {
        SCOPED_TRACE(g.name);
        Table t = WithSleepers({0, 5, 17});
        const bool states[] = {g.equal, g.greater, g.less, g.sleepers, g.favourites};
        // Sets all five boxes, ticked or not, so that no default of the loaded table leaks into a
        // case. Boxes count from 1, the array from 0.
        for (int box = 1; box <= 5; ++box) t.window.SetChecked(CheckBox(box), states[box - 1]);
        SetMark(t, 20, true);
        g.gate(t);
        EXPECT_EQ(Staked(t.state), g.staked);
    }
}

TEST(Gates, CountBetRunPlacesTheFavouritesFromTheSeventhCount) {
    Table t = WithSleepers({0, 5, 17});
    // The first six calls only count. The seventh call places the bet, as there is no hit in
    // between to set the count back to 0.
    for (int i = 1; i <= 6; ++i) CountBetRun(t);
    EXPECT_TRUE(Staked(t.state).empty());
    CountBetRun(t);
    EXPECT_EQ(t.state.BetRunCount, 7);
    EXPECT_EQ(Staked(t.state), AllBut({0, 5, 17}));
}

TEST(DetermineWin, AStakedHitWinsAndRestartsTheGame) {
    Table t = testing::LoadedTable();
    // Called in the two tests that expect a restart; the counter then goes to 2, the default game
    // start.
    ConfirmGame(t);
    for (int n : {0, 5, 12}) SetMark(t, n, true);
    // Zero is an ordinary number that can be staked and hit. The win is 36 units whatever the size
    // of the board; the stake of three units is not deducted here but in the balance steps.
    t.state.GameNumber = 0;
    t.state.GameCounter = 9;
    t.state.EndBalance = 950;
    t.state.BetRunCount = 4;
    DetermineWin(t);
    EXPECT_EQ(t.state.CoupWin, 36);
    EXPECT_EQ(t.state.WinByNumber[0], 36);
    EXPECT_EQ(t.window.Text(controls::kWinLabel), "36");
    EXPECT_EQ(t.state.GameCounter, 2);
    EXPECT_EQ(t.window.Text(controls::kGameCounterLabel), "2");
    EXPECT_EQ(t.state.EndBalance, 1000);
    EXPECT_EQ(t.window.Text(controls::kEndBalanceLabel), "1000");
    EXPECT_EQ(t.state.BetRunCount, 0);
    EXPECT_EQ(Staked(t.state), (std::vector<int>{5, 12}));  // the won stake leaves the board
}

TEST(DetermineWin, MissesAndNumbersOffTheWheelWinNothing) {
    // 7 is on the wheel but not staked; the other three are off the wheel and must not be used as
    // an index into the board. The smallest 32-bit value is written as a subtraction because
    // 2147483648 doesn't fit an int.
    for (std::int32_t spun : {7, -3, 37, -2147483647 - 1}) {
        Table t = testing::LoadedTable();
        for (int n : {5, 12}) SetMark(t, n, true);
        t.state.GameNumber = spun;
        t.state.GameCounter = 9;
        DetermineWin(t);
        EXPECT_EQ(t.state.CoupWin, 0) << spun;
        EXPECT_EQ(t.window.Text(controls::kWinLabel), "0");
        EXPECT_EQ(t.state.GameCounter, 9);
        EXPECT_EQ(Staked(t.state), (std::vector<int>{5, 12}));
    }
}

TEST(DetermineWin, AGameBalanceAbove1070RestartsTheGame) {
    // The limit is strict: 1070 leaves the counter at 9, 1071 sets it to 2. The board is empty, so
    // the restart can only come from the balance.
    for (auto [end_balance, counter] : {std::pair{1070, 9}, std::pair{1071, 2}}) {
        Table t = testing::LoadedTable();
        ConfirmGame(t);
        t.state.GameNumber = 7;
        t.state.GameCounter = 9;
        t.state.EndBalance = end_balance;
        DetermineWin(t);
        EXPECT_EQ(t.state.GameCounter, counter) << end_balance;
        EXPECT_EQ(t.window.Text(controls::kGameCounterLabel), "9");  // shown before the restart
    }
}

TEST(DetermineStake, CountsTheBoardAndShowsTheBalance) {
    Table t = testing::LoadedTable();
    // A negative balance shows that the sign reaches the label. It is still -17 after 37 units are
    // staked: this step counts the stake but does not deduct it.
    t.state.Balance = -17;
    DetermineStake(t);
    EXPECT_EQ(t.state.CoupStake, 0);
    EXPECT_EQ(t.window.Text(controls::kStakeLabel), "0");
    for (int n = 0; n < kNumbers; ++n) SetMark(t, n, true);
    DetermineStake(t);
    EXPECT_EQ(t.state.CoupStake, 37);
    EXPECT_EQ(t.window.Text(controls::kStakeLabel), "37");
    EXPECT_EQ(t.window.Text(controls::kBalanceLabel), "-17");
}

TEST(Balances, SettleWinAndStakeAndFollowTheExtremes) {
    struct Case {
        std::int32_t win, stake, balance_after, end_after, min_after, max_after;
    };
    // From Balance 1000 / EndBalance 1000, min 990 / max 1010.
    const Case kCases[] = {
        {0, 12, 988, 988, 988, 1010},
        {36, 12, 1024, 1024, 990, 1024},
        {36, 37, 999, 999, 990, 1010},
        {0, 10, 990, 990, 990, 1010},  // equal to the minimum: unchanged
    };
    for (const Case& c : kCases) {
        Table t = testing::LoadedTable();
        t.state.Balance = 1000;
        t.state.EndBalance = 1000;
        t.state.BalanceMin = 990;
        t.state.BalanceMax = 1010;
        t.state.CoupWin = c.win;
        t.state.CoupStake = c.stake;
        ComputeBalance(t);
        ComputeEndBalance(t);
        // Has to follow ComputeBalance, because it compares the new balance. Run earlier, the
        // first case would keep its minimum of 990 instead of 988.
        UpdateMinMax(t);
        EXPECT_EQ(t.state.Balance, c.balance_after);
        EXPECT_EQ(t.state.EndBalance, c.end_after);
        EXPECT_EQ(t.state.BalanceMin, c.min_after);
        EXPECT_EQ(t.state.BalanceMax, c.max_after);
        EXPECT_EQ(t.window.Text(controls::kBalanceLabel), std::to_string(c.balance_after));
        EXPECT_EQ(t.window.Text(controls::kEndBalanceLabel), std::to_string(c.end_after));
        EXPECT_EQ(t.window.Text(controls::kBalanceMinLabel), std::to_string(c.min_after));
        EXPECT_EQ(t.window.Text(controls::kBalanceMaxLabel), std::to_string(c.max_after));
    }
}

// Signed overflow is undefined in C++, so these results rely on arithmetic that wraps on purpose.
// -2147483648 + 36 - 37 is one below the range and becomes 2147483647; 2147483647 + 36 is 36 above
// it and becomes -2147483613.
TEST(Balances, WrapAtTheEdgesOfThirtyTwoBits) {
    Table t = testing::LoadedTable();
    t.state.Balance = -2147483647 - 1;
    t.state.EndBalance = 2147483647;
    t.state.BalanceMin = 0;
    t.state.CoupWin = 36;
    t.state.CoupStake = 37;
    ComputeBalance(t);
    EXPECT_EQ(t.state.Balance, 2147483647);
    t.state.CoupStake = 0;
    ComputeEndBalance(t);
    EXPECT_EQ(t.state.EndBalance, -2147483647 - 1 + 35);
    EXPECT_EQ(t.window.Text(controls::kEndBalanceLabel), "-2147483613");
}

}  // namespace
}  // namespace tovelmark
