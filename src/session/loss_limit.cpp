/*
 * Answers with a stretch of one fixed array of clicks, chosen from the table's state after a coup,
 * so nothing is allocated or played here.
 */
#include "session/loss_limit.h"

#include <array>

#include "betting/placement.h"
#include "core/controls.h"

namespace tovelmark::session {

namespace {

Action ClickOn(ControlId button) { return Action{Action::Kind::Click, button, false, {}}; }

}  // namespace

std::span<const Action> LossLimitClicks(const TableApp& app, std::int32_t limit) {
    // The order carries the choice: first(1) is the counter restart alone, last(2) the two board
    // clicks alone.
    static const std::array<Action, 3> clicks = {ClickOn(kRestartCounterButton), ClickOn(kFindSleepersButton),
                                                 ClickOn(kDetermineStakeButton)};
    const TableState& s = app.state();
    if (s.Balance >= limit) return {};
    const bool restart = s.GameCounter != 0;
    const bool clear = AnyMark(s) || s.CoupStake != 0 || !app.window().TextIs(controls::kStakeLabel, "0");
    const std::span<const Action> all(clicks);
    if (restart && clear) return all;
    if (restart) return all.first(1);
    if (clear) return all.last(2);
    return {};
}

}  // namespace tovelmark::session
