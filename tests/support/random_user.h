#pragma once

#include <random>
#include <string>

#include "core/controls.h"
#include "session/session.h"

namespace tovelmark::testing {

// One thing a user at the table might do next, chosen by `rng`: mostly spins, now and then a
// mistyped entry, a Reset, "Vordergrund", the stop switch, a new stop value, settings changed
// as one step, undo and redo. Returns false when nothing ran (the user only typed into a
// field, which is no action until the next one, or asked for an undo or redo there was none of).
inline bool RandomUserStep(session::Session& s, std::mt19937& rng) {
    using session::Action;
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int what = pick(100);
    if (what < 60) {
        s.EditText(controls::kEntry, std::to_string(pick(37)));
        s.Enter();
    } else if (what < 66) {
        static const char* const kBad[] = {"5a", "", "37", "-3", ":click Button1", "#7", "1\r", "99999999999"};
        s.EditText(controls::kEntry, kBad[pick(8)]);
        s.Enter();
    } else if (what < 69) {
        s.Click(Button(1));  // Reset
    } else if (what < 71) {
        s.Click(Button(2));  // Vordergrund
    } else if (what < 74) {
        s.SetChecked(controls::kStopSwitch, pick(2) == 0);
    } else if (what < 77) {
        static const char* const kStops[] = {"1005", "990", "", "x", "1000"};
        s.EditText(controls::kStopValue, kStops[pick(5)]);  // recorded with the next action
        return false;
    } else if (what < 80) {
        s.Run({Action{Action::Kind::Text, controls::kGameStartField, false, std::to_string(1 + pick(6))},
               Action{Action::Kind::Check, controls::kBetFavouritesSwitch, pick(2) == 0, {}},
               Action{Action::Kind::Click, Button(1), false, {}}});
    } else if (what < 92) {
        if (!s.CanUndo()) return false;  // typed text stays typed
        s.Undo();
    } else {
        if (!s.CanRedo()) return false;
        s.Redo();
    }
    return true;
}

}  // namespace tovelmark::testing
