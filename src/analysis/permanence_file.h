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

// The spins of a permanence file, a saved session or a journal of the window, or of standard input
// for "-", oldest first, as session::ReadSpinsFile reads them. Throws InputError for what it
// refuses ("'DATEI' Zeile N: …").
std::vector<int> ReadSpins(const std::string& path);

}  // namespace tovelmark::analysis
