// The result documents as programs read them: JSON typed and versioned, CSV for German spreadsheets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/comparison.h"
#include "backtest/csv_reader.h"
#include "backtest/csv_writer.h"
#include "backtest/json_writer.h"
#include "backtest/result.h"
#include "backtest/settings.h"
#include "backtest/statistics.h"
#include "output/csv_field.h"

namespace tovelmark::backtest {
namespace {

using Json = nlohmann::json;

// Two runs: one with a stop value and a loss limit, one with both off and no stake.
std::vector<Row> TwoRows() {
    // The net of this run is 36 * 800 - 1200 * 25 = 28800 - 30000 = -1200, the figure the JSON
    // test expects under netto.
    Settings limited;
    limited.game_start = 3;
    limited.game_end = 30;
    limited.stop = 1100;
    limited.loss_limit = -50;
    RunFigures figures;
    figures.coups = 1500;
    figures.staked_coups = 1200;
    figures.units_staked = 1200 * 25;
    figures.units_won = 36 * 800;
    figures.max_drawdown = 321;
    figures.longest_dry = 4;
    Settings off;
    // Only the stop value has to be cleared by hand. The loss limit is off in default Settings, as
    // the null verlustgrenze of this run shows in the JSON test.
    off.stop.reset();
    std::vector<Row> rows = {MakeRow(0, limited, figures), MakeRow(1, off, RunFigures{})};
    // Runs once all rows exist: a Holm adjustment depends on how many p-values are compared, so a
    // row can't be adjusted alone.
    AdjustHolm(rows);
    return rows;
}

TEST(ResultJson, IsOneVersionedDocumentWithInputsSummaryAndTypedNumbers) {
    const std::vector<Row> rows = TwoRows();
    ResultInputs inputs;
    inputs.files = {"a.txt", "b.txt"};
    inputs.spins = {1000, 500};
    inputs.random_spins = 250;
    inputs.seed = 99;
    inputs.replicates = 0;
    inputs.shard = 2;
    inputs.shards = 3;
    inputs.grid_runs = 6;
    std::string text;
    WriteJson(text, rows, inputs);
    const Json doc = Json::parse(text);

    // Checked on the raw text because nlohmann::json sorts object keys by default, so the parsed
    // document can't show which key was written first.
    EXPECT_TRUE(text.starts_with("{\n \"format\": 1,")) << text.substr(0, 40);  // first, for a reader that streams
    EXPECT_EQ(doc["format"], 1);
    EXPECT_EQ(doc["programm"], "tovelmark-backtest");
    const Json& in = doc["eingaben"];
    // Names and spin counts are two parallel vectors in ResultInputs; the writer joins them by
    // index, so a.txt gets 1000 and b.txt 500.
    EXPECT_EQ(in["dateien"], Json::parse(R"([{"name":"a.txt","spins":1000},{"name":"b.txt","spins":500}])"));
    EXPECT_EQ(in["zufall"], 250);
    EXPECT_EQ(in["seed"], 99);
    EXPECT_EQ(in["shard"], Json::parse(R"({"teil":2,"von":3})"));
    EXPECT_EQ(in["rasterLaeufe"], 6);
    EXPECT_TRUE(in["einstellungen"].is_null());

    // The summary is held against Compare and ComparisonNote on the same rows. This shows that the
    // writer passes their results on, not that those results are right.
    const Comparison c = Compare(rows);
    const Json& summary = doc["zusammenfassung"];
    EXPECT_EQ(summary["laeufe"], 2);
    EXPECT_EQ(summary["verglichen"], c.compared);
    EXPECT_EQ(summary["mitRegel"], c.with_rule);
    EXPECT_EQ(summary["hinweis"], ComparisonNote(rows));

    // ASSERT, because operator[] on a const JSON array does not check its index.
    ASSERT_EQ(doc["laeufe"].size(), 2u);
    const Json& first = doc["laeufe"][0];
    // A JSON string never equals a number in nlohmann::json, so a value written as "3" in quotes
    // would fail here.
    EXPECT_EQ(first["spielstart"], 3);  // numbers, not texts
    EXPECT_EQ(first["spielende"], 30);
    EXPECT_EQ(first["stop"], 1100);
    EXPECT_EQ(first["verlustgrenze"], -50);
    EXPECT_EQ(first["netto"], 36 * 800 - 1200 * 25);
    EXPECT_TRUE(first["rendite"].is_number_float());
    const Json& second = doc["laeufe"][1];
    EXPECT_TRUE(second["stop"].is_null());  // off
    EXPECT_TRUE(second["verlustgrenze"].is_null());
    EXPECT_TRUE(second["rendite"].is_null());  // nothing staked
    // One naming style: every key is camelCase, letters and digits only.
    const auto camel = [](const std::string& key) {
        // The cast is needed because islower is undefined for a negative char, which a non-ASCII
        // byte can be. mitRegel passes; MitRegel and mit_regel don't.
        return !key.empty() && std::islower(static_cast<unsigned char>(key[0])) &&
               key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ==
                   std::string::npos;
    };
    // items() stays on one level: the key shard is checked, but the keys teil and von inside it
    // are not.
    for (const Json* object : {&doc, &in, &summary, &first}) {
        for (const auto& [key, value] : object->items()) EXPECT_TRUE(camel(key)) << key;
    }
}

TEST(ResultJson, AMergeNamesItsCsvFilesWithoutSeed) {
    ResultInputs inputs;
    inputs.files = {"teil1.csv", "teil2.csv"};
    // With merged set, the file names go under csvDateien without spin counts, so spins can stay
    // empty here.
    inputs.merged = true;
    std::string text;
    WriteJson(text, TwoRows(), inputs);
    const Json doc = Json::parse(text);
    EXPECT_EQ(doc["eingaben"]["csvDateien"], Json::parse(R"([{"name":"teil1.csv"},{"name":"teil2.csv"}])"));
    EXPECT_TRUE(doc["eingaben"]["seed"].is_null());
}

TEST(ResultCsv, DecimalsHaveACommaAndReadBackExactly) {
    const std::vector<Row> rows = TwoRows();
    std::string csv;
    WriteCsv(csv, rows);
    // Cuts out the first row after the header, without its newline. For "ab\ncd\n" the newlines
    // are at 2 and 5, so it takes 5 - 2 - 1 = 2 characters from position 3: "cd".
    const std::string first = csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n') - 1);
    EXPECT_EQ(first.find('.'), std::string::npos) << first;  // a point is a thousands separator in German
    // The rate is optional and is dereferenced below. The first run has units staked, so it must
    // have one.
    ASSERT_TRUE(rows[0].rate);
    EXPECT_NE(first.find(output::CsvDecimal(*rows[0].rate)), std::string::npos);
    // Makes sure that the rate really has decimals; a whole number would pass the point check
    // above without showing a comma.
    EXPECT_NE(output::CsvDecimal(*rows[0].rate).find(','), std::string::npos);
    std::istringstream in(csv);
    std::vector<Row> read = ReadCsv(in, "result");
    std::vector<Row> expected = rows;
    // Rows from ReadCsv have no Holm value, so it is cleared here before whole rows are compared.
    for (Row& r : expected) r.p_holm.reset();
    EXPECT_EQ(read, expected);
}

TEST(ResultCsv, MergeReadsDecimalPointsOfEarlierFilesAndRefusesOtherSettings) {
    // This header has no column for the loss limit. The reader must still accept it and fill in
    // "aus", as checked below.
    constexpr std::string_view kHeader =
        "Lauf;Spielstart;Spielende;Stop;Vergleich;Satz;Erwartung;Coups;Coups mit Einsatz;Einsatz;Gewinn;Netto;"
        "Rendite;KI unten;KI oben;Hausvorteil im KI;Max. Drawdown;Längste Serie ohne Gewinn;Stopps\n";
    std::istringstream old(std::string(kHeader) +
                           "0;2;37;1159;gleich;favoriten;standard;4;2;50;36;-14;-0.28;-0.5;0.1;ja;5;2;0\n");
    const std::vector<Row> rows = ReadCsv(old, "alt");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rate, -0.28);
    EXPECT_EQ(rows[0].loss_limit, "aus");

    struct Case {
        const char* name;
        const char* line;
    };
    // Each line spoils one field of an otherwise well-formed row, so the refusal can be put down
    // to that field. The last one writes the net as -1.400: a point followed by three digits must
    // not be read as either -1.4 or -1400.
    for (const Case& c : std::initializer_list<Case>{
             {"start no integer", "0;zwei;37;1159;gleich;favoriten;standard;4;2;50;36;-14;-0,28;-0,5;0,1;ja;5;2;0"},
             {"stop neither", "0;2;37;viel;gleich;favoriten;standard;4;2;50;36;-14;-0,28;-0,5;0,1;ja;5;2;0"},
             {"two decimal signs", "0;2;37;1159;gleich;favoriten;standard;4;2;50;36;-14;-0,2.8;-0,5;0,1;ja;5;2;0"},
             {"thousands", "0;2;37;1159;gleich;favoriten;standard;4;2;50;36;-1.400;-0,28;-0,5;0,1;ja;5;2;0"},
         }) {
        SCOPED_TRACE(c.name);
        std::istringstream in(std::string(kHeader) + c.line + "\n");
        EXPECT_THROW(ReadCsv(in, "x"), InputError);
    }
}

}  // namespace
}  // namespace tovelmark::backtest
