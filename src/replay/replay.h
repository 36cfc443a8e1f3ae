#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "session/script.h"

namespace tovelmark::replay {

// What a replay writes on its output.
enum class Format {
    Table,  // for a player: a row per coup and a summary
    Csv,    // a row per coup, semicolon-separated, with a header (csv_writer.h)
    Trace,  // JSON Lines: one record with the whole state per action line, errors included
};

struct Options {
    Format format = Format::Table;
    std::string date = "15.12.2026";  // what the date label shows; not part of any output
    std::string source = "Eingabe";   // names the input in messages about reading it
    // Settings actions given to the window before its start-up and before a prelude of the
    // input's own: the settings the window keeps, for --einstellungen.
    std::vector<session::Action> prelude{};
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteError = 1;
inline constexpr int kExitBadInput = 2;

// Opens the window as the desktop program does (created, then activated once), then runs the
// actions of `in` line by line and writes the records to `out`. A UTF-8 byte-order mark at the
// start is dropped, a "\r" before a line end too.
//
// In the Table and Csv formats every line that raised an error and every entry that ran no coup
// is reported on `err` with its line number and the reason, the input shown safely (platform/safe_echo.h), and
// counted in the summary; input whose first block holds a NUL byte is refused as binary before
// anything is written. The Trace format records all of it in its records instead.
//
// Returns kExitOk at the end of the input. A bad action line, a read error or binary input is
// reported on `err` and ends the replay with kExitBadInput; records already written stay. When
// `out` fails (a full disk, a closed pipe) the replay stops with kExitWriteError and a message.
int Run(std::istream& in, std::ostream& out, std::ostream& err, const Options& options);

}  // namespace tovelmark::replay
