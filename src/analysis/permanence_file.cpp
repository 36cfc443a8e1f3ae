/*
 * Passes reading on to the session code, widens its byte-sized spins to int and turns its refusals
 * into InputError, message unchanged.
 */
#include "analysis/permanence_file.h"

#include "session/permanence_file.h"

namespace tovelmark::analysis {

std::vector<int> ReadSpins(const std::string& path) {
    try {
        const std::vector<std::uint8_t> spins = session::ReadSpinsFile(path);
        return std::vector<int>(spins.begin(), spins.end());
    } catch (const session::PermanenceError& e) {
        throw InputError(e.what());
    }
}

}  // namespace tovelmark::analysis
