/*
 * Checks the loss limit of a session: once the balance falls below the limit after a coup, the
 * rule adds clicks that take the bet off the board, and these become recorded actions like the
 * user's own. LossLimitClicks is first asked directly on a bare TableApp; the other tests drive a
 * Session through typed entries and compare its window with a TableApp that only gets the recorded
 * actions. Equal prints show that the recorded clicks alone carry the effect.
 */
#include "session/loss_limit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/controls.h"
#include "session/session.h"
#include "support/random_user.h"
#include "support/table_fixture.h"
#include "support/table_print.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::session {
namespace {

using testing::TablePrint;
using testing::VisibleCells;

DateText Today() {
    return [] { return std::string(testing::kToday); };
}

// The actions go straight to Apply, with no Session and no limit in between, so a rule click
// missing from the recorded list shows up as a difference in the print.
std::string ReplayPrint(const std::vector<Action>& actions) {
    TableApp app(Today(), nullptr);
    app.Activate();
    for (const Action& a : actions) Apply(app, a);
    return TablePrint(app);
}

void Spin(Session& s, int number) {
    s.EditText(controls::kEntry, std::to_string(number));
    s.Enter();
}

// What the window shows of the bet: the visible grid cells and "Einsatz Coup".
bool ShowsNoBet(const TableApp& app) {
    return VisibleCells(app.window()).empty() && app.window().Text(controls::kStakeLabel) == "0" &&
           app.state().CoupStake == 0;
}

// A new table has a balance of 1000, so a limit of 1000 gives no clicks: the balance must be below
// it, not equal. With 1001 it is below, yet a new table has nothing to take back. After spin 5
// there is a counter to restart but no bet, which leaves one click.
TEST(LossLimit, ClicksOnlyWhatChangesSomething) {
    struct Case {
        const char* name;
        std::int32_t limit;
        std::vector<int> spins;
        std::vector<ControlId> clicks;
    };
    // From a fresh table the default settings bet the favourites once the window holds as many
    // sleepers as expected; the spins below were chosen to leave a bet on the board.
    const Case cases[] = {
        {"balance at the limit", 1000, {}, {}},
        {"under the limit after Reset", 1001, {}, {}},
        {"under it after a coup", 1001, {5}, {kRestartCounterButton}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableApp app(Today(), nullptr);
        app.Activate();
        for (int n : c.spins) ApplyEntry(app, std::to_string(n));
        std::vector<ControlId> clicks;
        for (const Action& a : LossLimitClicks(app, c.limit)) clicks.push_back(a.control);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// A session with the limit plays fair spins until the limit fires on a coup that had just placed
// a bet; each limit gives another firing coup.
struct Played {
    std::size_t firing_entry = 0;  // index in actions() of the entry of the coup that fired it
    std::vector<ControlId> clicks;
    int fired = 0;  // Changes that said so
};

// Notes the size of the action list before each spin, because the entry lands at that index and
// whatever follows it came from the rule. The clicks stay empty if 5000 spins never bring the
// balance under the limit.
Played PlayUntilFired(Session& s, std::int32_t limit, std::uint64_t stream, int extra_coups) {
    Played p;
    s.SetListener([&p](const Change& c) { p.fired += c.loss_limit_fired ? 1 : 0; });
    s.SetLossLimit(limit);
    s.Activate();
    const std::vector<int> spins = wheel::FairPermanence(2026, stream, 5000);
    int after = -1;
    for (int n : spins) {
        const std::size_t entry = s.actions().size();
        Spin(s, n);
        if (after < 0 && s.app().state().Balance < limit) {
            after = 0;
            p.firing_entry = entry;
            for (std::size_t i = entry + 1; i < s.actions().size(); ++i) p.clicks.push_back(s.actions()[i].control);
        }
        // Counts from the firing coup: with extra_coups 0 the loop ends on that coup itself (0 ==
        // 0), with 40 it plays exactly 40 more.
        if (after >= 0 && after++ == extra_coups) break;
    }
    return p;
}

TEST(LossLimit, NoBetFromTheFiringCoupOnAndTheReplayOfTheJournalIsTheWindow) {
    const std::vector<ControlId> all = {kRestartCounterButton, kFindSleepersButton, kDetermineStakeButton};
    int with_bet = 0;
    int without_bet = 0;
    // Permanences until both kinds of firing coup were seen a few times.
    for (std::uint64_t stream = 0; stream < 60 && (with_bet < 3 || without_bet < 3); ++stream) {
        const std::int32_t limit = 999 - static_cast<std::int32_t>(stream % 5) * 10;
        SCOPED_TRACE("Verlustgrenze " + std::to_string(limit) + ", Permanenz " + std::to_string(stream));
        Session s(Today(), nullptr);
        const Played p = PlayUntilFired(s, limit, stream, 40);
        if (p.clicks.empty()) continue;  // the stop rule ended the betting first
        EXPECT_EQ(p.fired, 1);
        // With a bet on the board the rule needs all three clicks in this order; without one,
        // restarting the counter is enough.
        ASSERT_TRUE(p.clicks == all || p.clicks == std::vector<ControlId>{kRestartCounterButton});
        (p.clicks == all ? with_bet : without_bet) += 1;

        // From the firing coup on: no bet shown, the balance frozen, the counter restarted.
        const std::int32_t balance = s.coups()[s.coups().size() - 41].balance;
        for (std::size_t k = s.coups().size() - 40; k < s.coups().size(); ++k) {
            EXPECT_EQ(s.coups()[k].stake, 0);
            EXPECT_EQ(s.coups()[k].bet, 0u);
            EXPECT_EQ(s.coups()[k].balance, balance);
        }
        EXPECT_TRUE(ShowsNoBet(s.app()));
        EXPECT_LT(s.app().state().Balance, limit);
        EXPECT_TRUE(LossLimitClicks(s.app(), limit).empty()) << "applied twice, the rule clicks again";
        // Replay knows nothing of the rule: the recorded clicks make the same table.
        EXPECT_EQ(TablePrint(s.app()), ReplayPrint(s.actions()));

        // Reset plays on: the rule stays silent until the balance is under the limit again.
        s.Click(Button(1));
        for (int n : {3, 14, 25, 3, 7, 7}) Spin(s, n);
        // Rule clicks are recorded after the entry that set them off, so the last action is an
        // Entry exactly when the rule did not act on the final spin.
        EXPECT_EQ(s.app().state().Balance >= limit, s.actions().back().kind == Action::Kind::Entry);
        EXPECT_EQ(TablePrint(s.app()), ReplayPrint(s.actions()));
    }
    EXPECT_GE(with_bet, 3) << "too few firing coups had a bet to take off the board";
    EXPECT_GE(without_bet, 3);
}

TEST(LossLimit, UndoOfTheFiringCoupTakesTheClicksBackAndRedoBringsThemAgain) {
    Session s(Today(), nullptr);
    const Played p = PlayUntilFired(s, 960, 40, 0);
    ASSERT_FALSE(p.clicks.empty());
    ASSERT_EQ(s.actions().size(), p.firing_entry + 1 + p.clicks.size());
    const std::string fired = TablePrint(s.app());
    // Everything before the firing entry, which is what must be left once the entry and the rule's
    // clicks go as one step.
    const std::vector<Action> before(s.actions().begin(), s.actions().begin() + static_cast<std::ptrdiff_t>(p.firing_entry));

    s.Undo();
    EXPECT_EQ(s.actions(), before);
    EXPECT_EQ(TablePrint(s.app()), ReplayPrint(before));
    EXPECT_GE(s.app().state().Balance, 960);

    s.Redo();
    EXPECT_EQ(TablePrint(s.app()), fired);
    EXPECT_EQ(s.actions().size(), p.firing_entry + 1 + p.clicks.size());
}

TEST(LossLimit, FiresOncePerRunEvenWhenTheRunStartsUnderIt) {
    Session s(Today(), nullptr);
    std::vector<bool> fired;
    s.SetListener([&fired](const Change& c) { fired.push_back(c.loss_limit_fired); });
    s.SetLossLimit(1001);
    s.Activate();
    Spin(s, 5);
    Spin(s, 7);
    s.Click(Button(1));
    Spin(s, 9);
    // One change is reported per Enter or click, none for the rule's own clicks: spin 5 fires at
    // 1000 < 1001, spin 7 is still under the limit but the run has fired already, Button1 starts a
    // new run, and spin 9 fires in that one.
    EXPECT_EQ(fired, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(ShowsNoBet(s.app()));
}

TEST(LossLimit, OffOrLoadedFilesAddNoClicks) {
    const std::vector<int> spins = wheel::FairPermanence(2026, 40, 400);
    std::vector<Action> entries;
    for (int n : spins) entries.push_back(Action{Action::Kind::Entry, {}, false, std::to_string(n)});

    Session off(Today(), nullptr);
    off.Activate();
    for (int n : spins) Spin(off, n);
    EXPECT_EQ(off.actions(), entries);

    Session loaded(Today(), nullptr);
    loaded.SetLossLimit(990);
    loaded.Activate();
    // The limit is already set here, yet loaded actions must come through unchanged: a recorded
    // session contains the clicks its rule made, and adding more would alter it.
    loaded.Load(entries);
    EXPECT_EQ(loaded.actions(), entries);
    EXPECT_EQ(TablePrint(loaded.app()), TablePrint(off.app()));
}

TEST(LossLimit, ARandomUserWithChangingLimitsIsAlwaysTheReplayOfTheJournal) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovelmark-loss-limit-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Session s(Today(), [](const std::string&) {});
    s.SetJournalFactory([&folder](std::string_view pre) {
        return Journal::Create(folder, std::chrono::system_clock::now(), pre);
    });
    s.Activate();
    std::mt19937 rng(16);
    const std::optional<std::int32_t> limits[] = {std::nullopt, 1001, 995, 985, 1010};
    int acted = 0;
    for (int i = 0; i < 400; ++i) {
        // Every 50 steps the next limit applies, and nullopt switches the rule off; step 250 wraps
        // round to it, since 5 % 5 = 0.
        if (i % 50 == 0) s.SetLossLimit(limits[static_cast<std::size_t>(i / 50) % std::size(limits)]);
        const std::size_t before = s.actions().size();
        if (!testing::RandomUserStep(s, rng)) continue;
        if (s.actions().size() > before && s.actions().back().control == kRestartCounterButton) ++acted;
        ASSERT_EQ(TablePrint(s.app()), ReplayPrint(s.actions())) << "after user step " << i;
        ASSERT_TRUE(s.journal());
        std::ifstream in(s.journal()->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Journal and script begin differently, so the comparison starts after the journal's
        // header and after the script's first line; from there the bytes must match.
        ASSERT_EQ(text.str().substr(s.journal()->header_bytes()), s.Script().substr(s.Script().find('\n') + 1))
            << "after user step " << i;
    }
    EXPECT_GT(acted, 20);
    s.End();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovelmark::session
