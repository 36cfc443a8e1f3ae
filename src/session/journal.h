#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "session/script.h"

namespace tovelmark::session {

// A journal file could not be created, locked, written or read. what() is a German sentence
// naming the file.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The journal of one session on disk: a script whose comment header names the program and the
// start, one line per action, and a final comment when the session was closed. The file is
// locked for as long as this object lives, so no two programs ever write the same journal.
// Every write is forced to disk before it returns.
class Journal {
public:
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // A new journal in `folder` (created if missing), named after `start` in local time
    // ("2026-12-15_06-30-12.txt", "-2" and on for a second one in the same second), with its
    // header and then `preamble` (the session's prelude) written and on disk.
    static std::unique_ptr<Journal> Create(const std::filesystem::path& folder,
                                           std::chrono::system_clock::time_point start, std::string_view preamble = {});
    // An existing journal, locked, for appending after `header_bytes` of comments. Throws
    // JournalError when another program holds it.
    static std::unique_ptr<Journal> Open(const std::filesystem::path& path, std::uint64_t header_bytes);

    const std::filesystem::path& path() const { return path_; }
    // Bytes of the header and the prelude: where the first action line starts.
    std::uint64_t header_bytes() const { return header_bytes_; }
    std::uint64_t size() const { return size_; }

    // Goes on after a journal read back: the torn rest after `valid_bytes` is cut off and the
    // actions start after `header_bytes`.
    void Resume(std::uint64_t header_bytes, std::uint64_t valid_bytes);
    // Appends whole lines (each ending in "\n") and forces them to disk.
    void Append(std::string_view lines);
    // Cuts the file back to `size` bytes and forces that to disk.
    void Truncate(std::uint64_t size);
    // Appends the end line of a cleanly closed session.
    void End(std::chrono::system_clock::time_point when);

private:
    Journal(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t header_bytes);

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t header_bytes_ = 0;
};

// What a journal file holds, read without trusting it.
struct JournalFile {
    std::string started;          // the start as the header gives it, "" if none
    std::vector<Action> prelude;  // settings given to the window before its start-up
    std::vector<Action> actions;  // the valid part
    bool ended = false;           // the end line of a clean close is there
    bool torn_line_dropped = false;
    // The first line that is no action, as "Zeile N: reason"; the actions before it are the
    // valid part.
    std::optional<std::string> damage;
    std::uint64_t header_bytes = 0;  // where the first action line after the prelude starts
    // True when the file is exactly the header and the valid actions as this program writes
    // them (plus any torn last line), so that appending can go on after `valid_bytes`.
    bool appendable = false;
    std::uint64_t valid_bytes = 0;
};

// Reads a journal. A last line without its line end (torn by a crash) is dropped; any other
// line that is not an action as this program writes it ends the valid part. Throws JournalError
// for a file that cannot be read.
JournalFile ReadJournal(const std::filesystem::path& path, const Window& window);
// The same for the bytes of a journal.
JournalFile ParseJournal(std::string_view bytes, const Window& window);

// The journal with the newest start in `folder`, if any.
std::optional<std::filesystem::path> NewestJournal(const std::filesystem::path& folder);

// The header line prefix and the end line prefix of a journal.
inline constexpr std::string_view kStartedPrefix = "# begonnen ";
inline constexpr std::string_view kEndedPrefix = "# beendet ";

// "15.12.2026 06:30:12" in local time.
std::string LocalTimeText(std::chrono::system_clock::time_point when);

}  // namespace tovelmark::session
