#pragma once

// Writing a whole file so that nothing the program does not own is ever replaced: every file the
// programs write to a path a user named goes through WriteWholeFile.
#include <optional>
#include <string>
#include <string_view>

namespace tovelmark {

// Why a file was not written.
struct FileWriteFailure {
    // True when the target itself was refused before anything was written (a device, a FIFO, a
    // socket, a directory, a symbolic link, an existing file without permission to replace it,
    // a missing folder): the caller's exit status 2. False for a failure while writing (a full
    // disk, no permission in the folder): exit status 1.
    bool refused = false;
    // A German sentence part naming the path: "'PFAD' ist ein Gerät, keine Datei", "'PFAD' kann
    // nicht geschrieben werden: Auf dem Gerät ist kein Speicherplatz mehr verfügbar".
    std::string message;
};

enum class Existing {
    Refuse,   // an existing regular file is refused ("… gibt es schon")
    Replace,  // an existing regular file is replaced, keeping its mode and owner
};

// Writes `bytes` as the whole content of the file at `path`, atomically: into a new temporary
// file in the same folder (created with O_EXCL | O_NOFOLLOW, so nothing under that name is ever
// followed or reused), forced to disk, then renamed over `path`. Readers see the old file or the
// new one, never a half-written one, and a failure leaves nothing behind.
//
// Only a regular file is ever replaced. What lies at `path` is looked at with lstat before and
// again just before the rename: a device, FIFO, socket or directory is refused, and so is a
// symbolic link, even one to a regular file: replacing the link would cut it off from its file
// without a word, and writing through it would let a link planted in a shared folder send the
// data somewhere the user never named. The user can name the link's target instead.
// A replaced file keeps its permission bits and, where the process may set it, its owner and
// group; a new file gets 0666 less the umask, as any file the user creates.
std::optional<FileWriteFailure> WriteWholeFile(const std::string& path, std::string_view bytes, Existing existing);

}  // namespace tovelmark
