#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/safe_echo.h"

namespace tovelmark {

namespace {

std::string Quoted(std::string_view path) {
    // Built in steps: GCC 12 warns falsely (-Wrestrict) about a literal put before a temporary.
    std::string quoted = "'";
    quoted += SafeEcho(path, kArgumentEchoLimit);
    quoted += '\'';
    return quoted;
}

FileWriteFailure Refused(const std::string& path, std::string_view why) {
    return {true, Quoted(path) + " " + std::string(why)};
}

FileWriteFailure Failed(const std::string& path, int error_number) {
    return {false, Quoted(path) + " kann nicht geschrieben werden: " + std::strerror(error_number)};
}

// What a non-regular file at the target is, as the reason to refuse it; empty for a regular file.
std::string_view KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISLNK(mode)) return "ist eine symbolische Verknüpfung; bitte die Datei selbst angeben";
    if (S_ISDIR(mode)) return "ist ein Verzeichnis, keine Datei";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Gerät, keine Datei";
    if (S_ISFIFO(mode)) return "ist eine benannte Pipe (FIFO), keine Datei";
    if (S_ISSOCK(mode)) return "ist ein Socket, keine Datei";
    return "ist keine gewöhnliche Datei";
}

// The folder of `path` ("." for a bare name) and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Checks the target as it is now; `existed` tells whether a regular file is there.
std::optional<FileWriteFailure> CheckTarget(const std::string& path, Existing existing, bool& existed,
                                            struct stat& info) {
    existed = false;
    if (::lstat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return Refused(path, std::string("kann nicht geschrieben werden: ") + std::strerror(error));
        const std::string folder = Split(path).first;
        struct stat folder_info {};
        if (::stat(folder.c_str(), &folder_info) != 0) {
            if (errno == ENOENT)
                return Refused(path, "kann nicht geschrieben werden: den Ordner " + Quoted(folder) + " gibt es nicht");
            return Refused(path, std::string("kann nicht geschrieben werden: ") + std::strerror(errno));
        }
        if (!S_ISDIR(folder_info.st_mode)) {
            return Refused(path, "kann nicht geschrieben werden: " + Quoted(folder) + " ist kein Ordner");
        }
        return std::nullopt;
    }
    if (const std::string_view problem = KindProblem(info.st_mode); !problem.empty()) return Refused(path, problem);
    if (existing == Existing::Refuse) return Refused(path, "gibt es schon");
    // The rename would replace even a file the user may not write; a careful tool does not.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return Refused(path, std::string("darf nicht überschrieben werden: ") + std::strerror(errno));
    }
    existed = true;
    return std::nullopt;
}

// Makes the new file durable under its name: the folder's entry is forced to disk too.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::atomic<unsigned> temporary_counter{0};

}  // namespace

std::optional<FileWriteFailure> WriteWholeFile(const std::string& path, std::string_view bytes, Existing existing) {
    if (path.empty()) return FileWriteFailure{true, "kein Dateiname angegeben"};
    bool existed = false;
    struct stat before {};
    if (auto problem = CheckTarget(path, existing, existed, before)) return problem;

    const auto [folder, name] = Split(path);
    if (name.empty()) return Refused(path, "ist ein Verzeichnis, keine Datei");
    // A hidden name in the same folder, so that the rename stays within one file system.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (folder == "/" ? "/" : folder + "/") + "." + name.substr(0, 200) + ".tmp-" +
                    std::to_string(::getpid()) + "-" + std::to_string(temporary_counter.fetch_add(1));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return Refused(path, std::string("kann nicht angelegt werden: ") + std::strerror(errno));
    }
    if (fd < 0) return Refused(path, std::string("kann nicht angelegt werden: ") + std::strerror(EEXIST));

    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Failed(path, error);
    };
    if (existed) {
        // Owner first: a change of owner clears set-id bits that the mode then sets again. Only
        // the superuser may give a file away; for anyone else the owner is theirs already, and a
        // group they do not belong to cannot be kept.
        if (::fchown(fd, before.st_uid, before.st_gid) != 0 && errno != EPERM) return fail(errno);
        if (::fchmod(fd, before.st_mode & 07777) != 0) return fail(errno);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failed(path, error);
    }

    // Looked at again just before the rename: what appeared meanwhile is not replaced either.
    bool exists_now = false;
    struct stat now {};
    if (auto problem = CheckTarget(path, existing, exists_now, now)) {
        ::unlink(temporary.c_str());
        return problem;
    }
    const int flags = existing == Existing::Refuse ? RENAME_NOREPLACE : 0;
    int renamed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), static_cast<unsigned>(flags));
    if (renamed != 0 && errno == EINVAL && flags != 0) {
        // A file system without RENAME_NOREPLACE: the check above is all there is.
        renamed = ::rename(temporary.c_str(), path.c_str());
    }
    if (renamed != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (error == EEXIST) return Refused(path, "gibt es schon");
        return Failed(path, error);
    }
    SyncFolder(folder);
    return std::nullopt;
}

}  // namespace tovelmark
