// Fuzzes the reader of the window's settings file, which the window and the command-line programs
// share, with arbitrary bytes: all or nothing (a problem leaves every default), the same reading
// twice, and a file with a problem never read as the defaults without one.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "session/kept_settings.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const session::KeptSettingsReading reading = session::ReadKeptSettings(text);
    if (reading.problem) {
        Check(reading.kept == session::KeptSettings{});
        Check(!reading.problem->empty());
    }
    Check(session::ReadKeptSettings(text) == reading);
    return 0;
}
