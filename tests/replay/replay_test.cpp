/*
 * Plays short scripts through Run with string streams in place of files, and checks the exit
 * status, the output and the messages. Play sets up the streams and returns all three results;
 * Records parses a trace line by line, so that index 0 is the start-up and the later ones follow
 * the script. Table and CSV output are compared as text. Field quoting and the escaping of echoed
 * input are also called directly, and a stream buffer that refuses all bytes stands in for a
 * failing output.
 */
#include "replay/replay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "platform/safe_echo.h"
#include "replay/csv_writer.h"

namespace tovelmark::replay {
namespace {

using Json = nlohmann::json;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result Play(const std::string& script, Format format) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    Options options;
    options.format = format;
    const int status = Run(in, out, err, options);
    return {status, out.str(), err.str()};
}

// The inner call passes a Format, so it reaches the overload above and does not call itself.
Result Play(const std::string& script, bool trace) { return Play(script, trace ? Format::Trace : Format::Table); }

std::vector<Json> Records(const std::string& jsonl) {
    std::vector<Json> records;
    std::istringstream lines(jsonl);
    // Json::parse throws on anything but one complete value, so a blank or broken line in the
    // trace fails the test by itself.
    for (std::string line; std::getline(lines, line);) records.push_back(Json::parse(line));
    return records;
}

TEST(Replay, TraceHasOneRecordForStartUpAndEachActionLine) {
    const Result r = Play("# a comment\r\n17\r\n5a\r\n:click Button2\n:check CheckBox1 on\n5", true);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.err, "");
    const std::vector<Json> records = Records(r.out);
    ASSERT_EQ(records.size(), 6u);  // start-up, 17, 5a, click, check (no change), 5; the comment gives none

    const Json& start = records[0];
    // Looked up in the raw text, because a parsed Json object keeps its keys sorted and no longer
    // tells which one was written first.
    EXPECT_TRUE(r.out.starts_with("{\"format\":1,"));  // every record names its layout's version first
    for (const Json& record : records) EXPECT_EQ(record["format"], 1);
    EXPECT_EQ(start["line"], 0);
    EXPECT_TRUE(start["input"].is_null());
    EXPECT_TRUE(start["error"].is_null());
    EXPECT_EQ(start["state"]["Balance"], 1000);
    EXPECT_EQ(start["state"]["GamePermanence"], Json(std::vector<int>(37, 0)));
    EXPECT_EQ(start["state"]["BetBoard"].size(), 37u);
    EXPECT_EQ(start["labels"]["Label53"], "Zähler");
    EXPECT_EQ(start["labels"]["Label38"], "--");
    EXPECT_EQ(start["colours"]["Label38"], "000000");
    EXPECT_EQ(start["focus"], "Edit1");
    EXPECT_EQ(start["stayOnTop"], false);

    EXPECT_EQ(records[1]["line"], 2);
    EXPECT_EQ(records[1]["input"], "17");  // without "\r"
    EXPECT_EQ(records[1]["state"]["CoupCount"], 1);
    EXPECT_EQ(records[1]["labels"]["Label38"], "17");

    // A failed entry does not end the run: its record carries the message, the rejected text stays
    // in Edit1, and the following lines are still played. It counts no coup, so 17 is coup 1 and
    // the final 5 is coup 2.
    EXPECT_EQ(records[2]["error"], "'5a' ist kein gültiger Integerwert.");
    EXPECT_EQ(records[2]["edit1"], "5a");

    EXPECT_EQ(records[3]["focus"], "Button2");
    EXPECT_EQ(records[3]["stayOnTop"], true);

    EXPECT_EQ(records[4]["line"], 5);
    EXPECT_EQ(records[4]["focus"], "Button2");  // already checked: no click

    EXPECT_EQ(records[5]["line"], 6);  // the last line counts without a final line end
    EXPECT_EQ(records[5]["state"]["CoupCount"], 2);
}

TEST(Replay, APreludeReachesTheStartUp) {
    const std::vector<Json> with = Records(Play(":text Edit29 1\n# kept\n:check CheckBox4 on\n:start\n17\n", true).out);
    ASSERT_EQ(with.size(), 2u);  // the start-up and the spin: the prelude gives no record
    EXPECT_EQ(with[0]["state"]["GameStart"], 1);
    EXPECT_EQ(with[1]["line"], 5);

    // Without ":start" the same lines come after the start-up, which read the defaults.
    const std::vector<Json> without = Records(Play(":text Edit29 1\n:check CheckBox4 on\n17\n:start\n", true).out);
    // Here each of the four lines is an action with a record of its own, ":start" included,
    // besides the start-up.
    ASSERT_EQ(without.size(), 5u);
    EXPECT_EQ(without[0]["state"]["GameStart"], 2);
    EXPECT_EQ(without[1]["line"], 1);
    EXPECT_EQ(without[3]["line"], 3);
}

TEST(Replay, GridAndColumnInTheTrace) {
    const std::vector<Json> records = Records(Play("17\n5\n", true).out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2]["line"], 2);
    // The cells come as 5 before 17 although 17 was entered first.
    EXPECT_EQ(records[2]["visibleCells"], Json({5, 17}));
    EXPECT_EQ(records[2]["colours"]["Label38"], "FF0000");
}

TEST(Replay, InvalidUtf8InAnInputIsReplaced) {
    const Result r = Play("\xff\xfe\n", true);
    const std::vector<Json> records = Records(r.out);
    ASSERT_EQ(records.size(), 2u);
    // Neither FF nor FE can occur in UTF-8, so the two bytes become two replacement characters, EF
    // BF BD each.
    EXPECT_EQ(records[1]["input"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(records[1]["error"], "'\xEF\xBF\xBD\xEF\xBF\xBD' ist kein gültiger Integerwert.");

    // A NUL inside the text stays in the message.
    constexpr char kLine[] = "5\0x\n";
    // The escape \0 ends before the x, which is no octal digit, so the array holds a NUL followed
    // by an x.
    constexpr char kMessage[] = "'5\0x' ist kein gültiger Integerwert.";
    // Built with an explicit length, since a plain C string would end at the NUL after "5". The
    // array size counts the closing NUL too, hence the minus one.
    const std::vector<Json> nul = Records(Play(std::string(kLine, sizeof kLine - 1), true).out);
    EXPECT_EQ(nul[1]["error"], std::string(kMessage, sizeof kMessage - 1));
}

TEST(Replay, TextsThatEscapeToTheWidestFormFitTheirRecord) {
    // Every control byte becomes six ("\u0001"), in the input, the error and Edit1 alike.
    const std::string line(100000, '\x01');
    // In each of the two records the 100000 bytes appear three times at six characters each, about
    // 1.8 million in all. Entering the line twice checks that a second record of that size comes
    // out whole as well.
    const Result r = Play(line + "\n" + line + "\n", true);
    const std::vector<Json> records = Records(r.out);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 1; i < records.size(); ++i) {
        EXPECT_EQ(records[i]["input"], line);
        EXPECT_EQ(records[i]["edit1"], line);
        EXPECT_EQ(records[i]["error"], "'" + line + "' ist kein gültiger Integerwert.");
    }
}

TEST(Replay, ABadActionLineStopsWithItsNumberAndKeepsWhatWasWritten) {
    const Result r = Play("17\n# fine\n:click Label5\n5\n", true);
    EXPECT_EQ(r.status, kExitBadInput);
    EXPECT_EQ(r.err, "Zeile 3: 'Label5' ist kein Knopf\n");
    // The start-up and "17" were written before the bad line; the "5" behind it is not played.
    EXPECT_EQ(Records(r.out).size(), 2u);

    const Result table = Play("17\n:nope\n", false);
    EXPECT_EQ(table.status, kExitBadInput);
    EXPECT_EQ(table.err, "Zeile 2: unbekannter Befehl ':nope'\n");
    EXPECT_NE(table.out.find("      1   17"), std::string::npos);
}

TEST(Replay, CsvHasTheTableValuesAndReportsLinesWithoutCoup) {
    const Result csv = Play("17\n37\n5\n", Format::Csv);
    EXPECT_EQ(csv.status, kExitOk);
    EXPECT_EQ(csv.out,
              "Coup;Zahl;Spiel;Restanten;Einsatz;Gewinn;Saldo;Endsaldo;Satz\n"
              "1;17;1;-;0;0;1000;1000;-\n"
              "2;5;2;35;2;0;1000;1000;5 17\n");
    // With CSV the count of skipped lines goes to the error stream, so the output holds nothing
    // but rows. The table below prints the same count in its output.
    EXPECT_EQ(csv.err, "Zeile 2: keine Zahl von 0 bis 36: '37'\nZeilen ohne Coup: 1\n");

    const Result table = Play("17\n37\n5\n", Format::Table);
    EXPECT_NE(table.out.find("      2    5     2        35       2      0        1000        1000  5 17\n"),
              std::string::npos);
    EXPECT_NE(table.out.find("Zeilen ohne Coup: 1\n"), std::string::npos);
}

TEST(Replay, CsvFieldsAreQuotedOnlyWhereTheyMust) {
    // A separator, a quote or a line break forces quotes around the field, and quotes inside are
    // doubled: say "x" becomes "say ""x""". An empty field stays empty.
    const struct {
        std::string_view text;
        std::string_view field;
    } cases[] = {{"12", "12"}, {"", ""}, {"a;b", "\"a;b\""}, {"say \"x\"", "\"say \"\"x\"\"\""}, {"a\nb", "\"a\nb\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        output::AppendCsvField(out, c.text);
        EXPECT_EQ(out, c.field);
    }
}

TEST(Replay, InputIsReadWholeWhateverItsFraming) {
    const std::string many_lines = [] {
        std::string s;
        // The remainder keeps every line within 0 to 36, so each counts as a coup. 37 lines take
        // 101 bytes, which makes about 109 KB in all.
        for (int i = 0; i < 40000; ++i) s += std::to_string(i % 37) + "\n";  // several read blocks
        return s;
    }();
    // A mark left in front of the first line would spoil its 17 and give one coup instead of two.
    // The 300000 ones are no valid entry, so only the 5 behind them counts, which also shows that
    // reading goes on after an overlong line.
    const struct {
        std::string name;
        std::string input;
        std::string expected_summary;
    } cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "17\r\n5",
         "Coups: 2 "},
        {"no final line end", "17\n5", "Coups: 2 "},
        {"many blocks", many_lines, "Coups: 40000 "},
        {"a long line", std::string(300000, '1') + "\n5\n", "Coups: 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Play(c.input, Format::Table);
        EXPECT_EQ(r.status, kExitOk);
        // The line break in front ties the match to the start of a line, and the blank at the end
        // keeps "Coups: 2 " from matching "Coups: 20".
        EXPECT_NE(r.out.find("\n" + c.expected_summary), std::string::npos) << r.out.substr(r.out.size() - 100);
    }
}

TEST(Replay, EchoedInputIsSafe) {
    // Control bytes and bytes that form no valid UTF-8 become \x and two upper-case digits, while
    // a valid "ä" stays. A backslash is doubled, so an escape in the echo cannot be mistaken for
    // one typed in the input. Of 45 sevens the first 40 are shown, followed by the full length in
    // bytes.
    const struct {
        std::string input;
        std::string echo;
    } cases[] = {
        {"5a", "5a"},
        {"Zähler", "Zähler"},
        {std::string("a\x01\x7f\tb\\", 6), "a\\x01\\x7F\\tb\\\\"},
        {"\xff\xc3", "\\xFF\\xC3"},
        {std::string("\0x", 2), "\\x00x"},
        {std::string(45, '7'), std::string(40, '7') + "… (45 Bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.echo);
        EXPECT_EQ(SafeEcho(c.input), c.echo);
    }
    const Result r = Play(std::string(5000, 'x') + "\n", Format::Table);
    EXPECT_EQ(r.err, "Zeile 1: '" + std::string(40, 'x') + "… (5000 Bytes)' ist kein gültiger Integerwert.\n");
}

// A script's bytes never reach the terminal raw: every message that quotes a line escapes it
// as SafeEcho does, whichever message it is.
TEST(Replay, MessagesQuotingAScriptLineHoldNoControlByte) {
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {":\x1b]0;X\x07\x1b[2J", "Zeile 2: unbekannter Befehl ':\\x1B]0;X\\x07\\x1B[2J'\n"},
        {":click Button\x1b[2J", "Zeile 2: unbekanntes Steuerelement 'Button\\x1B[2J'\n"},
        {":check CheckBox6 \x1b[2J", "Zeile 2: :check braucht 'on' oder 'off', nicht '\\x1B[2J'\n"},
        {":entry \\\x1b", "Zeile 2: unbekannte Escape-Folge '\\\\\\x1B'\n"},
        {"\x1b[2J", "Zeile 2: '\\x1B[2J' ist kein gültiger Integerwert.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = Play("5\n" + c.line + "\n", Format::Table);
        EXPECT_EQ(r.err, c.message);
        // Where char is signed, the bytes of a letter such as "ü" are negative and would fail the
        // comparison without the cast. Only the line break is allowed below 0x20.
        for (char b : r.err + r.out) EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 || b == '\n') << int(b);
    }
}

TEST(Replay, BinaryInputIsRefusedBeforeAnyOutput) {
    for (Format format : {Format::Table, Format::Csv}) {
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // E would become part of it. The length is passed because the NULs would end a C string.
        const Result r = Play(std::string("\x7f"
                                          "ELF\0\0\0\n17\n",
                                          9),
                              format);
        EXPECT_EQ(r.status, kExitBadInput);
        // Not even a header may have been written, so the check has to come before the first
        // output.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Binärdatei"), std::string::npos);
    }
}

// Takes a few bytes, then fails every write, as a full disk does.
class FullBuffer : public std::streambuf {
protected:
    // No put area is ever set, so a single character goes straight to overflow, and the eof it
    // returns makes the stream record an error.
    int overflow(int) override { return traits_type::eof(); }
    // Reporting 0 characters written makes a block write fail in the same way.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Replay, AWriteErrorIsAFailure) {
    for (Format format : {Format::Table, Format::Csv, Format::Trace}) {
        FullBuffer full;
        std::ostream out(&full);
        std::istringstream in("17\n5\n");
        std::ostringstream err;
        // An ostream does not throw by default, so the failure shows only in its state, and Run
        // has to turn that into a status and a message.
        EXPECT_EQ(replay::Run(in, out, err, Options{format}), kExitWriteError);
        EXPECT_NE(err.str().find("Schreibfehler"), std::string::npos);
    }
}

}  // namespace
}  // namespace tovelmark::replay
