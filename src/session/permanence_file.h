#pragma once

// The one reader of recorded permanences, for every program and for opening a file in the
// window: what a permanence file is, and which spins a saved session or a journal holds.
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovelmark::session {

// A permanence that cannot be read or holds a line that is no spin; what() names the file (and
// the line): "'DATEI' Zeile 3: '37' ist kein Spin (keine Zahl von 0 bis 36)".
class PermanenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most a permanence file may hold: the spins of a long --zufall run, far more than any
// recorded table, and bytes for them with comments.
inline constexpr std::uint64_t kMostSpins = 100'000'000;
inline constexpr std::uint64_t kLargestPermanence = std::uint64_t{1} << 30;

// The spin a line of a permanence names: "0" to "36" in decimal digits (one or two), nothing
// else; nullopt for any other line.
std::optional<std::uint8_t> SpinOfLine(std::string_view line);

// Checks one line of a plain permanence, numbered `number`: a spin is appended to `spins`; an
// empty line and a comment ("#" at its start) are skipped; any other line throws
// PermanenceError naming `name` (when not empty) and the line. A UTF-8 byte order mark is taken off the first
// line by the caller, a "\r" before the line end here.
void TakePermanenceLine(std::string_view line, std::uint64_t number, const std::string& name,
                        std::vector<std::uint8_t>& spins);

// The spins of `in`, oldest first. A plain permanence: one spin a line as TakePermanenceLine
// reads it. A saved session or a journal of the window (its first line "# tovelmark … Sitzung"):
// its actions played in a fresh window as the window played them, and the numbers of the coups
// they ran taken; its settings and clicks are not kept, and a journal's last line torn by a crash
// is dropped. Bounded whatever `in` is (a pipe, a device): lines of at most kLongestLine bytes
// (a longer line that is no comment is no spin, reported with its start), at most
// kLargestPermanence bytes and kMostSpins spins. Throws PermanenceError, naming `name`, for all of
// that, a read error and an input without any spin.
std::vector<std::uint8_t> ReadSpins(std::istream& in, const std::string& name);

// ReadSpins of the file at `path`, or of standard input for "-". A directory or a file that
// cannot be opened throws PermanenceError.
std::vector<std::uint8_t> ReadSpinsFile(const std::string& path);

}  // namespace tovelmark::session
