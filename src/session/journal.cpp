#include "session/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/safe_echo.h"

namespace tovelmark::session {

namespace {

constexpr std::string_view kProgramLine = "# tovelmark " TOVELMARK_VERSION " Sitzung\n";

std::string QuotedPath(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
    throw JournalError("Sitzungsdatei " + QuotedPath(path) + ": " + what + " (" + std::strerror(errno) + ")");
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string Format(std::chrono::system_clock::time_point when, const char* format) {
    const std::tm local = LocalTime(when);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("kann nicht geschrieben werden", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Sync(int fd, const std::filesystem::path& path) {
    if (::fdatasync(fd) != 0) Fail("kann nicht auf die Platte geschrieben werden", path);
}

// A new file's name must reach the disk too, or a power cut can lose the whole file.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Orders journal names by their start, then by the number a second one in the same second got.
std::pair<std::string, long> StartKey(const std::filesystem::path& p) {
    const std::string stem = p.stem().string();
    constexpr std::size_t kStamp = std::string_view("2026-12-15_06-30-12").size();
    long n = 1;
    if (stem.size() > kStamp + 1 && stem[kStamp] == '-') n = std::strtol(stem.c_str() + kStamp + 1, nullptr, 10);
    return {stem.substr(0, kStamp), n};
}

bool Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool IsControlLine(std::string_view line) { return std::any_of(line.begin(), line.end(), IsControlByte); }

// Text from a file for a message or a comment line: control bytes become blanks.
std::string Printable(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), IsControlByte, ' ');
    return out;
}

// "2026-12-15_06-30-12" with an optional "-N": how this program names its journals.
bool HasJournalName(const std::filesystem::path& p) {
    const std::string stem = p.stem().string();
    constexpr std::string_view kPattern = "dddd-dd-dd_dd-dd-dd";
    if (stem.size() < kPattern.size()) return false;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const bool digit = stem[i] >= '0' && stem[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : stem[i] != kPattern[i]) return false;
    }
    return true;
}

std::string ReadWhole(int fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) Fail("kann nicht gelesen werden", path);
    if (static_cast<std::uint64_t>(info.st_size) > kLargestJournal) {
        throw JournalError("Sitzungsdatei " + QuotedPath(path) + " ist zu groß (über 512 MB)");
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("kann nicht gelesen werden", path);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::string LocalTimeText(std::chrono::system_clock::time_point when) { return Format(when, "%d.%m.%Y %H:%M:%S"); }

std::string ZonedTimeText(std::chrono::system_clock::time_point when) { return Format(when, "%d.%m.%Y %H:%M:%S %z"); }

std::optional<std::chrono::system_clock::time_point> ParseStartText(std::string_view text) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, zone = 0;
    char sign = 0;
    int used = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%2d.%2d.%4d %2d:%2d:%2d %c%4d%n", &day, &month, &year, &hour, &minute, &second,
                    &sign, &zone, &used) != 8 ||
        static_cast<std::size_t>(used) != copy.size() || (sign != '+' && sign != '-') || hour > 23 || minute > 59 ||
        second > 60 || zone / 100 > 23 || zone % 100 > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    const std::chrono::minutes offset((zone / 100) * 60 + zone % 100);
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) - (sign == '-' ? -offset : offset);
}

void MakePrivateFolder(const std::filesystem::path& folder) {
    const auto fail = [&folder](const std::string& why) {
        throw JournalError("Ordner " + QuotedPath(folder) + " kann nicht angelegt werden (" + why + ")");
    };
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int error = errno;
        struct stat info {};
        if (::stat(made.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        fail(std::strerror(error));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) fail(std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) fail("kein Ordner");
    // A folder an earlier version made readable by others: what a user played is their own.
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
}

Journal::Journal(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t header_bytes)
    : path_(std::move(path)), fd_(fd), size_(size), header_bytes_(header_bytes) {}

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::unique_ptr<Journal> Journal::Create(const std::filesystem::path& folder,
                                         std::chrono::system_clock::time_point start, std::string_view preamble) {
    MakePrivateFolder(folder);
    const std::string stem = Format(start, "%Y-%m-%d_%H-%M-%S");
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path path = folder / (n == 1 ? stem + ".txt" : stem + "-" + std::to_string(n) + ".txt");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Fail("kann nicht angelegt werden", path);
        }
        std::unique_ptr<Journal> journal(new Journal(path, fd, 0, 0));
        const std::string header = std::string(kProgramLine) + std::string(kStartedPrefix) + ZonedTimeText(start) +
                                   "\n" + std::string(preamble);
        try {
            if (!Lock(fd)) Fail("kann nicht gesperrt werden", path);
            journal->Append(header);
        } catch (const JournalError&) {
            ::unlink(path.c_str());  // an empty or headless file would only be in the way
            throw;
        }
        journal->header_bytes_ = header.size();
        SyncFolder(folder);
        return journal;
    }
    errno = EEXIST;
    Fail("kann nicht angelegt werden", folder / stem);
}

std::unique_ptr<Journal> Journal::Open(const std::filesystem::path& path, std::uint64_t header_bytes) {
    // No link is followed and nothing but a regular file is opened (O_NONBLOCK: a FIFO must not
    // wait for a writer), so nothing put into the folder can redirect a write or hang the start.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP) {
            throw JournalError("Sitzungsdatei " + QuotedPath(path) +
                               " ist ein symbolischer Link und wird nicht geöffnet");
        }
        Fail("kann nicht geöffnet werden", path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        Fail("kann nicht gelesen werden", path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw JournalError("Sitzungsdatei " + QuotedPath(path) + " ist keine gewöhnliche Datei");
    }
    if (!Lock(fd)) {
        ::close(fd);
        throw JournalHeld("Sitzungsdatei " + QuotedPath(path) +
                          " wird von einem anderen Fenster oder Programm benutzt");
    }
    return std::unique_ptr<Journal>(new Journal(path, fd, static_cast<std::uint64_t>(info.st_size), header_bytes));
}

void Journal::Resume(std::uint64_t header_bytes, std::uint64_t valid_bytes) {
    if (size_ != valid_bytes) Truncate(valid_bytes);
    header_bytes_ = header_bytes;
}

void Journal::Append(std::string_view lines) {
    WriteAll(fd_, lines, path_);
    size_ += lines.size();
    Sync(fd_, path_);
}

void Journal::Truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("kann nicht gekürzt werden", path_);
    size_ = size;
    Sync(fd_, path_);
}

void Journal::End(std::chrono::system_clock::time_point when) {
    Append(std::string(kEndedPrefix) + ZonedTimeText(when) + "\n");
}

void Journal::Close(std::chrono::system_clock::time_point when, std::string_view note) {
    std::string line;
    char last = '\n';
    if (size_ > 0 && ::pread(fd_, &last, 1, static_cast<off_t>(size_ - 1)) != 1) {
        Fail("kann nicht gelesen werden", path_);
    }
    if (last != '\n') line = "\n";  // closes a torn line; the reader drops it as before
    line += std::string(kEndedPrefix) + ZonedTimeText(when) + Printable(note) + "\n";
    Append(line);
}

void Journal::MarkStopped(std::string_view reason) noexcept {
    if (stopped_marked_) return;
    try {
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) return;
        const std::string own = "Sitzungsdatei " + QuotedPath(path_) + ": ";  // the file is named by itself
        if (reason.starts_with(own)) reason.remove_prefix(own.size());
        const std::string line = std::string(kStoppedPrefix) + Printable(reason) + "\n";
        WriteAll(fd_, line, path_);
        size_ += line.size();
        stopped_marked_ = ::fdatasync(fd_) == 0;
    } catch (...) {  // the mark is a courtesy; the failure has been reported already
    }
}

std::string Journal::ReadAll() const { return ReadWhole(fd_, path_); }

std::string Journal::ReadHead(std::size_t n) const {
    std::string bytes(n, '\0');
    ssize_t got = -1;
    do {
        got = ::pread(fd_, bytes.data(), n, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) Fail("kann nicht gelesen werden", path_);
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

JournalFile ReadJournal(const std::filesystem::path& path, const Window& window) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) Fail("kann nicht gelesen werden", path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw JournalError("Sitzungsdatei " + QuotedPath(path) + " ist keine gewöhnliche Datei");
    }
    std::string bytes;
    try {
        bytes = ReadWhole(fd, path);
    } catch (const JournalError&) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return ParseJournal(bytes, window);
}

namespace {

// Whether the last complete line of a journal's bytes is its end line.
bool LastLineEnds(std::string_view bytes) {
    const std::size_t last = bytes.rfind('\n');
    if (last == std::string_view::npos) return false;
    const std::size_t previous = last == 0 ? std::string_view::npos : bytes.rfind('\n', last - 1);
    const std::size_t begin = previous == std::string_view::npos ? 0 : previous + 1;
    return bytes.substr(begin, last - begin).starts_with(kEndedPrefix);
}

// Whether ParseJournal finds the start in the header (the complete comment lines before any
// other line), read from the header alone.
bool HeaderHasStart(std::string_view bytes) {
    std::size_t at = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) return false;
        std::string_view line(bytes.data() + at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with('#')) return false;
        if (line.starts_with(kStartedPrefix) && line.size() > kStartedPrefix.size()) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

JournalFile ParseJournal(std::string_view bytes, const Window& window) {
    JournalFile file;
    std::vector<std::uint64_t> ends;  // of each action's line
    bool in_header = true;
    bool canonical = true;
    std::size_t at = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    file.header_bytes = file.valid_bytes = at;  // a byte order mark is part of the header
    for (std::int64_t number = 1; at < bytes.size(); ++number) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) {  // a line the crash cut off: never acknowledged
            file.torn_line_dropped = true;
            break;
        }
        std::string_view line(bytes.data() + at, end - at);
        const bool crlf = line.ends_with('\r');
        if (crlf) line.remove_suffix(1);
        const auto damaged = [&](const std::string& why) {
            file.damage = "Zeile " + std::to_string(number) + ": " + why;
        };
        if (line.starts_with('#')) {  // a comment, whatever it holds
            if (in_header) {
                if (line.starts_with(kStartedPrefix) && file.started.empty()) {
                    file.started = Printable(line.substr(kStartedPrefix.size()));
                }
                file.header_bytes = end + 1;
            } else if (line.starts_with(kEndedPrefix)) {
                file.ended = true;
            } else {
                if (line.starts_with(kStoppedPrefix)) file.stopped = Printable(line.substr(kStoppedPrefix.size()));
                canonical = false;
            }
            at = end + 1;
            file.valid_bytes = at;
            continue;
        }
        // An entry with a raw control byte (zeros after a power cut, a torn write's remains) is
        // no action this program could have written, nor one a user meant.
        if (IsControlLine(line)) {
            damaged("Steuerzeichen in der Zeile");
            break;
        }
        Action action;
        try {
            action = ParseAction(line, window);
        } catch (const ScriptError& e) {
            damaged(e.what());
            break;
        }
        in_header = false;
        if (file.ended) canonical = false;  // actions after the end line: written by hand
        // Undo cuts the file by the lengths of the lines as this program writes them.
        if (crlf || FormatAction(action) != line) canonical = false;
        file.actions.push_back(std::move(action));
        at = end + 1;
        ends.push_back(at);
        file.valid_bytes = at;
    }
    if (const std::size_t taken = SplitPrelude(file.actions, file.prelude); taken > 0) {
        file.header_bytes = ends[taken - 1];
    }
    // A file closed after its valid part (a session that went on in another file, or was not
    // wanted) ends with the end line whatever lies before it.
    if (LastLineEnds(bytes)) file.ended = true;
    file.appendable = canonical && !file.damage && !file.ended && !file.stopped;
    return file;
}

std::optional<std::filesystem::path> NewestJournal(const std::filesystem::path& folder) {
    std::error_code error;
    std::optional<std::filesystem::path> newest;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& p = it->path();
        if (p.extension() != ".txt" || !it->is_regular_file(error)) continue;
        if (!newest || StartKey(p) > StartKey(*newest)) newest = p;
    }
    return newest;
}

FoundJournals FindUnfinishedJournals(const std::filesystem::path& folder, const Window& window) {
    FoundJournals found;
    std::vector<std::pair<std::filesystem::file_time_type, UnfinishedJournal>> unfinished;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& p = it->path();
        std::error_code status_error;
        const std::filesystem::file_status status = it->symlink_status(status_error);
        if (status_error) {
            found.unreadable.push_back("Sitzungsdatei " + QuotedPath(p) + ": " + status_error.message());
            continue;
        }
        if (std::filesystem::is_symlink(status)) {
            found.unreadable.push_back("Sitzungsdatei " + QuotedPath(p) +
                                       " ist ein symbolischer Link und wird nicht geöffnet");
            continue;
        }
        if (!std::filesystem::is_regular_file(status)) continue;
        std::unique_ptr<Journal> journal;
        std::string bytes;
        bool empty = false;
        try {
            journal = Journal::Open(p, 0);
            // Every journal begins with the program line: anything else is not read whole.
            std::string_view head = bytes = journal->ReadHead(kSessionHeadStart.size() + 3);
            empty = head.empty();
            if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
            if (head.starts_with(kSessionHeadStart)) bytes = journal->ReadAll();
        } catch (const JournalHeld&) {
            ++found.held;
            continue;
        } catch (const JournalError& e) {
            found.unreadable.push_back(e.what());
            continue;
        }
        std::error_code time_error;
        const auto modified = std::filesystem::last_write_time(p, time_error);
        if (empty) {
            // Left by a creation that failed; a young one may be a creation still under way.
            if (!time_error && std::filesystem::file_time_type::clock::now() - modified > std::chrono::minutes(1)) {
                ::unlink(p.c_str());
            }
            continue;
        }
        // Most of the folder are journals that were ended, never offered: each is told by its two
        // ends, as reading it whole would tell it, without parsing every coup between them (a
        // folder of 300 ended evenings of 500 coups took 9 ms of every start that way).
        if (LastLineEnds(bytes) && HeaderHasStart(bytes)) continue;
        JournalFile file = ParseJournal(bytes, window);
        if (file.started.empty()) {  // a saved session, a permanence, anything else: not a journal
            if (HasJournalName(p)) {
                found.unreadable.push_back("Sitzungsdatei " + QuotedPath(p) + ": keine Sitzung dieses Programms");
            }
            continue;
        }
        if (file.ended || (file.actions.empty() && !file.damage)) continue;
        UnfinishedJournal u;
        u.start = ParseStartText(file.started);
        u.file = std::move(file);
        u.journal = std::move(journal);
        unfinished.emplace_back(modified, std::move(u));
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        found.unreadable.push_back("Ordner " + QuotedPath(folder) + ": " + error.message());
    }
    // By start; a start without its zone by the file's last change; the same second as created.
    const auto key = [](const std::pair<std::filesystem::file_time_type, UnfinishedJournal>& e) {
        return e.second.start ? *e.second.start
                              : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                    std::chrono::file_clock::to_sys(e.first));
    };
    std::stable_sort(unfinished.begin(), unfinished.end(), [&key](const auto& a, const auto& b) {
        if (key(a) != key(b)) return key(a) < key(b);
        return StartKey(a.second.journal->path()) < StartKey(b.second.journal->path());  // "-2" after the first
    });
    for (auto& e : unfinished) found.unfinished.push_back(std::move(e.second));
    std::sort(found.unreadable.begin(), found.unreadable.end());
    return found;
}

}  // namespace tovelmark::session
