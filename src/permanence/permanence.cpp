/*
 * Shifts fixed-length spin records in place, newest at the front; the size never changes.
 */
#include "permanence/permanence.h"

#include <algorithm>

namespace tovelmark {

namespace {

void ShiftIn(NumberArray& record, std::int32_t newest) {
    // Copies from the back, since source and target overlap; a forward copy would spread the first
    // slot over all others.
    std::copy_backward(record.begin(), record.end() - 1, record.end());
    record.front() = newest;
}

}  // namespace

void ShiftPermanence(Table& t) { ShiftIn(t.state.Permanence, t.state.EnteredNumber); }

void ShiftGamePermanence(Table& t) { ShiftIn(t.state.GamePermanence, t.state.GameNumber); }

void DropNewestGameSpin(Table& t) {
    NumberArray& record = t.state.GamePermanence;
    std::copy(record.begin() + 1, record.end(), record.begin());
}

}  // namespace tovelmark
