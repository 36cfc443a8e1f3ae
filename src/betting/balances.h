#pragma once

#include "core/table.h"

namespace tovelmark {

// "7 Endsaldo berechnen": Balance += CoupWin - CoupStake, shown in Label66.
void ComputeBalance(Table& t);

// "18 Endsaldo berechnen - S": EndBalance += CoupWin - CoupStake, shown in Label76.
void ComputeEndBalance(Table& t);

// "16 min/max": a Balance below BalanceMin or above BalanceMax becomes the new extreme;
// both are shown (Label72, Label73) every time.
void UpdateMinMax(Table& t);

}  // namespace tovelmark
