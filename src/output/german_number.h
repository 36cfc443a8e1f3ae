#pragma once

#include <cstdint>
#include <string>

namespace tovelmark::output {

// Numbers as a German reader reads them: a decimal comma, a dot between each three digits of a
// whole number where grouped, the minus sign U+2212 before a negative number ("−16,4"), and never
// "−0,0": a value that shows as zero carries no sign.
//
// The minus sign is for texts people read: windows, sentences, terminal tables (which pad by
// characters, not bytes: the sign takes three bytes in UTF-8). Files for programs (CSV, JSON) and
// tables padded by bytes ask for the ASCII hyphen.
enum class Minus { Sign, Hyphen };

// A whole number with thousands dots: "1.089.156", "−12.000". Every std::int64_t, its least too.
std::string GroupedText(std::int64_t value, Minus minus = Minus::Sign);

// `value` with `decimals` decimals, rounded as printf rounds, and a decimal comma: "29436,6",
// "−0,5", "0,0" for -0.04. Infinities and NaN as printf writes them, signed alike ("inf", "−nan").
std::string GermanDecimal(double value, int decimals, Minus minus = Minus::Sign);

// As GermanDecimal, with thousands dots in the whole part: "29.436,6", "−1.000,00".
std::string GermanGrouped(double value, int decimals, Minus minus = Minus::Sign);

// Text that printf wrote in the C locale for one number (any of its formats: "%+.2f", "%.1e"),
// turned German: the decimal point becomes a comma, a leading minus the minus sign, and a text
// without a nonzero digit loses its sign ("-0.00" reads "0,00"). An exponent's sign stays.
std::string GermanFromC(std::string c_text, Minus minus = Minus::Sign);

}  // namespace tovelmark::output
