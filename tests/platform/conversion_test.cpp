/*
 * Pins the conversion between text and 32-bit integers in both directions. StrToInt is driven
 * through a table of accepted and rejected texts, then its error is checked for carrying the
 * offending text unchanged. IntToStr and FormatDecimal are compared with known texts and with
 * std::to_string, and a round trip joins the two directions.
 */
#include "platform/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tovelmark {
namespace {

// An optional rather than a special number marks rejection, since any std::int32_t can be a valid
// result.
struct Case {
    const char* text;
    std::optional<std::int32_t> value;  // nullopt: rejected
};

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal texts must fit the signed range, whereas hexadecimal ones may fill all 32 bits and are
// read as a bit pattern: $FFFFFFFF is -1, and a minus before it gives 1. Leading zeros do not
// count towards the width, so $000000001 is 1 while $100000000 needs a 33rd bit. Spaces may lead
// but not follow, a tab may do neither, and the sign stands before the prefix.
const Case kCases[] = {
    {"17", 17},
    {"0", 0},
    {"36", 36},
    {"09", 9},
    {"/5", std::nullopt},  // the bytes just below and above the digits
    {"5:", std::nullopt},
    {"-3", -3},
    {"+5", 5},
    {" 5", 5},
    {"   -12", -12},
    {"007", 7},
    {"999999999", 999999999},
    {"1000000000", 1000000000},
    {"0000000012", 12},
    {"2147483647", kMax},
    {"-2147483648", kMin},
    {"+2147483647", kMax},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$1F", 31},
    {"x1f", 31},
    {"X10", 16},
    {"0x10", 16},
    {"0XfF", 255},
    {"$FFFFFFFF", -1},
    {"$80000000", kMin},
    {"-$10", -16},
    {"-$80000000", kMin},
    {"-$FFFFFFFF", 1},
    {" +0x7FFFFFFF", kMax},
    {"$000000001", 1},
    {"$100000000", std::nullopt},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"5 ", std::nullopt},
    {"5a", std::nullopt},
    {"a5", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"- 5", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-$", std::nullopt},
    {"$G", std::nullopt},
    {"$$1", std::nullopt},
    {"0x0x1", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"\t5", std::nullopt},
    {"5\n", std::nullopt},
    {"１", std::nullopt},  // a full-width digit is no decimal digit
};

TEST(StrToInt, FollowsTheGrammar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            EXPECT_THROW(StrToInt(c.text), ConversionError);
        }
    }
}

TEST(StrToInt, ErrorNamesTheWholeTextUnchanged) {
    // The text " 27 " fails for its trailing space alone, and the message must show the spaces on
    // both sides.
    for (const char* text : {"5a", "", " 27 ", "größer"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' ist kein gültiger Integerwert");
            EXPECT_EQ(e.message(), e.what());
            EXPECT_EQ(e.text(), text);
        }
    }
}

TEST(StrToInt, MessageKeepsATextWithANulWhole) {
    // The explicit length keeps the NUL and the x; without it the string would end after "5",
    // which is a valid number.
    const std::string text("5\0x", 3);
    try {
        StrToInt(text);
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        // Compared through message() because what() is a C string, whose reading ends at the NUL.
        EXPECT_EQ(e.message(), "'" + text + "' ist kein gültiger Integerwert");
    }
}

TEST(IntToStr, PlainDecimalText) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1000), "1000");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(kMax), "2147483647");
    EXPECT_EQ(IntToStr(kMin), "-2147483648");
}

TEST(FormatDecimal, MatchesTheLibraryAtEveryDigitCount) {
    // The values stand on both sides of several powers of ten, where the digit count changes, and
    // include kMin, whose magnitude does not fit in std::int32_t.
    for (std::int32_t v :
         {0, 9, 10, 99, 100, 999, 1000, 1159, 9999, 10000, 123456789, kMax, -1, -9, -10, -100, -9999, -10000, kMin}) {
        DecimalBuffer buffer;
        EXPECT_EQ(FormatDecimal(v, buffer), std::to_string(v));
    }
}

TEST(IntToStr, RoundTripsThroughStrToInt) {
    // Both ends of the range are included, so the text written for kMin must be accepted again.
    for (std::int32_t v : {kMin, kMin + 1, -1000, -1, 0, 1, 36, 37, 1159, kMax}) {
        EXPECT_EQ(StrToInt(IntToStr(v)), v);
    }
}

}  // namespace
}  // namespace tovelmark
