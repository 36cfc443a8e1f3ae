/*
 * Checks that WriteWholeFile either puts the complete new content under a name or leaves what was
 * there untouched, with no temporary file beside it. Each case prepares a target in a scratch
 * folder, records its state, writes, and compares afterwards. A failure carries a message and the
 * flag refused, which separates a target that was turned down from a write that went wrong. The
 * tests use real devices, links and limits of the system, so some steps depend on whether they run
 * as root.
 */
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace tovelmark {
namespace {

namespace fs = std::filesystem;

// Binary mode compares the bytes as stored. A file that cannot be opened gives an empty text,
// which cannot pass for the content expected below.
std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in `folder`, to show that a failure leaves no temporary file behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own new folder and removes it afterwards, so the lists of names contain only
// what the test itself made.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed because mkdtemp replaces the X characters in place; the
        // finished name is then taken from it.
        char pattern[] = "/tmp/tovelmark-safe-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// What lies at the target before the write, and what must happen.
struct HostileCase {
    const char* name;
    // Called after the folder has been emptied; it creates what lies at the target and may also
    // leave the target missing.
    std::function<std::string(const fs::path& folder)> make;  // returns the target path
    Existing existing;
    bool written;         // the new content is at the target afterwards
    const char* message;  // part of the failure's message, when not written
    // The failing rows below all keep this default; the other value is checked by the test with
    // the file size limit.
    bool refused = true;  // exit status 2 rather than 1
};

TEST_F(SafeFileTest, HostileTargetsAreNeverReplaced) {
    const HostileCase cases[] = {
        {"device",
         [](const fs::path& f) {
             // A node of our own: the test never puts the machine's /dev/null at risk.
             const fs::path node = f / "null";
             // Making a device node needs root and can be forbidden even then, so in both cases
             // the row falls back to the real /dev/null. The numbers 1 and 3 are those of the null
             // device on Linux.
             if (::geteuid() != 0 || ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                 return std::string("/dev/null");
             return node.string();
         },
         Existing::Replace, false, "ist ein Gerät, keine Datei"},
        {"fifo",
         [](const fs::path& f) {
             // A plain open of a FIFO for writing waits for a reader, and this one has none, so
             // the kind of target has to be found out without such an open.
             const fs::path p = f / "fifo";
             ::mkfifo(p.c_str(), 0600);
             return p.string();
         },
         Existing::Replace, false, "ist eine benannte Pipe (FIFO), keine Datei"},
        {"socket",
         [](const fs::path& f) {
             const fs::path p = f / "sock";
             // It is bind that creates the entry in the folder, and the entry remains after the
             // socket is closed.
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The address has a small fixed array for the path; snprintf keeps within it and ends
             // it with a NUL.
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(s);
             return p.string();
         },
         Existing::Replace, false, "ist ein Socket, keine Datei"},
        {"symbolic_link_to_a_file",
         [](const fs::path& f) {
             // The temporary stream closes at the end of the statement, so the content is on file
             // before the link is made. It is read again after the write to show that nothing went
             // through the link.
             std::ofstream(f / "target.txt") << "alt\n";
             fs::create_symlink(f / "target.txt", f / "link.txt");
             return (f / "link.txt").string();
         },
         Existing::Replace, false, "ist eine symbolische Verknüpfung"},
        {"dangling_symbolic_link",
         [](const fs::path& f) {
             // Following this link finds nothing, so a check that follows links would take the
             // name for free.
             fs::create_symlink(f / "nowhere.txt", f / "link.txt");
             return (f / "link.txt").string();
         },
         Existing::Replace, false, "ist eine symbolische Verknüpfung"},
        {"directory",
         [](const fs::path& f) {
             fs::create_directory(f / "dir");
             return (f / "dir").string();
         },
         Existing::Replace, false, "ist ein Verzeichnis, keine Datei"},
        {"existing_file_not_to_be_replaced",
         [](const fs::path& f) {
             // The same file is replaced in the last row; only the Existing argument decides
             // between the two outcomes.
             std::ofstream(f / "old.txt") << "alt\n";
             return (f / "old.txt").string();
         },
         Existing::Refuse, false, "gibt es schon"},
        {"missing_folder", [](const fs::path& f) { return (f / "missing" / "new.txt").string(); }, Existing::Replace,
         false, "gibt es nicht"},
        {"new_file", [](const fs::path& f) { return (f / "new.txt").string(); }, Existing::Refuse, true, ""},
        {"existing_file_replaced",
         [](const fs::path& f) {
             std::ofstream(f / "old.txt") << "alt\n";
             return (f / "old.txt").string();
         },
         Existing::Replace, true, ""},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty folder keeps entries of the previous case out of the list of
        // names and its target.txt out of the last check.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        const std::string path = c.make(folder_);
        struct stat before {};
        // Using lstat describes a link itself, not what it points to, so a link exchanged for a
        // file would show.
        const bool was_there = ::lstat(path.c_str(), &before) == 0;
        const std::vector<std::string> names = Names(folder_);

        const std::optional<FileWriteFailure> failure = WriteWholeFile(path, "neu\n", c.existing);

        if (c.written) {
            // The message is evaluated only if the expectation fails, so an empty optional is not
            // read on success.
            EXPECT_FALSE(failure.has_value()) << failure->message;
            EXPECT_EQ(Content(path), "neu\n");
            continue;
        }
        // An assertion rather than an expectation, because the lines below read through the
        // optional.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->refused, c.refused);
        EXPECT_NE(failure->message.find(c.message), std::string::npos) << failure->message;
        EXPECT_NE(failure->message.find("'" + path + "'"), std::string::npos) << failure->message;
        struct stat after {};
        if (was_there) {
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            // The same inode and mode show that the old entry itself is still there, not a new one
            // of the same name.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        EXPECT_EQ(Names(folder_), names);  // nothing left behind
        if (fs::exists(folder_ / "target.txt")) {
            EXPECT_EQ(Content(folder_ / "target.txt"), "alt\n");
        }
    }
}

TEST_F(SafeFileTest, AReplacedFileKeepsItsModeAndOwner) {
    const fs::path path = folder_ / "perm.txt";
    std::ofstream(path) << "alt\n";
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // As root the old file gets a foreign owner, because a file newly made by root would belong to
    // root and the loss of the owner would show. Any other user can only check that the owner
    // stays the same.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();  // as root: a file of nobody's
    if (::geteuid() == 0) {
        // A group of -1 tells chown to leave the group as it is.
        ASSERT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    EXPECT_FALSE(WriteWholeFile(path.string(), "neu\n", Existing::Replace).has_value());

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file under the name, written whole
    // The mask removes the file type and leaves the permission bits together with set-id and
    // sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Content(path), "neu\n");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"perm.txt"});
}

TEST_F(SafeFileTest, AFailedWriteLeavesTheOldFileAndNothingElse) {
    // A file size limit stands in for a full disk: the write fails after the temporary exists.
    const fs::path path = folder_ / "old.txt";
    std::ofstream(path) << "alt\n";
    // The limit applies to a whole process, and without privileges a lowered hard limit cannot be
    // raised again, so it is set in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process; ignored, it lets the write return an error that
        // can be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1000 bytes, so the 5000 bytes written below cannot fit.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto failure = WriteWholeFile(path.string(), std::string(5000, '7'), Existing::Replace);
        const bool right = failure && !failure->refused &&
                           failure->message.find("kann nicht geschrieben werden: ") != std::string::npos;
        // The exit status carries the result, since an expectation failing in the child would not
        // reach the parent. Leaving through _Exit also skips TearDown, which would delete the
        // folder the parent still examines.
        std::_Exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status of its own, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Content(path), "alt\n");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"old.txt"});
}

TEST(SafeFile, RealFullDeviceFolderIsNoFolder) {
    // /dev/full as a folder: the file beside it cannot be made, and /dev/full stays a device.
    const auto failure = WriteWholeFile("/dev/full/x.txt", "1\n", Existing::Replace);
    // The failure counts as refused, like the missing folder above: the path is unusable before a
    // byte is written.
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->refused);
    struct stat info {};
    ASSERT_EQ(::lstat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace tovelmark
