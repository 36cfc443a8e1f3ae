#include "replay/replay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>


namespace tovelmark::replay {
namespace {

using Json = nlohmann::json;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result Play(const std::string& script, bool trace) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    Options options;
    options.trace = trace;
    const int status = Run(in, out, err, options);
    return {status, out.str(), err.str()};
}

std::vector<Json> Records(const std::string& jsonl) {
    std::vector<Json> records;
    std::istringstream lines(jsonl);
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

    EXPECT_EQ(records[2]["error"], "'5a' ist kein gültiger Integerwert.");
    EXPECT_EQ(records[2]["edit1"], "5a");

    EXPECT_EQ(records[3]["focus"], "Button2");
    EXPECT_EQ(records[3]["stayOnTop"], true);

    EXPECT_EQ(records[4]["line"], 5);
    EXPECT_EQ(records[4]["focus"], "Button2");  // already checked: no click

    EXPECT_EQ(records[5]["line"], 6);  // the last line counts without a final line end
    EXPECT_EQ(records[5]["state"]["CoupCount"], 2);
}

TEST(Replay, GridAndColumnInTheTrace) {
    const std::vector<Json> records = Records(Play("17\n5\n", true).out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2]["line"], 2);
    EXPECT_EQ(records[2]["visibleCells"], Json({5, 17}));
    EXPECT_EQ(records[2]["colours"]["Label38"], "FF0000");
}

TEST(Replay, InvalidUtf8InAnInputIsReplaced) {
    const Result r = Play("\xff\xfe\n", true);
    const std::vector<Json> records = Records(r.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["input"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(records[1]["error"], "'\xEF\xBF\xBD\xEF\xBF\xBD' ist kein gültiger Integerwert.");

    // A NUL inside the text stays in the message.
    constexpr char kLine[] = "5\0x\n";
    constexpr char kMessage[] = "'5\0x' ist kein gültiger Integerwert.";
    const std::vector<Json> nul = Records(Play(std::string(kLine, sizeof kLine - 1), true).out);
    EXPECT_EQ(nul[1]["error"], std::string(kMessage, sizeof kMessage - 1));
}

TEST(Replay, ABadActionLineStopsWithItsNumberAndKeepsWhatWasWritten) {
    const Result r = Play("17\n# fine\n:click Label5\n5\n", true);
    EXPECT_EQ(r.status, kExitBadInput);
    EXPECT_EQ(r.err, "Zeile 3: 'Label5' ist kein Knopf\n");
    EXPECT_EQ(Records(r.out).size(), 2u);

    const Result table = Play("17\n:nope\n", false);
    EXPECT_EQ(table.status, kExitBadInput);
    EXPECT_EQ(table.err, "Zeile 2: unbekannter Befehl ':nope'\n");
    EXPECT_NE(table.out.find("      1   17"), std::string::npos);
}

}  // namespace
}  // namespace tovelmark::replay
