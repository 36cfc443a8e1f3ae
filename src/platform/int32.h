#pragma once

#include <cstdint>

namespace tovelmark {

// Table arithmetic is 32-bit two's complement: results wrap instead of overflowing,
// so no input and no length of play can reach undefined behaviour.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapNeg(std::int32_t a) noexcept { return WrapSub(0, a); }

}  // namespace tovelmark
