#pragma once

#include <cstdint>

#include "core/table.h"
#include "platform/colour.h"

namespace tovelmark {

// Font colour of a column cell for a slot value: red for a red number, lime for 0, black for
// everything else ("--" and negative numbers included).
Colour ColumnColour(std::int32_t slot);

// "9 Permanenz anzeigen": the 13 column cells show Permanence slots 0 to 12 (newest on top)
// as decimal text, "--" for an empty slot, each in its ColumnColour.
void ShowPermanence(Table& t);

// What the resets show: "--" in black in all 13 cells.
void ShowEmptyColumn(Table& t);

}  // namespace tovelmark
