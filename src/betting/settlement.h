#pragma once

#include "core/table.h"

namespace tovelmark {

// An EndBalance above it restarts the game.
inline constexpr std::int32_t kGameBalanceLimit = 1070;

// "6 Gewinnermittlung": settles the bet that stood on the board for GameNumber. A staked hit
// wins 36 (CoupWin, Label65), leaves the board, restarts the game (GameCounter := GameStart,
// EndBalance := 1000, BetRunCount := 0); then EndBalance and GameCounter are shown, and an
// EndBalance above 1070 restarts the game as well.
void DetermineWin(Table& t);

// "Einsatzermittlung": CoupStake := the number of marks on the board (Label64); shows Balance.
void DetermineStake(Table& t);

}  // namespace tovelmark
