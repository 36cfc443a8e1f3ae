#pragma once

#include <cstdint>

#include "core/table_state.h"
#include "platform/control.h"

// The controls of the main window that the operations read and write.
namespace tovelmark::controls {

inline constexpr ControlId kEntry = Edit(1);
inline constexpr ControlId kStopValue = Edit(41);
inline constexpr ControlId kStopSwitch = CheckBox(6);
inline constexpr ControlId kGameStartField = Edit(29);
inline constexpr ControlId kGameEndField = Edit(30);

inline constexpr ControlId kGateEqualSwitch = CheckBox(1);
inline constexpr ControlId kGateGreaterSwitch = CheckBox(2);
inline constexpr ControlId kGateLessSwitch = CheckBox(3);
inline constexpr ControlId kBetSleepersSwitch = CheckBox(4);
inline constexpr ControlId kBetFavouritesSwitch = CheckBox(5);

inline constexpr ControlId kSleeperCountLabel = Label(51);
inline constexpr ControlId kGameCounterLabel = Label(53);
inline constexpr ControlId kCoupCountLabel = Label(56);
inline constexpr ControlId kDateLabel = Label(57);
inline constexpr ControlId kStartBalanceLabel = Label(62);
inline constexpr ControlId kStakeLabel = Label(64);
inline constexpr ControlId kWinLabel = Label(65);
inline constexpr ControlId kBalanceLabel = Label(66);
inline constexpr ControlId kBalanceMinLabel = Label(72);
inline constexpr ControlId kBalanceMaxLabel = Label(73);
inline constexpr ControlId kEndBalanceLabel = Label(76);
inline constexpr ControlId kStakedCoupsLabel = Label(81);
inline constexpr ControlId kWinsLabel = Label(82);

inline constexpr int kColumnCells = 13;

// The grid cell of number n (0 to 36): Label37 for 0, LabelN for n from 1 to 36.
constexpr ControlId GridCell(int n) { return Label(n == 0 ? 37 : n); }

// Cell k (0 = top, newest) of the permanence column: Label38 to Label50.
constexpr ControlId ColumnCell(int k) { return Label(38 + k); }

}  // namespace tovelmark::controls
