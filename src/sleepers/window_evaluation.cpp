/*
 * Finds the numbers missing from the latest spins and lets their count, compared with the expected
 * one, choose the betting gate. FindSleepers prepares the board and flags before handing over to
 * EvaluateWindow.
 */
#include "sleepers/window_evaluation.h"

#include <cassert>
#include <numeric>

#include "betting/gates.h"
#include "betting/placement.h"

namespace tovelmark {

namespace {

void StrikeOut(TableState& s, std::int32_t value) {
    if (IsNumber(value)) s.SleeperFlags[static_cast<std::size_t>(value)] = 0;
}

}  // namespace

ControlId EvaluationButton(std::int32_t w) {
    assert(w >= kSmallestWindow && w <= kLargestWindow);
    // Three runs again: 1 is Button70, 2 to 10 are Button60 to Button68, 11 to 37 are Button26 to
    // Button52.
    if (w == 1) return Button(70);
    if (w <= 10) return Button(58 + w);
    return Button(15 + w);
}

void FindSleepers(Table& t) {
    ClearBoard(t);
    t.state.SleeperFlags.fill(1);
    const std::int32_t w = t.state.GameCounter;
    if (w >= kFirstPlayedWindow && w <= kLastPlayedWindow) EvaluateWindow(t, w);
}

void EvaluateWindow(Table& t, std::int32_t w) {
    assert(w >= kSmallestWindow && w <= kLargestWindow);
    TableState& s = t.state;
    StrikeOut(s, s.GameNumber);
    // GameNumber supplies one spin, so w - 1 slots remain; for w = 1 the bound is -1 and no slot
    // is read.
    for (std::int32_t slot = 0; slot <= w - 2; ++slot) StrikeOut(s, s.GamePermanence[static_cast<std::size_t>(slot)]);
    s.SleeperCount = std::accumulate(s.SleeperFlags.begin(), s.SleeperFlags.end(), std::int32_t{0});

    const std::int32_t expected = s.ExpectedSleepers[static_cast<std::size_t>(w - 1)];
    if (s.SleeperCount == expected) {
        GateEqual(t);
    } else if (s.SleeperCount > expected) {
        GateGreater(t);
    } else {
        GateLess(t);
    }
}

}  // namespace tovelmark
