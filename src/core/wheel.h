#pragma once

#include <array>
#include <cstdint>

namespace tovelmark {

// The 18 red numbers of the wheel; the grid and the permanence column colour by this one set.
inline constexpr std::array<std::int32_t, 18> kRedNumbers = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                                             19, 21, 23, 25, 27, 30, 32, 34, 36};

namespace detail {
constexpr std::uint64_t RedMask() {
    std::uint64_t mask = 0;
    for (std::int32_t n : kRedNumbers) mask |= std::uint64_t{1} << n;
    return mask;
}
}  // namespace detail

constexpr bool IsRed(std::int32_t v) { return v >= 0 && v < 64 && ((detail::RedMask() >> v) & 1u) != 0; }

static_assert(IsRed(1) && IsRed(36) && !IsRed(0) && !IsRed(2) && !IsRed(37) && !IsRed(-1));

}  // namespace tovelmark
