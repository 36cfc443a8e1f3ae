#pragma once

#include "core/table.h"

namespace tovelmark {

// The start-up initialisation at the window's first activation: start values for the
// permanence, balances and coup count, the empty column and board, the date, an empty entry
// with the focus, all numbers sleepers, and ConfirmGame last. GamePermanence, GameCounter and
// CoupStake keep their load values, and Label53, Label72, Label73 and Label76 their captions.
void StartUp(Table& t);

// "Reset": a new run at the table; everything StartUp does, and also GamePermanence all empty,
// GameCounter and CoupStake 0 and all balance labels written. Statistics are kept.
void ResetAll(Table& t);

// "Test Reset": a new game: GamePermanence empty, all numbers sleepers, GameCounter 0,
// EndBalance 1000, no stake on the board, focus to the entry.
void TestReset(Table& t);

// "17 Reset Spiel ": drops the newest game spin, GameCounter := 10, EndBalance := 1000,
// focus to the entry.
void ResetGame(Table& t);

// "12 Neu einlesen": drops the newest game spin, focus to the entry.
void Reread(Table& t);

// "15 zähler stellen": GameCounter 11 becomes 10, and 12 to 14 become 11; shown in Label53;
// EndBalance := 1000. The focus stays where it is.
void SetCounter(Table& t);

}  // namespace tovelmark
