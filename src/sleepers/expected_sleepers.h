#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/table.h"

namespace tovelmark {

// The settings field that holds the expected sleeper count for window size w (1 to 37).
ControlId ExpectedCountField(std::int32_t w);

// The text that field has when the window is created.
std::string_view DefaultExpectedCount(std::int32_t w);

inline constexpr std::string_view kDefaultGameStart = "2";
inline constexpr std::string_view kDefaultGameEnd = "37";

// "56 Spiel bestätigen": converts the 37 expected counts (window 1 to 37, each stored before
// the next field is read), then GameStart and GameEnd, then gives the entry field the focus.
// A field that is no integer throws ConversionError there: what was stored before stays, the
// rest keeps its previous value and the focus does not move.
void ConfirmGame(Table& t);

}  // namespace tovelmark
