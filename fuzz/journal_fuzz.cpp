// Fuzzes the journal reader with arbitrary bytes. Whatever a crash, a power cut or a hand left in
// the file, the reader must not fail, and what it calls the valid part must be exactly that: the
// same bytes read alone give the same actions without damage, each written back as this program
// writes it, and a session plays them.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "fuzz_check.h"
#include "session/journal.h"
#include "session/session.h"

namespace {

using namespace tovelmark;

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Window window(MainWindowDesign());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const session::JournalFile file = session::ParseJournal(bytes, window);
    Check(file.valid_bytes <= bytes.size());
    Check(file.header_bytes <= file.valid_bytes || file.actions.empty());

    const std::string_view valid = bytes.substr(0, file.valid_bytes);
    const session::JournalFile again = session::ParseJournal(valid, window);
    Check(again.actions == file.actions);
    Check(!again.damage && !again.torn_line_dropped);
    Check(again.valid_bytes == file.valid_bytes);
    // Nothing beyond the valid part unless it was damage or a torn last line.
    Check(file.valid_bytes == bytes.size() || file.damage || file.torn_line_dropped);

    if (file.appendable) {  // the bytes after the header are the actions as written
        std::string lines;
        for (const session::Action& a : file.actions) lines += session::FormatAction(a) + '\n';
        Check(valid.substr(file.header_bytes) == lines);
    }

    session::Session s([] { return std::string("15.12.2026"); }, nullptr);
    s.Activate();
    s.Load(file.actions);
    Check(s.actions() == file.actions);
    return 0;
}
