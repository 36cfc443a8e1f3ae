#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "session/script.h"

namespace tovelmark::session {

inline constexpr int kWindowSizeCount = 37;

// The hidden settings of the main window as the user edits them: the texts of the fields, as
// typed (the window converts them only when it reads them), and the check states of the switches.
struct Settings {
    std::array<std::string, kWindowSizeCount> expected;  // [w - 1]: expected sleeper count for window size w
    std::string game_start;                              // "Spielstart"
    std::string game_end;                                // "Spielende"
    bool gate_equal = false;                             // "gleich"
    bool gate_greater = false;                           // "größer als"
    bool gate_less = false;                              // "kleiner als"
    bool bet_sleepers = false;                           // "Restanten setzen"
    bool bet_favourites = false;                         // "Favoriten setzen"

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A text field of the settings: its control and its German name.
struct TextSetting {
    ControlId field;
    int window_size;   // 1 to 37 for an expected count, 0 for the game limits
    std::string name;  // "erwartete Restanten W = 12", "Spielstart", "Spielende"
};

// A switch of the settings: its check box, the member that holds its state, its caption.
struct SwitchSetting {
    ControlId box;
    bool Settings::*checked;
    std::string_view caption;
};

// The 37 expected counts (window size 1 first), then "Spielstart" and "Spielende".
const std::vector<TextSetting>& TextSettings();
// "gleich", "größer als", "kleiner als", "Restanten setzen", "Favoriten setzen".
const std::array<SwitchSetting, 5>& SwitchSettings();

// The text of field i of TextSettings() within `s`.
std::string& TextOf(Settings& s, std::size_t i);
const std::string& TextOf(const Settings& s, std::size_t i);

// What the window holds now.
Settings ReadSettings(const Window& window);
// What the window holds when it is created.
Settings DefaultSettings();
// The defaults, with each expected count replaced by round(37 · (36/37)^w): the mean number of
// numbers not seen in w independent spins of a single-zero wheel.
Settings TheoreticalSettings();
std::string TheoreticalExpectedCount(int window_size);

// The window's own conversion of one text: nullopt when it reads as an integer, else the message
// it would report, with its final period ("'x' ist kein gültiger Integerwert.").
std::optional<std::string> IntegerProblem(std::string_view text);

struct SettingsProblem {
    ControlId field;
    std::string name;     // the field's German name
    std::string message;  // as IntegerProblem gives it
};

// Every text field that the window could not convert, in the order of TextSettings().
std::vector<SettingsProblem> ValidateSettings(const Settings& settings);

// The :text and :check actions that make `now` hold `wanted`, only for what differs: the fields
// first, then the switches. A switch's click handler only returns the focus to the entry field
// and touches no other switch or field, so the actions leave exactly `wanted` in any order; the
// order is fixed so a journal reads the same every time. `wanted` may hold texts that are no
// integers (the window accepts any text); a caller that must not write such texts checks
// ValidateSettings first.
std::vector<Action> SettingsActions(const Window& now, const Settings& wanted);

}  // namespace tovelmark::session
