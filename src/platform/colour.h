#pragma once

#include <cstdint>

namespace tovelmark {

// A colour is either a fixed RGB value or one of the desktop's system colours, which each
// front end resolves for itself.
enum class SystemColour : std::uint8_t { None, WindowText, ButtonFace };

struct Colour {
    std::uint32_t rgb = 0;  // 0xRRGGBB; meaningful when system is None
    SystemColour system = SystemColour::None;

    friend constexpr bool operator==(Colour, Colour) = default;
};

constexpr Colour Rgb(std::uint32_t rgb) { return Colour{rgb, SystemColour::None}; }

inline constexpr Colour kBlack = Rgb(0x000000);
inline constexpr Colour kRed = Rgb(0xFF0000);
inline constexpr Colour kLime = Rgb(0x00FF00);
inline constexpr Colour kGreen = Rgb(0x008000);
inline constexpr Colour kYellow = Rgb(0xFFFF00);
inline constexpr Colour kWindowText{0, SystemColour::WindowText};
inline constexpr Colour kButtonFace{0, SystemColour::ButtonFace};

}  // namespace tovelmark
