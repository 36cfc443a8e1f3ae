#include "session/evening.h"

#include "core/controls.h"

namespace tovelmark::session {

EveningEnd JudgeEvening(const TableApp& app, const EveningRule& rule, std::int64_t coups) {
    const TableState& s = app.state();
    if (app.window().Checked(controls::kStopSwitch) && s.Balance > s.StopTarget) return EveningEnd::kWon;
    if (rule.loss_limit && s.Balance < *rule.loss_limit) return EveningEnd::kLost;
    if (rule.length && coups >= *rule.length) return EveningEnd::kOpen;
    return EveningEnd::kNone;
}

}  // namespace tovelmark::session
