#include "cycle/coup_cycle.h"

#include <gtest/gtest.h>

#include "support/table_fixture.h"

namespace tovelmark {
namespace {

using controls::kEntry;
using testing::ColumnTexts;
using testing::Staked;
using testing::VisibleCells;

class CoupCycleTest : public testing::TableAppTest {};

// What the window shows after one coup, with the default settings.
struct Coup {
    const char* spin;
    const char* coups;         // Label56
    const char* game;          // Label53
    std::vector<int> staked;   // the bet for the next spin
    const char* stake;         // Label64
    const char* win;           // Label65
    const char* balance;       // Label66
    const char* end_balance;   // Label76
    const char* min;           // Label72
    const char* max;           // Label73
    const char* staked_coups;  // Label81
    const char* wins;          // Label82
};

// 17 and 5 open the game; each window of distinct numbers has exactly the expected count, so
// the favourites are bet; 17 hits the bet of four units and restarts the game at 2.
const Coup kGame[] = {
    {"17", "1", "1", {}, "0", "0", "1000", "1000", "1000", "1000", "0", "0"},
    {"5", "2", "2", {5, 17}, "2", "0", "1000", "1000", "1000", "1000", "1", "0"},
    {"8", "3", "3", {5, 8, 17}, "3", "0", "998", "998", "998", "1000", "2", "0"},
    {"23", "4", "4", {5, 8, 17, 23}, "4", "0", "995", "995", "995", "1000", "3", "0"},
    {"17", "5", "2", {17, 23}, "2", "36", "1027", "1032", "995", "1027", "4", "1"},
    {"0", "6", "3", {0, 17, 23}, "3", "0", "1025", "1030", "995", "1027", "5", "1"},
};

TEST_F(CoupCycleTest, AGameOfSpinsShowsBoardBalancesAndCountersAfterEachCoup) {
    for (const Coup& c : kGame) {
        SCOPED_TRACE(std::string("after spin ") + c.spin + " (coup " + c.coups + ")");
        Enter(c.spin);
        EXPECT_EQ(text(controls::kCoupCountLabel), c.coups);
        EXPECT_EQ(text(controls::kGameCounterLabel), c.game);
        EXPECT_EQ(Staked(s()), c.staked);
        EXPECT_EQ(VisibleCells(w()), c.staked);
        EXPECT_EQ(text(controls::kStakeLabel), c.stake);
        EXPECT_EQ(text(controls::kWinLabel), c.win);
        EXPECT_EQ(text(controls::kBalanceLabel), c.balance);
        EXPECT_EQ(text(controls::kEndBalanceLabel), c.end_balance);
        EXPECT_EQ(text(controls::kBalanceMinLabel), c.min);
        EXPECT_EQ(text(controls::kBalanceMaxLabel), c.max);
        EXPECT_EQ(text(controls::kStakedCoupsLabel), c.staked_coups);
        EXPECT_EQ(text(controls::kWinsLabel), c.wins);
        EXPECT_EQ(text(kEntry), "");
        EXPECT_EQ(w().focus(), kEntry);
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(ColumnTexts(w()),
              (std::vector<std::string>{"0", "17", "23", "8", "5", "17", "--", "--", "--", "--", "--", "--", "--"}));
    EXPECT_EQ(s().CoupStake, 3);
    EXPECT_EQ(s().Balance, 1025);
    EXPECT_EQ(s().BetRunCount, 0);
    // The sleeper count shown at a coup's start is the previous evaluation's: W = 2 after the hit.
    EXPECT_EQ(text(controls::kSleeperCountLabel), "35");
    EXPECT_EQ(s().SleeperCount, 34);
}

TEST_F(CoupCycleTest, SettlementBeforeTheNewBetAndShiftAfterTheEvaluation) {
    EnterAll({"17", "5"});
    // The window of coup 2 saw 5 through GameNumber and 17 in slot 0 before the shift.
    EXPECT_EQ(s().GamePermanence[0], 5);
    EXPECT_EQ(s().GamePermanence[1], 17);
    EXPECT_EQ(s().Permanence[0], 5);
    EXPECT_EQ(s().EnteredNumber, 5);
    EXPECT_EQ(s().GameNumber, 5);
    EXPECT_EQ(s().KeyedNumber, 5);
}

struct Rejected {
    const char* text;
    const char* report;  // nullptr: no message
    const char* entry_after;
};

// Texts that run no coup. Negative numbers are no numbers of the wheel: rejected like 37.
const Rejected kRejected[] = {
    {"37", nullptr, ""},
    {"1000", nullptr, ""},
    {"-3", nullptr, ""},
    {"-2147483648", nullptr, ""},
    {"5a", "'5a' ist kein gültiger Integerwert.", "5a"},
    {"5 ", "'5 ' ist kein gültiger Integerwert.", "5 "},
    {"", "'' ist kein gültiger Integerwert.", ""},
    {"-", "'-' ist kein gültiger Integerwert.", "-"},
};

TEST_F(CoupCycleTest, RejectedEntriesRunNoCoup) {
    EnterAll({"17", "5"});
    const TableState before = s();
    for (const Rejected& r : kRejected) {
        SCOPED_TRACE(std::string("entry '") + r.text + "'");
        reports_.clear();
        Enter(r.text);
        if (r.report) {
            EXPECT_EQ(reports_, std::vector<std::string>{r.report});
        } else {
            EXPECT_TRUE(reports_.empty());
        }
        EXPECT_EQ(text(kEntry), r.entry_after);
        EXPECT_EQ(w().focus(), kEntry);
        EXPECT_EQ(s().CoupCount, before.CoupCount);
        EXPECT_EQ(s().GameCounter, before.GameCounter);
        EXPECT_EQ(s().Permanence, before.Permanence);
        EXPECT_EQ(s().GamePermanence, before.GamePermanence);
        EXPECT_EQ(s().BetBoard, before.BetBoard);
        EXPECT_EQ(s().Balance, before.Balance);
    }
    EXPECT_EQ(s().KeyedNumber, -2147483647 - 1);  // the last converted value is kept
}

TEST_F(CoupCycleTest, AcceptedSpellingsOfANumber) {
    for (const char* spelling : {" 5", "+5", "$5", "0x05"}) {
        Enter(spelling);
        EXPECT_EQ(s().Permanence[0], 5) << spelling;
    }
    EXPECT_EQ(s().CoupCount, 4);
    Enter("36");
    EXPECT_EQ(s().Permanence[0], 36);
    Enter("0");
    EXPECT_EQ(s().Permanence[0], 0);
}

TEST_F(CoupCycleTest, BadStopValueStopsEveryCoupBeforeItChangesAnything) {
    Enter("17");
    app_.SetText(controls::kStopValue, "");
    const TableState before = s();
    Enter("5");
    EXPECT_EQ(reports_, std::vector<std::string>{"'' ist kein gültiger Integerwert."});
    EXPECT_EQ(text(kEntry), "5");
    EXPECT_EQ(s().CoupCount, before.CoupCount);
    EXPECT_EQ(s().KeyedNumber, 5);
    EXPECT_EQ(text(controls::kCoupCountLabel), "1");

    // It is read whether or not the stop switch is on; fixing it lets play go on.
    app_.SetChecked(controls::kStopSwitch, false);
    Enter("5");
    EXPECT_EQ(reports_.size(), 2u);
    app_.SetText(controls::kStopValue, "1159");
    Enter("5");
    EXPECT_EQ(s().CoupCount, 2);
    EXPECT_EQ(s().StopTarget, 1159);
}

TEST_F(CoupCycleTest, GameCounterRunsToGameEndAndRestartsAtGameStart) {
    // Numbers that repeat keep the sleeper count above the expected one: no bet, no hit.
    for (int coup = 1; coup <= 37; ++coup) Enter("7");
    EXPECT_EQ(s().GameCounter, 37);
    EXPECT_EQ(text(controls::kGameCounterLabel), "37");
    Enter("7");
    EXPECT_EQ(s().GameCounter, 2);
    EXPECT_EQ(text(controls::kGameCounterLabel), "2");
}

TEST_F(CoupCycleTest, StopRuleRestartsTheCounterWhenTheBalanceExceedsTheStopValue) {
    app_.SetText(controls::kStopValue, "1027");
    EnterAll({"17", "5", "8", "23", "17"});  // balance 1027: equal, no restart
    EXPECT_EQ(s().GameCounter, 2);
    app_.SetText(controls::kStopValue, "1024");
    Enter("0");  // balance 1025 > 1024
    EXPECT_EQ(s().GameCounter, 0);
    EXPECT_EQ(text(controls::kGameCounterLabel), "3");  // not shown until the next coup
    Enter("9");
    EXPECT_EQ(s().GameCounter, 1);
    EXPECT_EQ(text(controls::kGameCounterLabel), "1");
    EXPECT_TRUE(Staked(s()).empty());
}

TEST_F(CoupCycleTest, StopRuleIsOffWithTheSwitchClear) {
    app_.SetChecked(controls::kStopSwitch, false);
    EXPECT_EQ(w().focus(), controls::kStopSwitch);  // the stop switch has no handler
    app_.SetText(controls::kStopValue, "-5");
    EnterAll({"17", "5", "8"});
    EXPECT_EQ(s().GameCounter, 3);
}

TEST(StayOnTop, IsPermanentAndKeepsTheState) {
    Table t = testing::LoadedTable();
    StayOnTop(t);
    StayOnTop(t);
    EXPECT_TRUE(t.window.stay_on_top());
}

}  // namespace
}  // namespace tovelmark
