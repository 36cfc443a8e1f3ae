#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tovelmark::analysis {

// A permanence file that cannot be read or holds a line that is no spin; what() names the file
// and the line.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The spins of a permanence file, oldest first: one number 0 … 36 per line (decimal digits, "\r\n"
// allowed, a UTF-8 byte-order mark at the start dropped). Empty lines and lines starting with "#"
// are skipped. Throws InputError for an unreadable file, a directory, a read error, a line that is
// no spin ("'DATEI' Zeile N: …") and a file without any spin.
std::vector<int> ReadSpins(const std::string& path);

}  // namespace tovelmark::analysis
