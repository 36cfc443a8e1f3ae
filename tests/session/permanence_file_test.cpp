/*
 * Feeds text to ReadSpins and compares either the spins it gives or the message it refuses the
 * text with. The first line decides how the rest is read: after a session header the text counts
 * as a session, whose coups supply the spins, and otherwise each line must be a spin, a comment or
 * empty. SpinOfLine, which judges a single line, is tested on its own.
 */
#include "session/permanence_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "session/script.h"

namespace tovelmark::session {
namespace {

using Spins = std::vector<std::uint8_t>;

// The spins of `text`, or the message it was refused with.
std::string Read(const std::string& text) {
    std::istringstream in(text);
    try {
        std::string shown;
        for (std::uint8_t spin : ReadSpins(in, "p.txt")) shown += std::to_string(spin) + " ";
        return shown;
    } catch (const PermanenceError& e) {
        return e.what();
    }
}

// A last line without a line end counts as a spin in a plain list (the 3 after the last comment)
// but is dropped in a session, where it may be half written.
TEST(PermanenceFile, OneFormatForEveryProgram) {
    const std::string header = "# tovelmark 0.1.0 Sitzung\n";
    const struct {
        const char* name;
        std::string text;
        std::string read;
    } cases[] = {
        {"spins", "0\n17\n36\n", "0 17 36 "},
        {"comments, empty lines, CRLF and a byte order mark", "\xEF\xBB\xBF# Tisch 2\r\n17\r\n\r\n05\r\n# Ende\r\n3",
         "17 5 3 "},
        {"37", "17\n37\n", "'p.txt' Zeile 2: '37' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"a blank before", "17\n 12\n", "'p.txt' Zeile 2: ' 12' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"a sign", "+5\n", "'p.txt' Zeile 1: '+5' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"hexadecimal", "0x1\n", "'p.txt' Zeile 1: '0x1' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"a command", "17\n:click Button1\n",
         "'p.txt' Zeile 2: ':click Button1' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"nothing", "# nur ein Kommentar\n\n", "'p.txt' enthält keinen Spin"},
        // A saved session: the numbers of the coups it ran, not its settings, clicks or entries
        // that ran no coup (the window takes " 12" as 12; "x" and 40 run none).
        {"saved session", header + ":text Edit29 5\n:start\n17\n:click Button1\n 12\nx\n40\n:entry 3\n# Notiz\n",
         "17 12 3 "},
        {"journal with a torn last line", header + "# begonnen 15.12.2026 06:30:12 +0100\n17\n5\n3", "17 5 "},
        {"saved session whose last line has no line end", header + "17\n5", "17 5 "},
        {"session with a bad line", header + "17\n:clack\n", "'p.txt' Zeile 3: unbekannter Befehl ':clack'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.read);
    }
}

// The oversized lines are one byte over kLongestLine; in the comment the '#' is the extra byte.
// The NUL line is refused as no spin, with only 64 bytes counted in the message, and not as too
// long.
TEST(PermanenceFile, HostileInputEndsTheReadAtOnce) {
    std::string zeros;  // the first 40 of the 64 bytes shown, escaped
    for (int i = 0; i < 40; ++i) zeros += "\\x00";
    const struct {
        const char* name;
        std::string text;
        std::string read;
    } cases[] = {
        {"a line of NUL bytes", std::string(kLongestLine + 1, '\0'),
         "'p.txt' Zeile 1: '" + zeros + "… (64 Bytes)' ist kein Spin (keine Zahl von 0 bis 36)"},
        {"a long comment", "17\n#" + std::string(kLongestLine, 'x') + "\n", "'p.txt' Zeile 2 ist zu lang (über 4 MB)"},
        {"a long session line", "# tovelmark 0.1.0 Sitzung\n" + std::string(kLongestLine + 1, '7'),
         "'p.txt' Zeile 2 ist zu lang (über 4 MB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.read);
    }
}

// The last string is a digit outside ASCII, which must not count as a number.
TEST(PermanenceFile, SpinsAreDecimalNumbersFrom0To36) {
    for (int n = 0; n <= 36; ++n) EXPECT_EQ(SpinOfLine(std::to_string(n)), n);
    for (const char* line : {"", "37", "100", "-1", "+1", " 1", "1 ", "1a", "٣"}) {
        EXPECT_FALSE(SpinOfLine(line).has_value()) << line;
    }
}

}  // namespace
}  // namespace tovelmark::session
