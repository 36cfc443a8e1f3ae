/*
 * Pins how whole numbers, doubles and texts already formatted by C become German text, with dots
 * between groups of three digits, a decimal comma and one of two minus signs. Each table row is
 * checked twice, once with Minus::Hyphen against the text as written and once with the default
 * argument against ForPeople of that text, so one table covers both forms. Separate tests spell
 * out the bytes of the sign and check the length of the largest double, which the tables do not
 * reach.
 */
#include "output/german_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tovelmark::output {
namespace {

// The tables below are written with the ASCII hyphen, as files for programs get it; a text for
// people has the minus sign U+2212 in its place, the first character only.
std::string ForPeople(std::string text) {
    // Only a leading hyphen is replaced, so an exponent keeps its own: "-1,2e-07" changes at the
    // front and still ends in "e-07".
    if (text.starts_with('-')) text.replace(0, 1, "\u2212");
    return text;
}

TEST(GroupedText, DotsBetweenEachThreeDigits) {
    struct Case {
        const char* name;
        std::int64_t value;
        const char* text;
    };
    // The least value is listed because its magnitude, 9223372036854775808, does not fit in
    // std::int64_t; negating it before grouping would overflow. The values 999 and 1000 stand on
    // both sides of the first dot.
    const Case cases[] = {
        {"zero", 0, "0"},
        {"three digits", 999, "999"},
        {"four digits", 1000, "1.000"},
        {"seven digits", 1089156, "1.089.156"},
        {"negative", -12000, "-12.000"},
        {"negative short", -5, "-5"},
        {"largest", std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807"},
        {"least", std::numeric_limits<std::int64_t>::min(), "-9.223.372.036.854.775.808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupedText(c.value, Minus::Hyphen), c.text) << c.name;
        EXPECT_EQ(GroupedText(c.value), ForPeople(c.text)) << c.name;
    }
}

TEST(GermanNumber, DecimalCommaNoSignOnZeroAndGroupingOnlyWhereAsked) {
    struct Case {
        const char* name;
        double value;
        int decimals;
        const char* plain;
        const char* grouped;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The sign depends on the rounded digits, not on the value: -0.04 at one decimal leaves only
    // zeros and loses it, while -0.05001 becomes -0,1. Both 0.25 and 2.5 are exact in binary,
    // hence true ties, and go to the even digit: 0,2 and 2.
    const Case cases[] = {
        {"zero", 0.0, 1, "0,0", "0,0"},
        {"negative zero", -0.0, 1, "0,0", "0,0"},
        {"rounds to zero from below", -0.04, 1, "0,0", "0,0"},
        {"rounds away from zero", -0.05001, 1, "-0,1", "-0,1"},
        {"half rounds as printf (binary value below)", 0.25, 1, "0,2", "0,2"},
        {"no decimals", 2.5, 0, "2", "2"},
        {"thousands", 29436.62, 1, "29436,6", "29.436,6"},
        {"negative thousands", -1000.0, 2, "-1000,00", "-1.000,00"},
        {"millions", 1234567.891, 3, "1234567,891", "1.234.567,891"},
        {"four decimals", 0.00012, 4, "0,0001", "0,0001"},
        {"house edge", 100.0 / 37.0, 2, "2,70", "2,70"},
        {"infinity", inf, 1, "inf", "inf"},
        {"negative infinity", -inf, 1, "-inf", "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GermanDecimal(c.value, c.decimals, Minus::Hyphen), c.plain) << c.name;
        EXPECT_EQ(GermanGrouped(c.value, c.decimals, Minus::Hyphen), c.grouped) << c.name;
        EXPECT_EQ(GermanDecimal(c.value, c.decimals), ForPeople(c.plain)) << c.name;
        EXPECT_EQ(GermanGrouped(c.value, c.decimals), ForPeople(c.grouped)) << c.name;
    }
}

TEST(GermanNumber, TheMinusSignIsUPlus2212) {
    // The expected bytes are the UTF-8 form of U+2212. The literal is split because a hex escape
    // takes in all hex digits that follow, so "\x92" directly before "16" would be read as one
    // longer escape.
    EXPECT_EQ(GermanDecimal(-16.4, 1),
              "\xe2\x88\x92"
              "16,4");
    EXPECT_EQ(GroupedText(-16),
              "\xe2\x88\x92"
              "16");
    EXPECT_EQ(GermanDecimal(-16.4, 1, Minus::Hyphen), "-16,4");
}

TEST(GermanNumber, TheLargestDoubleIsWrittenWhole) {
    const std::string text = GermanDecimal(std::numeric_limits<double>::max(), 1);
    // The largest double is about 1.8e308 and so has 309 digits before the comma; the comma and
    // one decimal make 311 characters.
    EXPECT_EQ(text.size(), 309u + 2u);
    EXPECT_TRUE(text.starts_with("17976931348623157")) << text;
    EXPECT_TRUE(text.ends_with(",0")) << text;
}

TEST(GermanFromC, CommaForThePointAndNoSignWithoutANonzeroDigit) {
    struct Case {
        const char* name;
        const char* c_text;
        const char* german;
    };
    // The sign is judged here by the text alone: without a digit from 1 to 9 the minus goes. That
    // is why "-inf" loses it, although GermanDecimal keeps it for the same value.
    const Case cases[] = {
        {"fixed", "3.25", "3,25"},
        {"plus sign kept", "+0.00", "+0,00"},
        {"minus zero", "-0.00", "0,00"},
        {"negative", "-1.50", "-1,50"},
        {"exponent", "1.2e+07", "1,2e+07"},
        {"negative exponent", "-1.2e-07", "-1,2e-07"},
        {"whole", "42", "42"},
        {"negative infinity loses its sign", "-inf", "inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GermanFromC(c.c_text, Minus::Hyphen), c.german) << c.name;
        EXPECT_EQ(GermanFromC(c.c_text), ForPeople(c.german)) << c.name;
    }
}

}  // namespace
}  // namespace tovelmark::output
