#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/table_app.h"

namespace tovelmark::session {

// An evening ("Abend" in every text a player reads) is what a player plays between two clicks on
// "Reset". It ends right after a coup:
// - won  ("Ziel"): the coup fired the stop rule ("mit Stop bei" checked and the balance above
//   the stop value, exactly when CheckStop restarts the counter);
// - lost ("Verlustgrenze"): the coup left the balance under the loss limit (strict, signed);
// - open: the evening's length in coups ran out.
// Won is taken over lost when one coup does both, and either over open. The rule reads the table
// only; it clicks nothing. The sweep, the Risiko window and the Backtest window judge evenings by it.
enum class EveningEnd { kNone, kWon, kLost, kOpen };

// The evening's length in coups, one for every program: kept in the window's settings file
// (kEveningLengthKey, a text), read there by the desktop and by KeptSettings, the default of the
// Risiko window, the Backtest window and tovelmark-backtest's evening rule.
inline constexpr std::int64_t kDefaultEveningLength = 300;
inline constexpr std::int64_t kLongestEveningLength = 100'000;
inline constexpr std::string_view kEveningLengthKey = "risk/eveningLength";
// A kept length as the window reads it: a whole number from 1 to kLongestEveningLength (a leading
// "+" and blanks around it allowed); anything else gives none, and the reader takes the default.
std::optional<std::int64_t> ParseEveningLength(std::string_view text);

struct EveningRule {
    std::optional<std::int32_t> loss_limit;  // none: no loss limit
    std::optional<std::int64_t> length;      // coups an evening lasts at most; none: no such end
};

// How the evening stands on `app` after its coups: `coups` of them have been played since it
// began, the one just played included. Call it after the coup and the loss limit's clicks.
EveningEnd JudgeEvening(const TableApp& app, const EveningRule& rule, std::int64_t coups);

// The same rule for a table known by what it reads: whether the last coup fired the stop rule,
// and the balance.
inline EveningEnd JudgeEvening(bool stop_fired, std::int32_t balance, const EveningRule& rule, std::int64_t coups) {
    if (stop_fired) return EveningEnd::kWon;
    if (rule.loss_limit && balance < *rule.loss_limit) return EveningEnd::kLost;
    if (rule.length && coups >= *rule.length) return EveningEnd::kOpen;
    return EveningEnd::kNone;
}

}  // namespace tovelmark::session
