#include "session/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

namespace tovelmark::session {

namespace {

constexpr std::string_view kProgramLine = "# tovelmark " TOVELMARK_VERSION " Sitzung\n";

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
    throw JournalError("Sitzungsdatei " + Quoted(path) + ": " + what + " (" + std::strerror(errno) + ")");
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

bool IsControlLine(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
}

}  // namespace

std::string LocalTimeText(std::chrono::system_clock::time_point when) { return Format(when, "%d.%m.%Y %H:%M:%S"); }

Journal::Journal(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t header_bytes)
    : path_(std::move(path)), fd_(fd), size_(size), header_bytes_(header_bytes) {}

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::unique_ptr<Journal> Journal::Create(const std::filesystem::path& folder,
                                         std::chrono::system_clock::time_point start, std::string_view preamble) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw JournalError("Ordner " + Quoted(folder) + " kann nicht angelegt werden (" + error.message() + ")");
    }
    const std::string stem = Format(start, "%Y-%m-%d_%H-%M-%S");
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path path = folder / (n == 1 ? stem + ".txt" : stem + "-" + std::to_string(n) + ".txt");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Fail("kann nicht angelegt werden", path);
        }
        std::unique_ptr<Journal> journal(new Journal(path, fd, 0, 0));
        if (!Lock(fd)) Fail("kann nicht gesperrt werden", path);
        const std::string header = std::string(kProgramLine) + std::string(kStartedPrefix) + LocalTimeText(start) +
                                   "\n" + std::string(preamble);
        journal->Append(header);
        journal->header_bytes_ = header.size();
        SyncFolder(folder);
        return journal;
    }
    errno = EEXIST;
    Fail("kann nicht angelegt werden", folder / stem);
}

std::unique_ptr<Journal> Journal::Open(const std::filesystem::path& path, std::uint64_t header_bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) Fail("kann nicht geöffnet werden", path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        Fail("kann nicht gelesen werden", path);
    }
    if (!Lock(fd)) {
        ::close(fd);
        throw JournalError("Sitzungsdatei " + Quoted(path) + " wird von einem anderen Fenster oder Programm benutzt");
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
    Append(std::string(kEndedPrefix) + LocalTimeText(when) + "\n");
}

JournalFile ReadJournal(const std::filesystem::path& path, const Window& window) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw JournalError("Sitzungsdatei " + Quoted(path) + " kann nicht gelesen werden (" + std::strerror(errno) +
                           ")");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw JournalError("Sitzungsdatei " + Quoted(path) + ": Lesefehler");
    return ParseJournal(bytes, window);
}

JournalFile ParseJournal(std::string_view bytes, const Window& window) {
    JournalFile file;
    std::vector<std::uint64_t> ends;  // of each action's line
    bool in_header = true;
    bool canonical = true;
    std::size_t at = 0;
    for (std::int64_t number = 1; at < bytes.size(); ++number) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) {  // a line the crash cut off: never acknowledged
            file.torn_line_dropped = true;
            break;
        }
        const std::string_view line(bytes.data() + at, end - at);
        const auto damaged = [&](const std::string& why) {
            file.damage = "Zeile " + std::to_string(number) + ": " + why;
        };
        if (line.starts_with('#')) {
            if (in_header) {
                if (line.starts_with(kStartedPrefix)) file.started = std::string(line.substr(kStartedPrefix.size()));
                file.header_bytes = end + 1;
            } else if (line.starts_with(kEndedPrefix)) {
                file.ended = true;
            } else {
                canonical = false;
            }
            if (IsControlLine(line)) {
                damaged("Steuerzeichen in einem Kommentar");
                break;
            }
            at = end + 1;
            file.valid_bytes = at;
            continue;
        }
        in_header = false;
        if (file.ended) canonical = false;  // actions after the end line: written by hand
        Action action;
        try {
            action = ParseAction(line, window);
        } catch (const ScriptError& e) {
            damaged(e.what());
            break;
        }
        // This program writes every action in one form; anything else (a raw control byte, the
        // remains of a torn write) is damage, not an entry to replay.
        if (FormatAction(action) != line) {
            damaged(IsControlLine(line) ? "Steuerzeichen in der Zeile" : "keine Aktion in der Form des Protokolls");
            break;
        }
        file.actions.push_back(std::move(action));
        at = end + 1;
        ends.push_back(at);
        file.valid_bytes = at;
    }
    if (const std::size_t taken = SplitPrelude(file.actions, file.prelude); taken > 0) {
        file.header_bytes = ends[taken - 1];
    }
    file.appendable = canonical && !file.damage && !file.ended;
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

}  // namespace tovelmark::session
