#include "analysis/permanence_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/safe_echo.h"

namespace tovelmark::analysis {

namespace {

// A line longer than this is no spin; it is reported with what was read of it, so that an input
// without line ends (a device such as /dev/zero) ends the read instead of filling the memory.
constexpr std::size_t kLongestLine = 64;
constexpr std::size_t kBlock = 1 << 20;

std::string Path(const std::string& path) { return "'" + SafeEcho(path, kArgumentEchoLimit) + "'"; }

}  // namespace

std::vector<int> ReadSpins(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw InputError(Path(path) + " ist ein Verzeichnis, keine Datei");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(Path(path) + " kann nicht gelesen werden: " + std::strerror(errno));
    std::vector<int> spins;
    // Two bytes a spin at least ("7\n"): room for all of them at once where the size is known.
    if (const auto size = std::filesystem::file_size(path, ec); !ec) spins.reserve(static_cast<std::size_t>(size / 2));

    std::string block(kBlock, '\0');
    std::string line;  // the first kLongestLine bytes of the line
    bool cut = false;  // the line is longer
    std::uint64_t number = 1;
    const auto text_of = [&](std::string_view text) {
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        return text;
    };
    // A line that is neither empty nor a comment must be a spin.
    const auto take = [&](std::string_view text) {
        text = text_of(text);
        if (!cut && !text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.empty() || text.front() == '#') return;
        int value = -1;
        if (!cut && text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
            value = text[0] - '0';
        } else if (!cut && text.size() == 2 && text[0] >= '0' && text[0] <= '3' && text[1] >= '0' && text[1] <= '9') {
            value = (text[0] - '0') * 10 + (text[1] - '0');
        }
        if (value < 0 || value > 36) {
            // A cut line shows its start and "…" (its length is not known).
            throw InputError(Path(path) + " Zeile " + std::to_string(number) + ": '" +
                             (cut ? SafeEcho(text.substr(0, 20)) + "…" : SafeEcho(text)) +
                             "' ist kein Spin (keine Zahl von 0 bis 36)");
        }
        spins.push_back(value);
    };
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::string_view data(block.data(), static_cast<std::size_t>(file.gcount()));
        for (std::size_t begin = 0; begin < data.size();) {
            const std::size_t end = data.find('\n', begin);
            const std::string_view piece = data.substr(begin, end == std::string_view::npos ? end : end - begin);
            if (end != std::string_view::npos && line.empty() && !cut && piece.size() <= kLongestLine) {
                take(piece);  // the whole line in this block: no copy
            } else {
                if (!cut) {
                    const std::size_t room = kLongestLine - line.size();
                    line.append(piece.substr(0, room));
                    cut = piece.size() > room;
                }
                // A long line that is no comment is no spin: say so now, without reading its rest.
                if (cut && !text_of(line).starts_with('#')) take(line);
                if (end == std::string_view::npos) break;
                take(line);
                line.clear();
                cut = false;
            }
            ++number;
            begin = end + 1;
        }
    }
    if (file.bad()) throw InputError("Lesefehler in " + Path(path));
    if (!line.empty()) take(line);  // a last line without "\n"
    if (spins.empty()) throw InputError(Path(path) + " enthält keinen Spin");
    return spins;
}

}  // namespace tovelmark::analysis
