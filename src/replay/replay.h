#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace tovelmark::replay {

struct Options {
    bool trace = false;               // JSON Lines instead of the player's table
    std::string date = "15.12.2026";  // what the date label shows; not part of any output
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 2;

// Opens the window as the desktop program does (created, then activated once), then runs the
// actions of `in` line by line and writes the records to `out`. A bad action line is reported on
// `err` with its line number and ends the replay with kExitBadInput; records already written stay.
int Run(std::istream& in, std::ostream& out, std::ostream& err, const Options& options);

}  // namespace tovelmark::replay
