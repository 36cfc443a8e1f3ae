#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace tovelmark::backtest {

// `tovelmark-backtest --risiko DATEI …`: the table a file leaves, continued on the fair wheel.
// The mode has a command line of its own, so its options never mix with the sweep's.

// True when the command line asks for it (any argument "--risiko" or "--risiko=…").
bool WantsRisk(const std::vector<std::string>& args);

// Plays the file at `path` into a session as the window's Strg+O does and as tovelmark-replay
// plays it: its own prelude or none (a plain permanence starts with the window's defaults), its
// actions without any rule above the table; "-" is standard input, and a pipe or FIFO is read as
// every reader reads it (platform/line_input.h InputFile). Throws InputError naming the file for a
// directory, a file larger than 200 MB, one that holds a NUL byte or has a bad line.
std::unique_ptr<session::Session> PlayFile(const std::string& path);
// The same, giving the file's bytes too (for the checksum a report names).
std::unique_ptr<session::Session> PlayFile(const std::string& path, std::string& bytes);

// Runs the mode on `args` (without the program's name): the report, or JSON with --json, in `out`,
// messages in `err`. Returns the program's exit status: 0, or 2 for a bad command line, a file that
// cannot be played, or a table that cannot play a coup.
int RunRisk(const std::vector<std::string>& args, std::string& out, std::string& err);

// The usage text of the mode, for --help.
extern const std::string_view kRiskUsage;

}  // namespace tovelmark::backtest
