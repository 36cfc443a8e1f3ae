// Fuzzes the reader of a table of expected sleeper counts (tovelmark-backtest --erwartung FILE)
// with arbitrary bytes in a file: it either refuses the file with InputError or gives 37 counts
// that, written back one a line, read as the same table.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "backtest/grid.h"
#include "fuzz_check.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

std::string TempPath(const char* what) {
    return "/tmp/tovelmark-expected-fuzz-" + std::to_string(::getpid()) + "-" + what;
}

void WriteFile(const std::string& path, const char* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = TempPath("in");
    WriteFile(path, reinterpret_cast<const char*>(data), size);
    std::vector<backtest::ExpectedTable> tables;
    try {
        tables = backtest::ParseExpectedTables(path);
    } catch (const backtest::InputError& e) {
        Check(std::string(e.what()).starts_with("--erwartung: "));
        return 0;
    }
    Check(tables.size() == 1);
    std::string lines;
    for (const std::int32_t count : tables[0].counts) lines += std::to_string(count) + '\n';
    const std::string again_path = TempPath("again");
    WriteFile(again_path, lines.data(), lines.size());
    const std::vector<backtest::ExpectedTable> again = backtest::ParseExpectedTables(again_path);
    Check(again.size() == 1 && again[0].counts == tables[0].counts);
    return 0;
}
