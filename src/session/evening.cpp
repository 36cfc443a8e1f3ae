#include "session/evening.h"

#include "core/controls.h"

namespace tovelmark::session {

EveningEnd JudgeEvening(const TableApp& app, const EveningRule& rule, std::int64_t coups) {
    const TableState& s = app.state();
    return JudgeEvening(app.window().Checked(controls::kStopSwitch) && s.Balance > s.StopTarget, s.Balance, rule,
                        coups);
}

}  // namespace tovelmark::session
