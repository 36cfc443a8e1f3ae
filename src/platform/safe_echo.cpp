/*
 * Turns arbitrary bytes into text fit for a message. SafeEcho walks the input once and asks
 * Utf8Length at each position whether a whole character starts there: if so it is copied, unless
 * it is a backslash or control byte, and otherwise a single byte is escaped. SafeMessage applies
 * the same walk to the quoted part of one known message form, or else to the whole message.
 */
#include "platform/safe_echo.h"

#include <cstdint>

namespace tovelmark {

namespace {

constexpr std::string_view kQuotedSuffix = "' ist kein gültiger Integerwert.";

// The length of the valid UTF-8 sequence at text[i], or 0 if there is none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t code = b & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3Fu);
    }
    // Well-formed bytes can still encode a forbidden value: E0 80 80 gives 0, below the minimum
    // 0x800 (overlong), and ED A0 80 gives the surrogate 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char b) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
}

}  // namespace

std::string SafeEcho(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    for (; i < text.size() && shown < limit; ++shown) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        const std::size_t length = Utf8Length(text, i);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (b < 0x20 || b == 0x7F || length == 0) {
            AppendHex(out, b);
        } else {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    // Input is left over only when the limit stopped the loop, so a text of exactly `limit`
    // characters gets no ellipsis.
    if (i < text.size()) out += "… (" + std::to_string(text.size()) + " Bytes)";
    return out;
}

std::string SafeMessage(std::string_view message) {
    // The suffix itself starts with a quote, so alone it would pass both other tests; the size
    // test keeps the subtraction below from wrapping.
    if (message.size() >= 1 + kQuotedSuffix.size() && message.starts_with('\'') && message.ends_with(kQuotedSuffix)) {
        const std::string_view text = message.substr(1, message.size() - 1 - kQuotedSuffix.size());
        // Built in steps: GCC 12 warns falsely (-Wrestrict) about a literal put before a temporary.
        std::string quoted = "'";
        // The limit counts for the quoted text alone, so a long input never cuts off the suffix.
        quoted += SafeEcho(text);
        quoted += kQuotedSuffix;
        return quoted;
    }
    return SafeEcho(message);
}

}  // namespace tovelmark
