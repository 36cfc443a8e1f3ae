#include "betting/placement.h"

#include "core/controls.h"

namespace tovelmark {

void SetMark(Table& t, int n, bool staked) {
    t.state.BetBoard[static_cast<std::size_t>(n)] = staked;
    t.window.SetVisible(controls::GridCell(n), staked);
}

void ClearBoard(Table& t) {
    // A cell shows exactly its mark (SetMark writes both), so clearing the set marks hides every
    // cell; clearing an unset mark changes nothing, and saves a branch on the random board.
    if (!AnyMark(t.state)) return;
    for (int n = 0; n < kNumbers; ++n) SetMark(t, n, false);
}

void PlaceSleeperBets(Table& t) {
    for (int n = 0; n < kNumbers; ++n) SetMark(t, n, t.state.SleeperFlags[static_cast<std::size_t>(n)] == 1);
}

void PlaceFavouriteBets(Table& t) {
    for (int n = 0; n < kNumbers; ++n) SetMark(t, n, t.state.SleeperFlags[static_cast<std::size_t>(n)] != 1);
}

}  // namespace tovelmark
