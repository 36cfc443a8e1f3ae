/*
 * Checks the verdict JudgeEvening gives on a played table and the texts ParseEveningLength takes
 * as a length. Both tests walk a list of cases, and SCOPED_TRACE adds the case's name or text to a
 * failure. The verdict cases keep the balance at 1000 and place stop value, loss limit and length
 * on either side of their bounds.
 */
#include "session/evening.h"

#include <gtest/gtest.h>

#include <string>

#include "core/controls.h"
#include "session/script.h"
#include "support/table_fixture.h"

namespace tovelmark::session {
namespace {

// Two cases hold two endings at once and so fix the order: stop 999 with loss limit 1001 gives
// kWon, loss limit 1001 with length 1 gives kLost.
TEST(Evening, WonBeatsLostBeatsOpen) {
    struct Case {
        const char* name;
        const char* stop_value;  // "mit Stop bei"; the switch is on, as the window starts
        bool stop_on;
        std::optional<std::int32_t> loss_limit;
        std::optional<std::int64_t> length;
        std::int64_t coups;
        EveningEnd end;
    };
    // A fresh table after one coup that stakes nothing: the balance is 1000.
    const Case cases[] = {
        {"nothing ends it", "1159", true, std::nullopt, std::nullopt, 1, EveningEnd::kNone},
        {"stop fired: balance above the stop value", "999", true, std::nullopt, std::nullopt, 1, EveningEnd::kWon},
        {"at the stop value is not above it", "1000", true, std::nullopt, std::nullopt, 1, EveningEnd::kNone},
        {"stop switched off", "999", false, std::nullopt, std::nullopt, 1, EveningEnd::kNone},
        {"under the loss limit", "1159", true, 1001, std::nullopt, 1, EveningEnd::kLost},
        {"at the loss limit is not under it", "1159", true, 1000, std::nullopt, 1, EveningEnd::kNone},
        {"both: won", "999", true, 1001, std::nullopt, 1, EveningEnd::kWon},
        {"length reached", "1159", true, std::nullopt, 1, 1, EveningEnd::kOpen},
        {"length not yet reached", "1159", true, std::nullopt, 2, 1, EveningEnd::kNone},
        {"lost before open", "1159", true, 1001, 1, 1, EveningEnd::kLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableApp app([] { return std::string(testing::kToday); }, nullptr);
        app.Activate();
        app.SetChecked(controls::kStopSwitch, c.stop_on);
        app.SetText(controls::kStopValue, c.stop_value);
        ApplyEntry(app, "5");
        // The bounds in the cases are chosen around 1000; another balance would make their
        // expected ends meaningless.
        EXPECT_EQ(app.state().Balance, 1000);
        EXPECT_EQ(JudgeEvening(app, EveningRule{c.loss_limit, c.length}, c.coups), c.end);
    }
}

// Blanks around the number and a plus sign are taken, and 1 and 100000 are the outermost lengths.
// The twenty nines exceed 64 bits and must give no length instead of a wrapped one.
TEST(Evening, TheKeptLengthReadsAsTheWindowReadsIt) {
    const struct {
        const char* text;
        std::optional<std::int64_t> length;
    } cases[] = {
        {"300", 300},
        {" 120 ", 120},
        {"+5", 5},
        {"1", 1},
        {"100000", 100000},
        {"100001", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEveningLength(c.text), c.length);
    }
    EXPECT_EQ(kDefaultEveningLength, 300);
}

}  // namespace
}  // namespace tovelmark::session
