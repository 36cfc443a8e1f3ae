#pragma once

#include "core/table.h"

namespace tovelmark {

// Sets or clears the mark of number n (0 to 36) and shows or hides its grid cell with it.
void SetMark(Table& t, int n, bool staked);

// True when at least one number is marked.
bool AnyMark(const TableState& s);

// Clears all 37 marks: every grid cell hidden.
void ClearBoard(Table& t);

// "13 Restanten setzen": marks exactly the numbers whose SleeperFlags entry is 1.
void PlaceSleeperBets(Table& t);

// "53 Umkehrschluss": marks exactly the numbers whose SleeperFlags entry is not 1 (the favourites).
void PlaceFavouriteBets(Table& t);

}  // namespace tovelmark
