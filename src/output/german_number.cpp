/*
 * Turns numbers into German text. Each function first gets plain ASCII digits, then changes the
 * marks, and swaps the hyphen for the wanted minus last, because the checks for zero look for the
 * ASCII hyphen.
 */
#include "output/german_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovelmark::output {

namespace {

std::string Group(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes where the digits left are a multiple of three: "1089156" gets one before
        // index 1 and one before index 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

std::string Printed(double value, int decimals) {
    // Sized for the text itself: the largest doubles have over 300 digits before the point.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    // One byte more for the terminating null that snprintf writes; it is removed again below.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.pop_back();
    return text;
}

// A leading ASCII hyphen as `minus` asks.
std::string WithMinus(std::string text, Minus minus) {
    if (minus == Minus::Sign && text.starts_with('-')) text.replace(0, 1, "\u2212");
    return text;
}

}  // namespace

std::string GroupedText(std::int64_t value, Minus minus) {
    // Negated as unsigned, because the least int64 has no positive counterpart.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string grouped = Group(std::to_string(magnitude));
    return WithMinus(value < 0 ? "-" + grouped : grouped, minus);
}

std::string GermanDecimal(double value, int decimals, Minus minus) {
    std::string s = Printed(value, decimals);
    std::replace(s.begin(), s.end(), '.', ',');
    // -0.04 with one decimal is "-0,0" here and becomes "0,0"; "-inf" holds letters and keeps its
    // sign.
    if (s.starts_with('-') && s.find_first_not_of("-0,") == std::string::npos) s.erase(0, 1);
    return WithMinus(std::move(s), minus);
}

std::string GermanGrouped(double value, int decimals, Minus minus) {
    // Without the sign, so that Group counts digits alone; the sign returns at the end if a
    // nonzero digit is left.
    const std::string s = GermanDecimal(std::abs(value), decimals);
    const auto comma = s.find(',');
    std::string out = Group(s.substr(0, comma));
    if (comma != std::string::npos) out += s.substr(comma);
    return WithMinus((value < 0 && out.find_first_not_of("0,.") != std::string::npos ? "-" : "") + out, minus);
}

std::string GermanFromC(std::string c_text, Minus minus) {
    std::replace(c_text.begin(), c_text.end(), '.', ',');
    if (c_text.starts_with('-') && c_text.find_first_of("123456789") == std::string::npos) c_text.erase(0, 1);
    return WithMinus(std::move(c_text), minus);
}

}  // namespace tovelmark::output
