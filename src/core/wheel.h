#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace tovelmark {

// The 18 red numbers of the wheel; the grid and the permanence column colour by this one set.
inline constexpr std::array<std::int32_t, 18> kRedNumbers = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                                             19, 21, 23, 25, 27, 30, 32, 34, 36};

constexpr bool IsRed(std::int32_t v) { return std::find(kRedNumbers.begin(), kRedNumbers.end(), v) != kRedNumbers.end(); }

}  // namespace tovelmark
