#pragma once

#include "core/table.h"

namespace tovelmark {

// "57 gleich", "58 größer als", "59 kleiner als": each runs SelectBets when its switch
// (CheckBox1, CheckBox2, CheckBox3) is checked, and does nothing otherwise.
void GateEqual(Table& t);
void GateGreater(Table& t);
void GateLess(Table& t);

// "55 Auswahl": the sleepers when CheckBox4 is checked, then the favourites when CheckBox5 is
// checked; with both, the favourites replace the sleepers.
void SelectBets(Table& t);

// "54 satzzaehler": BetRunCount + 1; from the seventh count on (above 6) places the favourites.
void CountBetRun(Table& t);

// The switches' shared click handler: the focus goes back to the entry field.
void ReturnFocusToEntry(Table& t);

}  // namespace tovelmark
