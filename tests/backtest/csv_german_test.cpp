// What a German spreadsheet reads from the CSV files: every number a number, the same value.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/report.h"
#include "output/csv_field.h"

namespace tovelmark {
namespace {

// A German locale's reading of a number, as a spreadsheet set to German reads a cell.
std::optional<double> GermanReading(const std::string& text) {
    bool ok = false;
    const double value = QLocale(QLocale::German, QLocale::Germany).toDouble(QString::fromStdString(text), &ok);
    if (!ok) return std::nullopt;
    return value;
}

TEST(CsvDecimal, ReadsBackExactlyInAGermanLocale) {
    struct Case {
        const char* name;
        double value;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"house edge", -1.0 / 37},
             {"small p", 1.234e-7},
             {"tiny p", 5e-300},
             {"whole", 3},
             {"zero", 0},
             {"large", 123456.75},
             {"one", 1},
             {"negative z", -2.5758293035489},
         }) {
        SCOPED_TRACE(c.name);
        // The comparisons below are exact, with no tolerance. A value such as -1.0 / 37 has no
        // finite decimal form, so it comes back equal only if enough digits are written.
        const std::string text = output::CsvDecimal(c.value);
        EXPECT_EQ(text.find('.'), std::string::npos) << text;
        EXPECT_EQ(GermanReading(text), c.value) << text;
        double back = 0;
        EXPECT_TRUE(output::ParseCsvDecimal(text, back)) << text;
        EXPECT_EQ(back, c.value);
    }
    // A decimal point, as earlier files wrote it, is what a German reading gets wrong.
    EXPECT_NE(GermanReading("0.125"), 0.125);
}

TEST(CsvDecimal, EveryNumberOfTheAnalysisTableIsANumberForAGermanReading) {
    std::vector<int> spins;
    // A fixed sequence within 0 to 36, the same on each run: 0, 7, 14, 22 and so on (i = 3 gives
    // 21 + 1).
    for (int i = 0; i < 500; ++i) spins.push_back((i * 7 + i / 3) % 37);
    const analysis::Analysis a = analysis::Analyse(spins);
    std::string csv;
    analysis::WriteCsvHeader(csv);
    analysis::WriteCsv(csv, "t", a);
    std::size_t rows = 0;
    // Starts behind the header's newline. Each row has to end in a newline: after the last one,
    // find + 1 equals csv.size() and the loop ends.
    for (std::size_t start = csv.find('\n') + 1; start < csv.size(); start = csv.find('\n', start) + 1) {
        const std::string line = csv.substr(start, csv.find('\n', start) - start);
        std::vector<std::string> fields;
        // For the last field semicolon is npos and substr clips the length to the end of the line,
        // so the field is stored before the break.
        for (std::size_t from = 0;;) {
            const std::size_t semicolon = line.find(';', from);
            fields.push_back(line.substr(from, semicolon - from));
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
        // One text field and six numbers. ASSERT, because more fields would index past the end of
        // expected.
        ASSERT_EQ(fields.size(), 7u) << line;
        const analysis::NumberStat& s = a.numbers[rows];
        const double expected[] = {
            static_cast<double>(s.number), static_cast<double>(s.count), s.expected, s.z, s.p, s.p_holm};
        for (std::size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(GermanReading(fields[i]), expected[i - 1]) << line;
        ++rows;
    }
    // Without this check a table with a header and no rows would pass, since the loop would
    // compare nothing.
    EXPECT_EQ(rows, a.numbers.size());
}

}  // namespace
}  // namespace tovelmark
