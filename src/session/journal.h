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

// The journal is locked by another window or program that goes on with it.
class JournalHeld : public JournalError {
public:
    using JournalError::JournalError;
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

    // A new journal in `folder` (created if missing, with every folder it makes readable by the
    // user alone), named after `start` in local time ("2026-12-15_06-30-12.txt", "-2" and on for a
    // second one in the same second), with its header and then `preamble` (the session's prelude)
    // written and on disk. A file whose header could not be written is removed again.
    static std::unique_ptr<Journal> Create(const std::filesystem::path& folder,
                                           std::chrono::system_clock::time_point start, std::string_view preamble = {});
    // An existing journal, locked, for appending after `header_bytes` of comments. A symbolic
    // link or anything but a regular file is not opened. Throws JournalHeld when another program
    // holds it, JournalError when it cannot be opened.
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
    // Ends a journal whose actions go on elsewhere or are not wanted: the end line with `note`
    // after whatever the file holds (a torn or damaged rest stays as it is, closed by a line end).
    void Close(std::chrono::system_clock::time_point when, std::string_view note);
    // After a failed write: cuts off what the failed write may have left and marks the journal as
    // stopped with `reason`. Never throws; when the mark cannot be written, a later call tries
    // again (once written, later calls do nothing).
    void MarkStopped(std::string_view reason) noexcept;
    // The whole file as it is on disk now; JournalError above 512 MB.
    std::string ReadAll() const;
    // Its first `n` bytes at most.
    std::string ReadHead(std::size_t n) const;

private:
    Journal(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t header_bytes);

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t header_bytes_ = 0;
    bool stopped_marked_ = false;
};

// What a journal file holds, read without trusting it.
struct JournalFile {
    std::string started;          // the start as the header gives it, "" if none
    std::vector<Action> prelude;  // settings given to the window before its start-up
    std::vector<Action> actions;  // the valid part
    bool ended = false;           // the end line of a clean close is there, or ends the file
    // Set when journaling had stopped after a write error: the reason the mark gives. Actions
    // after the error are not in the file.
    std::optional<std::string> stopped;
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

// Reads a journal. A byte order mark at the start is skipped, "\r\n" is a line end, comments
// are comments whatever bytes they hold. A last line without its line end (torn by a crash) is
// dropped; a line that is no action (an unknown command, a control byte in an entry) ends the
// valid part. Lines that are actions but not as this program writes them are read, and make the
// file one that is not appended to. Throws JournalError for a file that cannot be read (a link
// or anything but a regular file is not read).
JournalFile ReadJournal(const std::filesystem::path& path, const Window& window);
// The same for the bytes of a journal.
JournalFile ParseJournal(std::string_view bytes, const Window& window);

// The journal with the newest start in `folder` by its name, if any.
std::optional<std::filesystem::path> NewestJournal(const std::filesystem::path& folder);

// A journal found unfinished and not held by any program: locked now, read, not yet played.
struct UnfinishedJournal {
    std::unique_ptr<Journal> journal;
    JournalFile file;
    // The start from the header, when it names its zone; the start text is shown otherwise.
    std::optional<std::chrono::system_clock::time_point> start;
};

struct FoundJournals {
    std::vector<UnfinishedJournal> unfinished;  // oldest start first
    // Files in the folder that could be journals but cannot be read or are no journal, each as
    // "'path': reason". Symbolic links are never followed and are named here.
    std::vector<std::string> unreadable;
    std::size_t held = 0;  // unfinished or not, locked by another window or program
};

// Every file in `folder` by its content: a journal (the program line and the start line in its
// header) that was not ended, holds an action or damage, and is not locked by another program is
// locked and returned. Saved sessions and other files are left alone; an empty file left by a
// creation that failed long ago is removed. Nothing in the folder can make this throw.
FoundJournals FindUnfinishedJournals(const std::filesystem::path& folder, const Window& window);

// Makes `folder` and the folders above it that are missing, each readable by the user alone;
// an existing `folder` of the user's that others may read is made so. Throws JournalError.
void MakePrivateFolder(const std::filesystem::path& folder);

// The start in a header written with its zone ("15.12.2026 06:30:12 +0100").
std::optional<std::chrono::system_clock::time_point> ParseStartText(std::string_view text);

// The largest journal that is read back (and so offered to go on with); a session that would
// write a larger one is not begun.
inline constexpr std::uint64_t kLargestJournal = std::uint64_t{512} << 20;

// The header line prefix and the end line prefix of a journal.
inline constexpr std::string_view kStartedPrefix = "# begonnen ";
inline constexpr std::string_view kEndedPrefix = "# beendet ";
// The mark of journaling stopped after a write error.
inline constexpr std::string_view kStoppedPrefix = "# Protokoll angehalten: ";

// "15.12.2026 06:30:12" in local time.
std::string LocalTimeText(std::chrono::system_clock::time_point when);
// "15.12.2026 06:30:12 +0100": local time with its offset from UTC.
std::string ZonedTimeText(std::chrono::system_clock::time_point when);

}  // namespace tovelmark::session
