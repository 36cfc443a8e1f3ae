#pragma once

#include <cstdint>

#include "core/table.h"

namespace tovelmark {

inline constexpr std::int32_t kSmallestWindow = 1;
inline constexpr std::int32_t kLargestWindow = 37;
// FindSleepers evaluates only these window sizes; 1, 36 and 37 run from their buttons alone.
inline constexpr std::int32_t kFirstPlayedWindow = 2;
inline constexpr std::int32_t kLastPlayedWindow = 35;

// The command button of the evaluation of window size w (1 to 37).
ControlId EvaluationButton(std::int32_t w);

// "11 Restanten ermitteln": clears the board, marks every number a sleeper, and for a
// GameCounter from 2 to 35 evaluates the window of that size.
void FindSleepers(Table& t);

// The evaluation of the window of w spins (1 to 37): GameNumber and GamePermanence slots 0 to
// w - 2. Strikes every number 0 to 36 seen there out of SleeperFlags (other values strike out
// nothing; the flags are not reset first), counts the remaining sleepers into SleeperCount and
// runs exactly one gate: equal, greater or less than ExpectedSleepers[w - 1].
void EvaluateWindow(Table& t, std::int32_t w);

}  // namespace tovelmark
