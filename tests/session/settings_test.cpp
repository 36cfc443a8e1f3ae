/*
 * Checks the path from a Settings value to a changed window: SettingsActions compares the window
 * with the wanted settings, Apply carries out its actions one by one, and ReadSettings reads the
 * result back. The numbers reach the table state only later, at a Reset click. Two further tests
 * need no window and check the computed theoretical counts and the validation of typed texts.
 */
#include "session/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/controls.h"
#include "sleepers/expected_sleepers.h"
#include "support/table_fixture.h"

namespace tovelmark::session {
namespace {

class SettingsTest : public testing::TableAppTest {};

struct WantedCase {
    const char* name;
    // Edits a copy of the defaults, so a case states just its own differences.
    std::function<void(Settings&)> change;
};

// Even "nothing" needs actions, since the test first moves the window off the defaults: the
// greater gate must go off again and the game end back from 30 to 37.
const WantedCase kWanted[] = {
    {"nothing", [](Settings&) {}},
    {"theoretical counts", [](Settings& s) { s = TheoreticalSettings(); }},
    {"every switch flipped",
     [](Settings& s) {
         // Flips through the member pointers of the list, so a switch added there is covered
         // without a change here.
         for (const SwitchSetting& sw : SwitchSettings()) s.*sw.checked = !(s.*sw.checked);
     }},
    {"gates and placement swapped",
     [](Settings& s) {
         s.gate_equal = false;
         s.gate_less = true;
         s.bet_sleepers = true;
         s.bet_favourites = false;
     }},
    {"limits and texts as typed",
     [](Settings& s) {
         // These texts must survive unchanged. Turning them into numbers and back would make " 3"
         // into "3" and "-0" into "0", and the comparison with the wanted settings would fail.
         s.game_start = " 3";
         s.game_end = "$1F";
         s.expected[0] = "-0";
         s.expected[36] = "";
     }},
};

TEST_F(SettingsTest, ActionsLeaveExactlyTheWantedSettingsInEitherOrder) {
    for (const WantedCase& c : kWanted) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            // Each order gets its own app; otherwise the second pass would start from the window
            // the first one left behind.
            TableApp app([] { return std::string(testing::kToday); }, {});
            app.Activate();
            app.SetChecked(controls::kGateGreaterSwitch, true);  // a window that differs from the defaults
            app.SetText(controls::kGameEndField, "30");
            Settings wanted = DefaultSettings();
            c.change(wanted);

            std::vector<Action> actions = SettingsActions(app.window(), wanted);
            // Passing in reverse too shows that no action relies on an earlier one.
            if (reversed) std::reverse(actions.begin(), actions.end());
            for (const Action& a : actions) Apply(app, a);
            EXPECT_EQ(ReadSettings(app.window()), wanted);
            // A second comparison must find nothing left to do, so applying settings twice changes
            // nothing.
            EXPECT_TRUE(SettingsActions(app.window(), wanted).empty());
        }
    }
}

TEST_F(SettingsTest, OnlyWhatDiffersBecomesAnAction) {
    EXPECT_TRUE(SettingsActions(w(), DefaultSettings()).empty());
    Settings wanted = DefaultSettings();
    wanted.game_start = std::string("5");  // not the bare literal: GCC 12 warns falsely (-Wrestrict)
    wanted.bet_sleepers = true;
    // The vector comparison also fixes the order, text before switch, and the neutral values of
    // the unused members: false for a text action, an empty text for a check action.
    const std::vector<Action> expected = {{Action::Kind::Text, controls::kGameStartField, false, "5"},
                                          {Action::Kind::Check, controls::kBetSleepersSwitch, true, ""}};
    EXPECT_EQ(SettingsActions(w(), wanted), expected);
}

TEST_F(SettingsTest, DefaultsAreTheWindowAsCreatedAndReachTheTableAtReset) {
    const Settings defaults = DefaultSettings();
    EXPECT_EQ(defaults, ReadSettings(w()));
    EXPECT_EQ(defaults.expected[0], "36");
    EXPECT_EQ(defaults.game_end, "37");
    EXPECT_TRUE(defaults.gate_equal && defaults.bet_favourites);
    EXPECT_FALSE(defaults.gate_greater || defaults.gate_less || defaults.bet_sleepers);

    for (const Action& a : SettingsActions(w(), TheoreticalSettings())) Apply(app_, a);
    // Index 19 is window 20: the default count is 22, the theoretical one 21, so this entry shows
    // which set was loaded.
    EXPECT_EQ(s().ExpectedSleepers[19], 22);  // the table is read at the next Reset only
    app_.Click(Button(1));
    EXPECT_EQ(s().ExpectedSleepers[19], 21);
}

// The values agree with 37 * (36/37)^w. Window 25 gives about 18.65 and expects "19", so cutting
// off the fraction would fail.
TEST(TheoreticalSettings, AreTheRoundedMeanNumberOfUnseenNumbers) {
    const struct {
        int w;
        const char* count;
    } cases[] = {{1, "36"}, {2, "35"}, {10, "28"}, {20, "21"}, {25, "19"}, {37, "13"}};
    const Settings theoretical = TheoreticalSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(TheoreticalExpectedCount(c.w), c.count);
        EXPECT_EQ(theoretical.expected[static_cast<std::size_t>(c.w - 1)], c.count);
    }
    // Only the counts are theoretical; the other settings keep their defaults.
    EXPECT_EQ(theoretical.game_start, DefaultSettings().game_start);
    EXPECT_EQ(theoretical.gate_equal, DefaultSettings().gate_equal);
}

TEST(ValidateSettings, NamesEveryFieldThatIsNoIntegerWithTheWindowsMessage) {
    Settings s = DefaultSettings();
    s.expected[4] = "abc";
    // One above the largest 32-bit signed integer.
    s.expected[11] = "2147483648";
    s.game_end = "";
    s.game_start = " -12";  // valid: leading blanks and a sign
    // Hexadecimal is accepted up to that largest value, so this field must not appear among the
    // problems.
    s.expected[0] = "0x7FFFFFFF";

    const std::vector<SettingsProblem> problems = ValidateSettings(s);
    // Asserted, because the lines below index three entries. Problems come in field order, the
    // counts by window and then the game end, not in the order the texts were set above.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].field, ExpectedCountField(5));
    EXPECT_EQ(problems[0].name, "erwartete Restanten W = 5");
    // This message ends with a full stop, while the text of the ConversionError thrown by
    // ConfirmGame has none.
    EXPECT_EQ(problems[0].message, "'abc' ist kein gültiger Integerwert.");
    EXPECT_EQ(problems[1].field, ExpectedCountField(12));
    EXPECT_EQ(problems[1].message, "'2147483648' ist kein gültiger Integerwert.");
    EXPECT_EQ(problems[2].field, controls::kGameEndField);
    EXPECT_EQ(problems[2].name, "Spielende");
    EXPECT_EQ(problems[2].message, "'' ist kein gültiger Integerwert.");
    EXPECT_TRUE(ValidateSettings(DefaultSettings()).empty());
}

}  // namespace
}  // namespace tovelmark::session
