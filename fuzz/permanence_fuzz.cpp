// Fuzzes the permanence reader that tovelmark-backtest, tovelmark-analyse and the window's "open"
// share, with arbitrary bytes. It either refuses the input with PermanenceError or gives spins of
// 0 to 36; a plain permanence it read is read again, written one spin a line, as the same spins.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "session/permanence_file.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> spins;
    try {
        std::istringstream in(bytes);
        spins = session::ReadSpins(in, "f");
    } catch (const session::PermanenceError& e) {
        Check(std::string(e.what()).find("'f'") != std::string::npos);
        return 0;
    }
    Check(!spins.empty());
    for (const std::uint8_t spin : spins) Check(spin <= 36);
    if (bytes.find("tovelmark") != std::string::npos) return 0;  // a session: its coups, not its lines
    std::string lines;
    for (const std::uint8_t spin : spins) lines += std::to_string(spin) + '\n';
    std::istringstream again(lines);
    Check(session::ReadSpins(again, "f") == spins);
    return 0;
}
