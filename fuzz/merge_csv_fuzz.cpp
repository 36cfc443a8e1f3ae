// Fuzzes the reader of result CSVs (tovelmark-backtest --merge) with arbitrary bytes: it either
// refuses the input with InputError naming it or gives rows that, written as CSV and read again,
// are the same rows written the same way.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "backtest/csv_reader.h"
#include "backtest/csv_writer.h"
#include "fuzz_check.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<backtest::Row> rows;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        rows = backtest::ReadCsv(in, "f.csv");
    } catch (const backtest::InputError& e) {
        Check(std::string(e.what()).find("f.csv") != std::string::npos);
        return 0;
    }
    std::string written;
    backtest::WriteCsv(written, rows);
    std::istringstream in(written);
    const std::vector<backtest::Row> again = backtest::ReadCsv(in, "again.csv");
    Check(again.size() == rows.size());
    std::string rewritten;
    backtest::WriteCsv(rewritten, again);
    Check(rewritten == written);
    return 0;
}
