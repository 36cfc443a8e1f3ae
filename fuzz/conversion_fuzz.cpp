// Fuzzes the integer conversion against a second, independent reading of its grammar:
//   blanks* [+-]? ( digits | ("$" | "x" | "X" | "0x" | "0X") hexdigits )
// decimal within the signed 32-bit range, hexadecimal within 32 bits (a "-" negates the pattern).
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "platform/conversion.h"

namespace {

// The default is a refusal, so a bare {} rejects; value counts only when accepted is true.
struct Reading {
    bool accepted = false;
    std::int32_t value = 0;
};

// Leaves the digit count as a bound on the size of the number; all zeros become "0", so the result
// is never empty.
std::string WithoutLeadingZeros(const std::string& digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

Reading Reference(const std::string& text) {
    static const std::regex grammar("^ *([+-]?)(?:([0-9]+)|(?:\\$|0x|0X|x|X)([0-9A-Fa-f]+))$");
    std::smatch m;
    if (!std::regex_match(text, m, grammar)) return {};
    const bool negative = m[1] == "-";
    if (m[2].matched) {
        const std::string digits = WithoutLeadingZeros(m[2]);
        // Ten digits keep std::stoll from throwing; 9999999999 passes here and fails the range
        // check below.
        if (digits.size() > 10) return {};
        long long magnitude = std::stoll(digits);
        // The sign is applied in 64 bits because the magnitude of -2147483648 does not fit in 32.
        const long long value = negative ? -magnitude : magnitude;
        if (value < INT32_MIN || value > INT32_MAX) return {};
        return {true, static_cast<std::int32_t>(value)};
    }
    const std::string digits = WithoutLeadingZeros(m[3]);
    if (digits.size() > 8) return {};
    const auto pattern = static_cast<std::uint32_t>(std::stoull(digits, nullptr, 16));
    // Unsigned negation wraps instead of overflowing: "-$FF" gives 0xFFFFFF01, read as -255, and
    // "$FFFFFFFF" gives -1.
    const std::uint32_t bits = negative ? 0u - pattern : pattern;
    return {true, static_cast<std::int32_t>(bits)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps zero bytes inside the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading expected = Reference(text);
    try {
        const std::int32_t value = tovelmark::StrToInt(text);
        if (!expected.accepted || value != expected.value) std::abort();
        if (tovelmark::StrToInt(tovelmark::IntToStr(value)) != value) std::abort();
    } catch (const tovelmark::ConversionError& e) {
        // A refusal must match the reference too, and the exception must carry the input
        // unchanged.
        if (expected.accepted) std::abort();
        if (e.message() != "'" + text + "' ist kein gültiger Integerwert") std::abort();
        if (e.text() != text) std::abort();
    }
    return 0;
}
