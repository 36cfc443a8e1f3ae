#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/control.h"

namespace tovelmark::session {

// The German names a script may use in place of a control's inner name: "Spielstart" for Edit29,
// "gleich" for CheckBox1, "Erwartung12" for the expected count of the window of 12 spins. A
// script reads either; what the program writes (journals, saved sessions) keeps the inner names,
// one canonical form.
struct SettingName {
    std::string_view name;
    ControlId control;
};

// Every German name, in the order the help lists them (Erwartung1 to Erwartung37 last).
const std::vector<SettingName>& SettingNames();

// The control a German name stands for; nullopt for any other name (case matters).
std::optional<ControlId> ControlOfSettingName(std::string_view name);

}  // namespace tovelmark::session
