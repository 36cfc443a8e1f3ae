#pragma once

#include "core/table.h"

namespace tovelmark {

// "5 >36": converts the entry into KeyedNumber (a ConversionError leaves everything else as it
// was). A number of the wheel, 0 to 36, runs the coup; any other integer empties the entry and
// gives it the focus, nothing else.
void ValidateEntry(Table& t);

// "OK": one coup. Reads the stop value (a ConversionError ends the coup before it changes
// anything), advances CoupCount and GameCounter (back to GameStart past GameEnd), shows them,
// runs the twelve steps in their fixed order, counts the statistics from Label64 and Label65,
// and applies the stop rule when CheckBox6 is checked.
void RunCoup(Table& t);

// "4 Zahl Eingabe ermitteln" and "20 Zahl Eingabe ermitteln - S": the entry's number into
// EnteredNumber, respectively GameNumber.
void ReadEnteredNumber(Table& t);
void ReadGameNumber(Table& t);

// "10 Edit 1 zurücksetzen": empties the entry.
void ClearEntry(Table& t);

// "71 mit Stop": a Balance above StopTarget restarts the counter.
void CheckStop(Table& t);

// "Button69": GameCounter := 0 (Label53 keeps its text) and the focus goes to the entry.
void RestartCounter(Table& t);

// "Vordergrund": the window stays above all others for the rest of the run.
void StayOnTop(Table& t);

}  // namespace tovelmark
