#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "app/table_app.h"
#include "session/script.h"

namespace tovelmark::session {

// "Verlustgrenze": a loss limit above the table, the counterpart of "mit Stop bei" from below.
// Once a coup leaves the balance under the limit (strict, signed, as the stop rule compares),
// the window shows no bet from that coup on until "Reset". The table knows nothing of it: the rule
// only clicks the table's own hidden commands after the coup, and those clicks are actions like
// any other, journaled in the coup's step, so a replay reproduces them without the rule.
//
// The clicks, each only when it changes something, so the rule applied twice clicks nothing more:
// - "Button69" (RestartCounter), when the game counter is not 0: the next coup counts the game
//   from 1 and so evaluates no window and places no bet, as after the stop rule;
// - "11 Restanten ermitteln" (FindSleepers), then "Einsatzermittlung" (DetermineStake), when a bet
//   stands on the board or "Einsatz Coup" shows one: with the counter at 0 FindSleepers only
//   clears the board, and DetermineStake counts the empty board into CoupStake and "Einsatz Coup".
// Balances, the permanences and every other display stay as the coup left them.
inline constexpr ControlId kRestartCounterButton = Button(69);
inline constexpr ControlId kFindSleepersButton = Button(11);
inline constexpr ControlId kDetermineStakeButton = Button(14);

// What the rule clicks now that a coup has run on `app`: empty while the balance is at or above
// `limit`. The actions live as long as the program.
std::span<const Action> LossLimitClicks(const TableApp& app, std::int32_t limit);

// The default value the settings offer: as far below the start balance of 1000 as the stop
// value's default (1159) lies above it.
inline constexpr std::int32_t kDefaultLossLimit = 841;

// The limit as the user keeps it: switched on or off, the value kept either way.
struct LossLimitSetting {
    bool on = false;
    std::int32_t value = kDefaultLossLimit;

    std::optional<std::int32_t> limit() const { return on ? std::optional<std::int32_t>(value) : std::nullopt; }
    friend bool operator==(const LossLimitSetting&, const LossLimitSetting&) = default;
};

}  // namespace tovelmark::session
