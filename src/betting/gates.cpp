/*
 * Decides whether bets are placed: a gate reaches SelectBets only if its switch is checked, and
 * SelectBets places sleepers, favourites, both or neither. CountBetRun asks no switch.
 */
#include "betting/gates.h"

#include "betting/placement.h"
#include "core/controls.h"
#include "platform/int32.h"

namespace tovelmark {

namespace {

constexpr std::int32_t kBetRunThreshold = 6;

void Gate(Table& t, ControlId gate_switch) {
    if (t.window.Checked(gate_switch)) SelectBets(t);
}

}  // namespace

void GateEqual(Table& t) { Gate(t, controls::kGateEqualSwitch); }
void GateGreater(Table& t) { Gate(t, controls::kGateGreaterSwitch); }
void GateLess(Table& t) { Gate(t, controls::kGateLessSwitch); }

void SelectBets(Table& t) {
    if (t.window.Checked(controls::kBetSleepersSwitch)) PlaceSleeperBets(t);
    if (t.window.Checked(controls::kBetFavouritesSwitch)) PlaceFavouriteBets(t);
}

void CountBetRun(Table& t) {
    t.state.BetRunCount = WrapAdd(t.state.BetRunCount, 1);
    // Counting from 0, six calls only count and the seventh places; the count is not reset here.
    if (t.state.BetRunCount > kBetRunThreshold) PlaceFavouriteBets(t);
}

void ReturnFocusToEntry(Table& t) { t.window.SetFocus(controls::kEntry); }

}  // namespace tovelmark
