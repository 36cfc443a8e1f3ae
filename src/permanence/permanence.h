#pragma once

#include "core/table.h"

namespace tovelmark {

// "8 Permanenz verschieben": every slot of Permanence moves one place older (slot 36 is
// dropped) and EnteredNumber, unchanged, becomes slot 0.
void ShiftPermanence(Table& t);

// "19 Permanenz verschieben - S": the same on GamePermanence with GameNumber.
void ShiftGamePermanence(Table& t);

// The newest game spin leaves GamePermanence: slots 1 to 36 move to 0 to 35, and slot 36 keeps
// its value (so a full record holds its oldest spin twice afterwards).
void DropNewestGameSpin(Table& t);

}  // namespace tovelmark
