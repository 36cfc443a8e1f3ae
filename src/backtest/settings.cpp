/*
 * Translates a run's settings into the entries and clicks a user would make in the window, so that
 * a sweep and a replayed script set the table in the same way. SettingsActions builds that list
 * from three small helpers, ending with the click that confirms it. The rest supplies the two
 * tables of expected counts it can enter and the German words the output uses for settings.
 */
#include "backtest/settings.h"

#include <cmath>

#include "core/controls.h"
#include "platform/conversion.h"
#include "sleepers/expected_sleepers.h"
#include "sleepers/window_evaluation.h"

namespace tovelmark::backtest {

namespace {

using session::Action;

// Fills only the members this kind of action needs; the others keep their defaults. Check and
// Click do the same.
Action Text(ControlId field, std::string text) {
    Action action;
    action.kind = Action::Kind::Text;
    action.control = field;
    action.text = std::move(text);
    return action;
}

Action Check(ControlId box, bool checked) {
    Action action;
    action.kind = Action::Kind::Check;
    action.control = box;
    action.checked = checked;
    return action;
}

Action Click(ControlId button) {
    Action action;
    action.kind = Action::Kind::Click;
    action.control = button;
    return action;
}

constexpr ControlId kConfirmGameButton = Button(56);
constexpr ControlId kResetButton = Button(1);

}  // namespace

ExpectedTable DefaultExpectedTable() {
    ExpectedTable table{"standard", {}};
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        // Window size w sits at index w - 1. The count is parsed from the window's own default
        // text, so there is no second list to keep in step.
        table.counts[static_cast<std::size_t>(w - 1)] = StrToInt(DefaultExpectedCount(w));
    }
    return table;
}

ExpectedTable TheoreticalExpectedTable() {
    ExpectedTable table{"theorie", {}};
    for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
        // A number stays out for w spins with chance (36/37)^w. For w = 1 that makes 36 sleepers,
        // for w = 37 about 13.4, rounded to 13.
        const double expected = kNumbers * std::pow(36.0 / 37.0, w);
        table.counts[static_cast<std::size_t>(w - 1)] = static_cast<std::int32_t>(std::lround(expected));
    }
    return table;
}

std::vector<Action> SettingsActions(const Settings& s) {
    std::vector<Action> actions;
    actions.push_back(Text(controls::kGameStartField, IntToStr(s.game_start)));
    actions.push_back(Text(controls::kGameEndField, IntToStr(s.game_end)));
    // Without a stop value only the box is unchecked, and the field keeps its text.
    if (s.stop) actions.push_back(Text(controls::kStopValue, IntToStr(*s.stop)));
    actions.push_back(Check(controls::kStopSwitch, s.stop.has_value()));
    if (s.expected) {
        for (std::int32_t w = kSmallestWindow; w <= kLargestWindow; ++w) {
            actions.push_back(
                Text(ExpectedCountField(w), IntToStr(s.expected->counts[static_cast<std::size_t>(w - 1)])));
        }
    }
    // Each switch is set either way, so the result doesn't depend on its earlier state. Gates of 5
    // (1 + 4) check "equal" and "less" and uncheck "greater".
    actions.push_back(Check(controls::kGateEqualSwitch, (s.gates & kGateEqual) != 0));
    actions.push_back(Check(controls::kGateGreaterSwitch, (s.gates & kGateGreater) != 0));
    actions.push_back(Check(controls::kGateLessSwitch, (s.gates & kGateLess) != 0));
    // Each box is checked unless the opposite placement was chosen, which is how Both checks the
    // two of them.
    actions.push_back(Check(controls::kBetSleepersSwitch, s.placement != Placement::Favourites));
    actions.push_back(Check(controls::kBetFavouritesSwitch, s.placement != Placement::Sleepers));
    // Has to stay last: the click reads the texts into the table, and a text entered after it
    // would not count.
    actions.push_back(Click(kConfirmGameButton));
    return actions;
}

Action ResetAction() { return Click(kResetButton); }

std::string GatesName(unsigned gates) {
    std::string name;
    for (auto [bit, word] :
         {std::pair{kGateEqual, "gleich"}, std::pair{kGateGreater, "größer"}, std::pair{kGateLess, "kleiner"}}) {
        // Bits are tried in a fixed order, so 5 gives "gleich+kleiner" however the value was put
        // together.
        if ((gates & bit) == 0) continue;
        if (!name.empty()) name += '+';
        name += word;
    }
    return name.empty() ? "keiner" : name;
}

std::string PlacementName(Placement placement) {
    switch (placement) {
        case Placement::Sleepers: return "restanten";
        case Placement::Favourites: return "favoriten";
        case Placement::Both: break;
    }
    return "beide";
}

std::string SessionName(const SessionRule& session) {
    switch (session.kind) {
        case SessionRule::Kind::File: return "datei";
        case SessionRule::Kind::Rule: return "regel";
        // A length has no word of its own; it leaves the switch and is written as its number.
        case SessionRule::Kind::Length: break;
    }
    return std::to_string(session.length);
}

std::string StopName(const std::optional<std::int32_t>& stop) { return stop ? IntToStr(*stop) : "aus"; }

}  // namespace tovelmark::backtest
