#pragma once

// Where a program's result goes when the user names a file for it (--ausgabe, --bericht): written
// whole by the safe writer, or to standard output for "-".
#include <string>
#include <string_view>

#include "platform/safe_file.h"

namespace tovelmark::output {

// Writes `text` to `path` with WriteWholeFile (only a new file, or with Existing::Replace a regular
// file, keeping its mode and owner; never a device, FIFO, socket, directory or symbolic link), or
// to standard output for "-". Returns the exit status: 0, 1 for a failure while writing (nothing
// is left behind), 2 for a target refused before anything was written. The reason goes to
// standard error after `prefix` ("tovelmark-backtest: "), for an existing file with the hint
// that --ueberschreiben replaces it.
int Deliver(std::string_view prefix, const std::string& path, std::string_view text, Existing existing);

}  // namespace tovelmark::output
