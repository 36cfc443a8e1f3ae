/*
 * Writes and reads single CSV fields, for text and for decimals with a comma.
 */
#include "output/csv_field.h"

#include <array>
#include <charconv>

namespace tovelmark::output {

void AppendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

std::string CsvDecimal(double value) {
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (const auto point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

bool ParseCsvDecimal(std::string_view text, double& value) {
    // The limit is the size of the buffer below, which the loop fills without a further check.
    if (text.empty() || text.size() > 64) return false;
    std::array<char, 64> buffer;
    std::size_t marks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool mark = text[i] == ',' || text[i] == '.';
        marks += mark ? 1 : 0;
        buffer[i] = mark ? '.' : text[i];
    }
    // "1.234,5" has two marks and is refused; "1,5" has one and reads as 1.5.
    if (marks > 1) return false;
    const char* end = buffer.data() + text.size();
    const auto [ptr, ec] = std::from_chars(buffer.data(), end, value);
    // Text left over, as in "12x", fails here although `value` is already set, so `value` counts
    // only on true.
    return ec == std::errc() && ptr == end;
}

}  // namespace tovelmark::output
