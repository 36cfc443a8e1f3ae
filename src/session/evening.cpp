/*
 * Turns the kept evening length from text into a checked number, and judges an evening on a live
 * table by reducing it to the stop test and balance that the inline JudgeEvening takes.
 */
#include "session/evening.h"

#include "core/controls.h"

namespace tovelmark::session {

std::optional<std::int64_t> ParseEveningLength(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Seven characters hold at most 9,999,999, so the sum below cannot overflow; leading zeros
    // count towards the seven.
    if (text.empty() || text.size() > 7) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kLongestEveningLength) return std::nullopt;
    return value;
}

EveningEnd JudgeEvening(const TableApp& app, const EveningRule& rule, std::int64_t coups) {
    const TableState& s = app.state();
    return JudgeEvening(app.window().Checked(controls::kStopSwitch) && s.Balance > s.StopTarget, s.Balance, rule,
                        coups);
}

}  // namespace tovelmark::session
