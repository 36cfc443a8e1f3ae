/*
 * Moves the settings between a window and a plain Settings value and turns differences back into
 * script actions. Two static tables, one of text fields and one of switches, drive the reading,
 * checking and comparing, and TextOf ties a position in the first table to a member of Settings.
 * SettingsActions only describes the changes; the window it is given stays as it is.
 */
#include "session/settings.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "app/main_window.h"
#include "core/controls.h"
#include "platform/conversion.h"
#include "sleepers/expected_sleepers.h"

namespace tovelmark::session {

namespace {

// Positions in TextSettings(): 0 to 36 are the expected counts, 37 and 38 the game limits.
// MakeTextSettings must append in this order, or TextOf pairs a field with another field's text.
constexpr std::size_t kGameStartIndex = kWindowSizeCount;
constexpr std::size_t kGameEndIndex = kWindowSizeCount + 1;

std::vector<TextSetting> MakeTextSettings() {
    std::vector<TextSetting> fields;
    for (int w = 1; w <= kWindowSizeCount; ++w) {
        fields.push_back({ExpectedCountField(w), w, "erwartete Restanten W = " + std::to_string(w)});
    }
    fields.push_back({controls::kGameStartField, 0, "Spielstart"});
    fields.push_back({controls::kGameEndField, 0, "Spielende"});
    return fields;
}

}  // namespace

const std::vector<TextSetting>& TextSettings() {
    static const std::vector<TextSetting> fields = MakeTextSettings();
    return fields;
}

const std::array<SwitchSetting, 5>& SwitchSettings() {
    static constexpr std::array<SwitchSetting, 5> switches = {{
        {controls::kGateEqualSwitch, &Settings::gate_equal, "gleich"},
        {controls::kGateGreaterSwitch, &Settings::gate_greater, "größer als"},
        {controls::kGateLessSwitch, &Settings::gate_less, "kleiner als"},
        {controls::kBetSleepersSwitch, &Settings::bet_sleepers, "Restanten setzen"},
        {controls::kBetFavouritesSwitch, &Settings::bet_favourites, "Favoriten setzen"},
    }};
    return switches;
}

const std::string& TextOf(const Settings& s, std::size_t i) {
    assert(i <= kGameEndIndex);
    if (i == kGameStartIndex) return s.game_start;
    if (i == kGameEndIndex) return s.game_end;
    return s.expected[i];
}

// Reuses the const overload's index mapping; the cast only takes off the const that as_const added
// to a modifiable `s`.
std::string& TextOf(Settings& s, std::size_t i) { return const_cast<std::string&>(TextOf(std::as_const(s), i)); }

Settings ReadSettings(const Window& window) {
    Settings s;
    const std::vector<TextSetting>& fields = TextSettings();
    for (std::size_t i = 0; i < fields.size(); ++i) TextOf(s, i) = window.Text(fields[i].field);
    for (const SwitchSetting& sw : SwitchSettings()) s.*sw.checked = window.Checked(sw.box);
    return s;
}

Settings DefaultSettings() {
    // The defaults are read from a temporary window built from the main design, once, so they
    // follow the design without a second list here.
    static const Settings defaults = ReadSettings(Window(MainWindowDesign()));
    return defaults;
}

std::string TheoreticalExpectedCount(int window_size) {
    assert(window_size >= 1 && window_size <= kWindowSizeCount);
    // Each spin misses a given number with probability 36/37. For w = 12 this gives about 26.63,
    // stored as "27"; for w = 37 about 13.43, stored as "13".
    const double expected = 37.0 * std::pow(36.0 / 37.0, window_size);
    return std::to_string(std::lround(expected));
}

Settings TheoreticalSettings() {
    Settings s = DefaultSettings();
    for (int w = 1; w <= kWindowSizeCount; ++w)
        s.expected[static_cast<std::size_t>(w - 1)] = TheoreticalExpectedCount(w);
    return s;
}

std::optional<std::string> IntegerProblem(std::string_view text) {
    try {
        // The converted value is dropped, since only success or failure matters; exceptions other
        // than ConversionError pass through to the caller.
        StrToInt(text);
        return std::nullopt;
    } catch (const ConversionError& error) {
        return error.message() + ".";
    }
}

std::vector<SettingsProblem> ValidateSettings(const Settings& settings) {
    std::vector<SettingsProblem> problems;
    const std::vector<TextSetting>& fields = TextSettings();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (auto message = IntegerProblem(TextOf(settings, i))) {
            problems.push_back({fields[i].field, fields[i].name, std::move(*message)});
        }
    }
    return problems;
}

std::vector<Action> SettingsActions(const Window& now, const Settings& wanted) {
    std::vector<Action> actions;
    const std::vector<TextSetting>& fields = TextSettings();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& text = TextOf(wanted, i);
        // Compares texts, not the integers they stand for: "07" in the window and "7" wanted still
        // yield an action.
        if (now.Text(fields[i].field) != text) actions.push_back({Action::Kind::Text, fields[i].field, false, text});
    }
    for (const SwitchSetting& sw : SwitchSettings()) {
        const bool checked = wanted.*sw.checked;
        if (now.Checked(sw.box) != checked) actions.push_back({Action::Kind::Check, sw.box, checked, ""});
    }
    return actions;
}

}  // namespace tovelmark::session
