#include "analysis/permanence_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "replay/line_reader.h"

namespace tovelmark::analysis {

namespace {

// The line as a message can show it: at most 20 bytes, control and non-ASCII bytes as "?".
std::string Shown(std::string_view line) {
    std::string shown(line.substr(0, 20));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    if (line.size() > 20) shown += "…";
    return shown;
}

}  // namespace

std::vector<int> ReadSpins(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw InputError("'" + path + "' ist ein Verzeichnis, keine Datei");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError("'" + path + "' kann nicht gelesen werden: " + std::strerror(errno));
    replay::LineReader reader(file);
    std::vector<int> spins;
    // Two bytes a spin at least ("7\n"): room for all of them at once where the size is known.
    if (const auto size = std::filesystem::file_size(path, ec); !ec) spins.reserve(static_cast<std::size_t>(size / 2));
    std::string_view line;
    for (std::uint64_t number = 1; reader.Next(line); ++number) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        int value = -1;
        if (line.size() == 1 && line[0] >= '0' && line[0] <= '9') {
            value = line[0] - '0';
        } else if (line.size() == 2 && line[0] >= '0' && line[0] <= '3' && line[1] >= '0' && line[1] <= '9') {
            value = (line[0] - '0') * 10 + (line[1] - '0');
        }
        if (value < 0 || value > 36) {
            throw InputError("'" + path + "' Zeile " + std::to_string(number) + ": '" + Shown(line) +
                             "' ist kein Spin (keine Zahl von 0 bis 36)");
        }
        spins.push_back(value);
    }
    if (reader.failed()) throw InputError("Lesefehler in '" + path + "'");
    if (spins.empty()) throw InputError("'" + path + "' enthält keinen Spin");
    return spins;
}

}  // namespace tovelmark::analysis
