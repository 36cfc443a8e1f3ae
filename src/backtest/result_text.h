#pragma once

// The little helpers that the sweep's result files share: German numbers for the texts and
// tables, "ja"/"nein", and a whole number read from a field. Internal to the result, the
// comparison, the writers and the reader.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "output/german_number.h"

namespace tovelmark::backtest {

// A number as a German text reads it: decimal comma, and never "-0,0" (a value that rounds to
// zero shows no sign). The ASCII hyphen: the table pads its columns by bytes, and the CSV takes it.
inline std::string Comma(std::string text) { return output::GermanFromC(std::move(text), output::Minus::Hyphen); }

// `value` in `format` with a decimal comma; "-" for none.
inline std::string Fixed(const std::optional<double>& value, const char* format) {
    if (!value) return "-";
    std::array<char, 32> buffer;
    std::snprintf(buffer.data(), buffer.size(), format, *value);
    return Comma(buffer.data());
}

// A whole number with German thousands dots.
inline std::string Thousands(std::int64_t value) { return output::GroupedText(value, output::Minus::Hyphen); }

inline std::string YesNo(const std::optional<bool>& value) {
    if (!value) return "";
    return *value ? "ja" : "nein";
}

template <typename T>
inline bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace tovelmark::backtest
