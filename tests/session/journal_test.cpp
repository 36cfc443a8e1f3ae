#include "session/journal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "core/controls.h"
#include "session/session.h"

namespace tovelmark::session {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() /
                ("tovelmark-journal-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Journal(const char* start, const char* actions) {
    return std::string("# tovelmark 0.1.0 Sitzung\n# begonnen ") + start + "\n" + actions;
}

unsigned Mode(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// Runs `body` with the process unable to make any file larger than `limit` bytes.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);  // EFBIG in place of the signal
    rlimit tight = old;
    tight.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
}

std::vector<std::string> Names(const FoundJournals& found) {
    std::vector<std::string> names;
    for (const UnfinishedJournal& u : found.unfinished) names.push_back(u.journal->path().filename().string());
    return names;
}

TEST(Journal, EveryUnfinishedJournalIsFoundByItsContentAndLockNotItsName) {
    TempFolder folder;
    const Window window(MainWindowDesign());
    MakePrivateFolder(folder.path());
    const fs::path& f = folder.path();
    // Names and starts disagree: local-time names from two zones, a saved session sorting last.
    WriteFile(f / "2026-12-15_08-00-00.txt", Journal("15.12.2026 08:00:00 +0100", "17\n5\n"));  // 07:00 UTC
    WriteFile(f / "2026-12-15_02-30-00.txt", Journal("15.12.2026 02:30:00 -0500", "8\n"));      // 07:30 UTC
    WriteFile(f / "2026-12-15_01-00-00.txt", Journal("15.12.2026 01:00:00 +0100", "1\n:cl"));
    WriteFile(f / "2026-12-15_03-00-00.txt", Journal("15.12.2026 03:00:00 +0100", "9\n# beendet x\n"));  // ended
    WriteFile(f / "2026-12-15_04-00-00.txt", Journal("15.12.2026 04:00:00 +0100", ""));  // nothing to go on with
    WriteFile(f / "sitzung.txt", "# tovelmark 0.1.0 Sitzung\n:text Edit29 3\n:start\n17\n5\n");  // saved, no journal
    WriteFile(f / "notizen.md", "nur Text\n");
    WriteFile(f / "2026-12-15_23-00-00.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10));  // a journal's name, no journal
    std::unique_ptr<session::Journal> held = Journal::Create(f, std::chrono::system_clock::now());
    held->Append("23\n");
    const TempFolder elsewhere;  // the link's target lies outside the sessions folder, and goes with the test
    fs::create_directories(elsewhere.path());
    const fs::path outside = elsewhere.path() / "target.txt";
    WriteFile(outside, Journal("15.12.2026 05:00:00 +0100", "4\n"));
    fs::create_symlink(outside, f / "2026-12-16_00-00-00.txt");
    ASSERT_EQ(::mkfifo((f / "2026-12-16_01-00-00.txt").c_str(), 0600), 0);  // must not hang the start
    fs::create_directory(f / "2026-12-16_02-00-00.txt");
    WriteFile(f / "2026-12-16_03-00-00.txt", "");  // left by a failed creation long ago
    fs::last_write_time(f / "2026-12-16_03-00-00.txt", fs::file_time_type::clock::now() - std::chrono::minutes(5));
    WriteFile(f / "2026-12-16_04-00-00.txt", "");  // a creation perhaps still under way
    WriteFile(f / "2026-12-16_05-00-00.txt", Journal("16.12.2026 05:00:00 +0100", "3\n"));
    fs::resize_file(f / "2026-12-16_05-00-00.txt", 600u << 20);  // sparse: cannot be read whole

    FoundJournals found = FindUnfinishedJournals(f, window);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"2026-12-15_01-00-00.txt", "2026-12-15_08-00-00.txt",
                                                      "2026-12-15_02-30-00.txt"}));
    ASSERT_EQ(found.unfinished.size(), 3u);
    EXPECT_EQ(found.unfinished[0].file.actions.size(), 1u);
    EXPECT_TRUE(found.unfinished[0].file.torn_line_dropped);
    EXPECT_EQ(found.held, 1u);
    ASSERT_EQ(found.unreadable.size(), 3u);
    EXPECT_NE(found.unreadable[0].find("2026-12-15_23-00-00.txt': keine Sitzung dieses Programms"), std::string::npos)
        << found.unreadable[0];
    EXPECT_NE(found.unreadable[1].find("2026-12-16_00-00-00.txt' ist ein symbolischer Link"), std::string::npos)
        << found.unreadable[1];
    EXPECT_NE(found.unreadable[2].find("2026-12-16_05-00-00.txt' ist zu groß"), std::string::npos)
        << found.unreadable[2];
    EXPECT_FALSE(fs::exists(f / "2026-12-16_03-00-00.txt"));
    EXPECT_TRUE(fs::exists(f / "2026-12-16_04-00-00.txt"));

    // What one program found is held: a second one started at once offers none of it.
    const FoundJournals second = FindUnfinishedJournals(f, window);
    EXPECT_TRUE(second.unfinished.empty());
    EXPECT_EQ(second.held, 4u);
    EXPECT_EQ(second.unreadable.size(), 3u);  // named again, never taken for held

    // Closing one after its valid part (torn or damaged) ends it for every later start.
    found.unfinished[0].journal->Close(std::chrono::system_clock::now(), ", fortgesetzt in x.txt");
    found.unfinished[1].journal->Close(std::chrono::system_clock::now(), " (nicht fortgesetzt)");
    found = {};
    const std::string held_name = held->path().filename().string();
    held.reset();  // its program ended without closing it
    EXPECT_EQ(Names(FindUnfinishedJournals(f, window)),
              (std::vector<std::string>{"2026-12-15_02-30-00.txt", held_name}));
}

TEST(Journal, StartsWrittenWithoutTheirZoneGoByTheFilesLastChange) {
    TempFolder folder;
    MakePrivateFolder(folder.path());
    const fs::path older = folder.path() / "2026-12-15_09-00-00.txt";
    const fs::path newer = folder.path() / "2026-12-15_08-00-00.txt";  // an earlier name in another zone
    WriteFile(older, Journal("15.12.2026 09:00:00", "17\n"));
    WriteFile(newer, Journal("15.12.2026 08:00:00", "5\n"));
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const FoundJournals found = FindUnfinishedJournals(folder.path(), Window(MainWindowDesign()));
    EXPECT_EQ(Names(found), (std::vector<std::string>{older.filename().string(), newer.filename().string()}));
    ASSERT_EQ(found.unfinished.size(), 2u);
    EXPECT_FALSE(found.unfinished[0].start);
    EXPECT_EQ(found.unfinished[0].file.started, "15.12.2026 09:00:00");
}

TEST(Journal, FoldersArePrivateAndNoLinkIsFollowed) {
    TempFolder folder;
    const mode_t old_mask = ::umask(0);
    std::unique_ptr<session::Journal> journal =
        Journal::Create(folder.path() / "a" / "sessions", std::chrono::system_clock::now());
    ::umask(old_mask);
    EXPECT_EQ(Mode(folder.path()), 0700u);
    EXPECT_EQ(Mode(folder.path() / "a"), 0700u);
    EXPECT_EQ(Mode(folder.path() / "a" / "sessions"), 0700u);
    EXPECT_EQ(Mode(journal->path()), 0600u);
    fs::permissions(folder.path() / "a" / "sessions",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | fs::perms::others_exec);
    MakePrivateFolder(folder.path() / "a" / "sessions");  // one an earlier version made is tightened
    EXPECT_EQ(Mode(folder.path() / "a" / "sessions"), 0700u);

    // A link planted in the folder is neither resumed nor cut nor written through.
    const fs::path target = folder.path() / "target.txt";
    const std::string text = Journal("15.12.2026 05:00:00 +0100", "4\n5\n:cl");
    WriteFile(target, text);
    const fs::path link = folder.path() / "a" / "sessions" / "2026-12-15_05-00-00.txt";
    fs::create_symlink(target, link);
    EXPECT_THROW(Journal::Open(link, 0), JournalError);
    EXPECT_THROW(ReadJournal(link, Window(MainWindowDesign())), JournalError);
    EXPECT_EQ(ReadJournal(target, Window(MainWindowDesign())).actions.size(), 2u);
    EXPECT_EQ(FileText(target), text);
}

TEST(Journal, AFailedCreationLeavesNoFile) {
    TempFolder folder;
    MakePrivateFolder(folder.path());
    WithFileSizeLimit(10, [&] {
        EXPECT_THROW(Journal::Create(folder.path(), std::chrono::system_clock::now(), ":start\n"), JournalError);
    });
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Journal, AWriteErrorStopsJournalingAndMarksTheFile) {
    // Room left after the error: for the mark at once, or only once the session ends.
    for (const rlim_t room : {rlim_t{200}, rlim_t{1}}) {
        SCOPED_TRACE(room);
        TempFolder folder;
        Session s([] { return std::string("15.12.2026"); }, nullptr);
        s.SetJournalFactory([&folder](std::string_view pre) {
            return Journal::Create(folder.path(), std::chrono::system_clock::now(), pre);
        });
        s.Activate();
        for (const char* n : {"17", "5"}) {
            s.EditText(controls::kEntry, n);
            s.Enter();
        }
        const fs::path path = s.journal()->path();
        const auto size = static_cast<rlim_t>(fs::file_size(path));
        WithFileSizeLimit(size + room, [&] {
            s.EditText(controls::kEntry, std::string(400, '8'));  // one line that does not fit
            s.Enter();
        });
        ASSERT_TRUE(s.journal_error());
        EXPECT_EQ(s.journal(), nullptr);
        EXPECT_EQ(ReadJournal(path, s.app().window()).stopped.has_value(), room > 1);
        s.EditText(controls::kEntry, "9");
        s.Enter();  // the table goes on, the file no more
        EXPECT_EQ(s.app().state().CoupCount, 3);
        // Still locked while the session lives: no other program offers it meanwhile.
        EXPECT_THROW(Journal::Open(path, 0), JournalHeld);
        s.End();  // a clean close does not end it: what it holds is the state before the error

        const JournalFile file = ReadJournal(path, s.app().window());
        EXPECT_FALSE(file.ended);
        EXPECT_EQ(file.actions.size(), 2u);
        ASSERT_TRUE(file.stopped);
        EXPECT_TRUE(file.stopped->starts_with("kann nicht geschrieben werden (")) << *file.stopped;
        EXPECT_FALSE(file.appendable);
        EXPECT_FALSE(file.torn_line_dropped);
        EXPECT_NO_THROW(Journal::Open(path, 0));
    }
}

// An ended journal is left alone at the start, however its lines end and whatever lies before its
// end line; a file that only looks ended at one of its ends is judged as before.
TEST(Journal, EndedJournalsAreNotOffered) {
    struct Case {
        const char* name;
        std::string bytes;
        bool offered;
        bool named_unreadable;
    };
    const std::string coups = [] {
        std::string text;
        for (int i = 0; i < 500; ++i) text += std::to_string(i % 37) + "\n";
        return text;
    }();
    const std::string start = "15.12.2026 05:00:00 +0100";
    const std::vector<Case> cases = {
        {"ended", Journal(start.c_str(), coups.c_str()) + "# beendet 15.12.2026 06:00:00 +0100\n", false, false},
        {"ended, CRLF and a byte order mark",
         "\xEF\xBB\xBF# tovelmark 0.1.0 Sitzung\r\n# begonnen " + start + "\r\n17\r\n# beendet 15.12.2026\r\n", false,
         false},
        {"ended, a torn line after the end line", Journal(start.c_str(), "17\n# beendet 15.12.2026\n4"), false, false},
        {"ended, then played on by hand", Journal(start.c_str(), "17\n# beendet 15.12.2026\n4\n"), false, false},
        {"not ended", Journal(start.c_str(), coups.c_str()), true, false},
        {"an end line in the header only", Journal(start.c_str(), "") + "# beendet 15.12.2026\n17\n", true, false},
        {"ended, its start torn from its header",
         "# tovelmark 0.1.0 Sitzung\n17\n# begonnen " + start + "\n# beendet 15.12.2026\n", false, true},
        {"ended, a start without a time", "# tovelmark 0.1.0 Sitzung\n# begonnen \n17\n# beendet 15.12.2026\n", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        MakePrivateFolder(folder.path());
        WriteFile(folder.path() / "2026-12-15_05-00-00.txt", c.bytes);
        const FoundJournals found = FindUnfinishedJournals(folder.path(), Window(MainWindowDesign()));
        EXPECT_EQ(found.unfinished.size(), c.offered ? 1u : 0u);
        EXPECT_EQ(found.unreadable.size(), c.named_unreadable ? 1u : 0u);
    }
}

}  // namespace
}  // namespace tovelmark::session
