/*
 * Parses and prints 32-bit integers, each with a short path for common values before the general
 * one. ParseInteger reads blanks, sign and prefix in that order, then takes either the hexadecimal
 * or the decimal branch. Each refusal throws ConversionError with the whole text, not just the
 * part that failed.
 */
#include "platform/conversion.h"

#include <charconv>

#include "platform/int32.h"

namespace tovelmark {

namespace {

std::string Message(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message.append("' ist kein gültiger Integerwert");
    return message;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(Message(text)), text_(text), message_(Message(text)) {}

std::int32_t detail::ParseInteger(std::string_view text) {
    // The common case, up to nine decimal digits alone, cannot overflow and needs no other rule.
    if (!text.empty() && text.size() <= 9) {
        std::int32_t value = 0;
        bool digits_only = true;
        for (char c : text) {
            if (!IsDecimal(c)) {
                digits_only = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        // Anything else, such as "+5" or "$FF", is read again from its start below.
        if (digits_only) return value;
    }

    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    // Blanks after the sign stay in the rest and are refused there as no digit.
    const std::string_view rest = text.substr(i);
    std::size_t prefix = 0;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        prefix = 2;
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        prefix = 1;
    }

    if (prefix > 0) {
        const std::string_view digits = rest.substr(prefix);
        if (digits.empty()) throw ConversionError(text);
        std::uint64_t pattern = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) throw ConversionError(text);
            pattern = pattern * 16 + static_cast<std::uint64_t>(d);
            // Checked after each digit, so the 64-bit pattern cannot wrap however long the text
            // is, and leading zeros do no harm.
            if (pattern > 0xFFFF'FFFFu) throw ConversionError(text);
        }
        // "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" becomes 1.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
        return negative ? WrapNeg(value) : value;
    }

    if (rest.empty()) throw ConversionError(text);
    // Magnitude limit: 2^31 - 1 for positive values, 2^31 for negative ones.
    const std::uint64_t limit = negative ? 0x8000'0000u : 0x7FFF'FFFFu;
    std::uint64_t magnitude = 0;
    for (char c : rest) {
        if (!IsDecimal(c)) throw ConversionError(text);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) throw ConversionError(text);
    }
    // For "-2147483648" the cast already gives the lowest value, and WrapNeg leaves it unchanged
    // where a plain minus would overflow.
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return negative ? WrapNeg(value) : value;
}

std::string_view detail::FormatWideDecimal(std::int32_t value, DecimalBuffer& buffer) {
    // Balances and counts of a few thousand, written from the last digit.
    if (value >= 0 && value < 10000) {
        // The size must be known first, as the digits are filled in from the right: 4096 has size
        // 4, and '6' goes to index 3, then '9', '0' and '4'.
        const std::size_t size = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
        std::int32_t rest = value;
        for (std::size_t i = size; i-- > 0; rest /= 10) buffer[i] = static_cast<char>('0' + rest % 10);
        return std::string_view(buffer.data(), size);
    }
    // Cannot run out of room, since the buffer holds the longest value, sign included. No NUL is
    // written, so the length comes from the end pointer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string IntToStr(std::int32_t value) {
    DecimalBuffer buffer;
    // The view points into the local buffer, so the text is copied before that goes away.
    return std::string(FormatDecimal(value, buffer));
}

}  // namespace tovelmark
