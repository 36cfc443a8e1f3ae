/*
 * Checks the German messages of the command line: reading a bounded integer, translating the
 * parser's exceptions and wording a failed write. ReadInteger returns either a value or a problem
 * text, and the table compares both on each row, so a success must also leave the problem empty.
 * The parser's failures are provoked with a real CLI::App rather than built by hand, which ties
 * the expected texts to what the library throws.
 */
#include "platform/cli_messages.h"

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <limits>
#include <vector>

namespace tovelmark::cli {
namespace {

TEST(ReadInteger, TellsANumberTooLargeFromNoNumber) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        const char* problem;
    };
    // The row with 26 nines exceeds even 64 bits and must still be called too large, not
    // malformed; with a minus in front it is too small. Leading spaces, a fraction and a bare sign
    // are no integer.
    const Case cases[] = {
        {"37", 37, ""},
        {"-2147483648", kLow, ""},
        {"+5", 5, ""},
        {"2147483647", kHigh, ""},
        {"2147483648", std::nullopt, "'2147483648' ist zu groß (höchstens 2147483647)"},
        {"99999999999", std::nullopt, "'99999999999' ist zu groß (höchstens 2147483647)"},
        {"99999999999999999999999999", std::nullopt, "'99999999999999999999999999' ist zu groß (höchstens 2147483647)"},
        {"-2147483649", std::nullopt, "'-2147483649' ist zu klein (mindestens -2147483648)"},
        {"-99999999999999999999999999", std::nullopt,
         "'-99999999999999999999999999' ist zu klein (mindestens -2147483648)"},
        {"", std::nullopt, "'' ist keine ganze Zahl"},
        {"-", std::nullopt, "'-' ist keine ganze Zahl"},
        {"12a", std::nullopt, "'12a' ist keine ganze Zahl"},
        {"1.5", std::nullopt, "'1.5' ist keine ganze Zahl"},
        {" 1", std::nullopt, "' 1' ist keine ganze Zahl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IntegerReading r = ReadInteger(c.text, kLow, kHigh);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.problem, c.problem);
    }
    // The message names the bound that was passed in, here 1, not a limit of the type.
    EXPECT_EQ(ReadInteger("-1", 1, 4096).problem, "'-1' ist zu klein (mindestens 1)");
    // With the full 64-bit range the least value must still be read, and one above the largest
    // must be reported although no std::int64_t can hold it.
    EXPECT_EQ(ReadInteger("-9223372036854775808", INT64_MIN, INT64_MAX).value, INT64_MIN);
    EXPECT_EQ(ReadInteger("9223372036854775808", INT64_MIN, INT64_MAX).problem,
              "'9223372036854775808' ist zu groß (höchstens 9223372036854775807)");
}

// The parser's failures as the programs meet them, in German and naming the option.
TEST(GermanParseError, NamesTheOptionAndTheTrouble) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // The four rows fail in different ways: a text that is no number, an option without its value,
    // a flag given an unusable value, and a pair with only one of its two values.
    const Case cases[] = {
        {{"--zahl", "x"}, "--zahl: 'x' ist kein zulässiger Wert"},
        {{"--zahl"}, "--zahl: der Wert fehlt"},
        {{"--schalter=ja"}, "--schalter: 'ja' ist kein zulässiger Wert"},
        {{"--paar", "1"}, "--paar: Werte fehlen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CLI::App app("probe");
        int number = 0;
        bool flag = false;
        std::pair<int, int> pair;
        app.add_option("--zahl", number);
        app.add_flag("--schalter", flag);
        app.add_option("--paar", pair);
        // The parser takes the first entry as the program's name, so the arguments under test
        // start at the second.
        std::vector<const char*> argv = {"probe"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        try {
            app.parse(static_cast<int>(argv.size()), argv.data());
            // Without this line a command line that parsed without an exception would pass
            // unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const CLI::ParseError& e) {
            EXPECT_EQ(GermanParseError(e), c.message) << e.what();
        }
    }
}

TEST(Messages, StartWithTheProgramAndSayWhyAWriteFailed) {
    EXPECT_EQ(Prefixed("tovelmark-replay", "nur eine Datei"), "tovelmark-replay: nur eine Datei");
    // With error number 0 there is no reason to give, so the text ends before the colon.
    EXPECT_EQ(WriteFailure(0), "Schreibfehler bei der Ausgabe");
    // Finding the prefix at position 0 means the message starts with it. The reason after it comes
    // from the system and can differ, so the next check only asks that there is one.
    EXPECT_EQ(WriteFailure(ENOSPC).rfind("Schreibfehler bei der Ausgabe: ", 0), 0u);
    EXPECT_GT(WriteFailure(ENOSPC).size(), std::string("Schreibfehler bei der Ausgabe: ").size());
}

}  // namespace
}  // namespace tovelmark::cli
