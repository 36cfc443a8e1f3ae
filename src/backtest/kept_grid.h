#pragma once

#include "backtest/grid.h"
#include "session/kept_settings.h"

namespace tovelmark::backtest {

// The grid of one run with the settings the window keeps, the base that the grid options then
// replace one by one: Spielstart and Spielende as the window converts their texts, the gates and
// what is placed from the switches, the expected counts (named "standard" when they are the
// window's own, "einstellungen" otherwise) and the loss limit when it is switched on, which
// each run then applies as --verlustgrenze does. The stop value is no kept setting: it stays
// the window's default. Throws InputError when neither "Restanten setzen" nor "Favoriten
// setzen" is on: such a window never bets.
Grid KeptGrid(const session::KeptSettings& kept);

}  // namespace tovelmark::backtest
