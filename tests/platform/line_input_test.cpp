/*
 * Checks a line reader that works with limits on the length of a line and on the size of the whole
 * input. Next is called until it returns false, and only then does stopped() tell whether the
 * input ended or a limit or read error cut it short. The helper Read folds lines and outcome into
 * one text, so a row compares the content and the way reading stopped at once.
 */
#include "platform/line_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tovelmark {
namespace {

// Reads `input` whole and shows what came: the lines joined with "|", then how reading stopped.
std::string Read(const std::string& input, InputLimits limits) {
    std::istringstream in(input);
    LineInput reader(in, limits);
    std::string seen;
    std::string_view line;
    while (reader.Next(line)) seen += std::string(line) + "|";
    switch (reader.stopped()) {
        case LineInput::Stop::None: return seen + "end";
        case LineInput::Stop::ReadError: return seen + "read error";
        case LineInput::Stop::LineTooLong:
            // Three bytes are enough to show that the start of the long line was kept, and they
            // keep the expected text short.
            return seen + "too long:" + std::string(reader.too_long_start().substr(0, 3));
        case LineInput::Stop::TooBig: return seen + "too big";
    }
    return seen;
}

TEST(LineInput, LinesAndLimits) {
    // Inputs of kBlock + 5 and 3 * kBlock bytes cannot fit in one block, so their lines have to be
    // put together across an edge.
    constexpr std::size_t kBlock = 1 << 16;  // the reader's block: lines across its edges
    const std::string at_limit(10, 'a');
    // A row with one number in its limits sets the line length and leaves the byte limit at its
    // default. In {10, 4} the input "1\n2\n" is exactly 4 bytes and passes; the third line brings
    // it to 6 and stops reading.
    const struct {
        const char* name;
        std::string input;
        InputLimits limits;
        std::string seen;
    } cases[] = {
        {"lines", "1\n22\n\n333", {10}, "1|22||333|end"},
        {"byte order mark dropped",
         "\xEF\xBB\xBF"
         "7\n",
         {10},
         "7|end"},
        {"line at the limit", at_limit + "\nb", {10}, at_limit + "|b|end"},
        {"line over the limit", "x\n" + at_limit + "a\nb\n", {10}, "x|too long:aaa"},
        {"last line over the limit", at_limit + "a", {10}, "too long:aaa"},
        {"long line across blocks",
         std::string(kBlock + 5, 'c') + "\nd",
         {kBlock + 5},
         std::string(kBlock + 5, 'c') + "|d|end"},
        {"endless word", std::string(3 * kBlock, 'w'), {kBlock}, "too long:www"},
        {"within the byte limit", "1\n2\n", {10, 4}, "1|2|end"},
        {"over the byte limit", "1\n2\n3\n", {10, 4}, "1|2|too big"},
        {"many lines across blocks", std::string(kBlock, '\n'), {10, 2 * kBlock}, std::string(kBlock, '|') + "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.input, c.limits), c.seen);
    }
}

TEST(LineInput, TellsALastLineWithoutItsEnd) {
    std::istringstream in("1\n2");
    LineInput reader(in, InputLimits{});
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_TRUE(reader.last_line_ended());
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "2");
    // The last line is still delivered without a newline; only last_line_ended() tells it from a
    // complete one.
    EXPECT_FALSE(reader.last_line_ended());
    EXPECT_FALSE(reader.Next(line));
}

TEST(LineInput, LimitsAreStatedInPowersOf1024) {
    // 65536 is 64 times 1024. The last value, 1000, is no whole number of KB and is therefore
    // stated in bytes.
    EXPECT_EQ(LimitText(64 * 1024), "64 KB");
    EXPECT_EQ(LimitText(std::uint64_t{1} << 30), "1 GB");
    EXPECT_EQ(LimitText(1000), "1000 Bytes");
}

}  // namespace
}  // namespace tovelmark
