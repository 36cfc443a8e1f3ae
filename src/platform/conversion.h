#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovelmark {

// The one error of the system: a text that is no integer. message() is the message without the
// final period, e.g. "'5a' ist kein gültiger Integerwert", whole even where the text holds a NUL
// (what() ends there); text() is the rejected text unchanged.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
    const std::string& text() const noexcept { return text_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::string text_;
    std::string message_;
};

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace detail {
std::int32_t ParseInteger(std::string_view text);  // every form StrToInt accepts
}  // namespace detail

// Text to integer. Accepts: leading blanks, one optional "-" or "+", then either decimal digits
// whose value fits a signed 32-bit integer, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X" whose value fits 32 bits and is taken as a 32-bit pattern (a "-" negates that pattern,
// wrapping). At least one digit, nothing after the digits. Anything else throws ConversionError.
//
// Inline for what it reads at every coup, one or two decimal digits (the entry, most settings),
// without a branch on how many.
inline std::int32_t StrToInt(std::string_view text) {
    const std::size_t size = text.size();
    if (size - 1 < 2) {
        const unsigned first = static_cast<unsigned char>(text[0]) - unsigned{'0'};
        const unsigned last = static_cast<unsigned char>(text[size - 1]) - unsigned{'0'};
        if (first < 10 && last < 10) {
            const unsigned two = size == 2 ? 1u : 0u;
            return static_cast<std::int32_t>(first * (1 + 9 * two) + last * two);
        }
    }
    return detail::ParseInteger(text);
}

// Plain decimal text: digits, a leading "-" when negative, no separators or padding.
std::string IntToStr(std::int32_t value);

// The first two characters of the decimal texts of 0 to 99, a blank after the single digit of 0
// to 9: a number below 100 is written from here with stores of fixed size, without a branch on
// its number of digits.
inline constexpr auto kShortDecimals = [] {
    std::array<std::array<char, 2>, 100> chars{};
    for (std::size_t n = 0; n < chars.size(); ++n) {
        chars[n] = n < 10 ? std::array<char, 2>{static_cast<char>('0' + n), ' '}
                          : std::array<char, 2>{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    }
    return chars;
}();

// The same text written into a caller's buffer, without allocating; valid as long as the buffer.
using DecimalBuffer = std::array<char, 11>;  // fits "-2147483648"

namespace detail {
std::string_view FormatWideDecimal(std::int32_t value, DecimalBuffer& buffer);  // any value
}  // namespace detail

// Inline for spins and most counters, which are below 100.
inline std::string_view FormatDecimal(std::int32_t value, DecimalBuffer& buffer) {
    if (value >= 0 && value < 10) {
        buffer[0] = static_cast<char>('0' + value);
        return std::string_view(buffer.data(), 1);
    }
    if (value >= 10 && value < 100) {
        buffer[0] = static_cast<char>('0' + value / 10);
        buffer[1] = static_cast<char>('0' + value % 10);
        return std::string_view(buffer.data(), 2);
    }
    return detail::FormatWideDecimal(value, buffer);
}

}  // namespace tovelmark
