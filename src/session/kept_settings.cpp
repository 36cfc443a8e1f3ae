/*
 * Turns an INI text into the window's settings, or into one German problem with plain defaults.
 * LoadKeptSettings fetches a bounded number of bytes and passes them to ReadKeptSettings, which
 * has ParseIni build a map of unescaped values and then asks it for the known keys. The map keeps
 * a missing key apart from one whose value is not a single text: the first leaves a default in
 * place, the second is a problem for all keys but the evening's length. A half-filled result is
 * never handed out.
 */
#include "session/kept_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/conversion.h"

namespace tovelmark::session {

namespace {

// Matched by index with SwitchSettings() in ReadKeptSettings, so both lists must keep the same
// order; a swap would load one switch's value into another without any message.
constexpr std::array<const char*, 5> kSwitchKeys = {"switches/gateEqual", "switches/gateGreater", "switches/gateLess",
                                                    "switches/betSleepers", "switches/betFavourites"};
constexpr std::string_view kLossLimitOnKey = "lossLimit/on";
constexpr std::string_view kLossLimitValueKey = "lossLimit/value";

// A field for size 5 is read from "expected/5". Fields without a size are told apart by position
// alone: the one at kWindowSizeCount is the start, any other is the end.
std::string TextKey(std::size_t i) {
    const TextSetting& field = TextSettings()[i];
    if (field.window_size > 0) return "expected/" + std::to_string(field.window_size);
    return i == kWindowSizeCount ? "limits/gameStart" : "limits/gameEnd";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Writes one to three bytes, enough up to 0xFFFF, which callers must not exceed. Code 0xFC has 3
// above its low six bits and 0x3C in them, so it becomes C3 BC.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | ((code >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A section or key as the INI writer escapes it: "%XX" for a byte, "\" for "/".
std::string UnescapeKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '\\') {
            out.push_back('/');
        } else if (key[i] == '%' && i + 2 < key.size() && HexDigit(key[i + 1]) >= 0 && HexDigit(key[i + 2]) >= 0) {
            // The two digits are a code point, not a raw byte: "%E4" becomes the two bytes C3 A4.
            // A "%" without two hex digits after it stays as it stands.
            AppendUtf8(out, static_cast<unsigned>(HexDigit(key[i + 1]) * 16 + HexDigit(key[i + 2])));
            i += 2;
        } else {
            out.push_back(key[i]);
        }
    }
    return out;
}

// One text, or nullopt for a list or a typed value.
std::optional<std::string> UnescapeValue(std::string_view raw) {
    std::string out;
    std::size_t kept = 0;  // length of `out` without trailing unquoted blanks
    bool quoted = false;
    raw = Trim(raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            // A quote fixes everything before it as kept, blanks included. In "a "  ; x the
            // closing quote sets kept to 2, the two blanks after it leave it there, and the final
            // resize gives the letter with its one inner blank.
            kept = out.size();
            continue;
        }
        if (!quoted && c == ';') break;  // a comment
        if (!quoted && c == ',') return std::nullopt;
        if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            switch (e) {
                case 'a': out.push_back('\a'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'v': out.push_back('\v'); break;
                case 'x': {
                    unsigned code = 0;
                    // The bound on code ends the loop before it can overflow: \x12345 reaches
                    // 0x12345, stops there and is capped to 0xFFFF below; further hex digits are
                    // taken as plain text.
                    while (i + 1 < raw.size() && HexDigit(raw[i + 1]) >= 0 && code < 0x10000) {
                        code = code * 16 + static_cast<unsigned>(HexDigit(raw[++i]));
                    }
                    AppendUtf8(out, std::min(code, 0xFFFFu));
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned code = static_cast<unsigned>(e - '0');
                        while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7' && code < 0x1000) {
                            code = code * 8 + static_cast<unsigned>(raw[++i] - '0');
                        }
                        AppendUtf8(out, std::min(code, 0xFFFFu));
                    } else {
                        out.push_back(e);  // \" \\ \' \? and any other
                    }
            }
            kept = out.size();
            continue;
        }
        out.push_back(c);
        if (quoted || !IsBlank(c)) kept = out.size();
    }
    out.resize(kept);
    // Tested before the single "@", which would otherwise make "@@x" a typed value instead of the
    // text "@x".
    if (out.starts_with("@@")) return out.substr(1);
    if (out.starts_with('@')) return std::nullopt;  // "@Variant(…)", "@ByteArray(…)", "@Invalid()"
    return out;
}

// The values of the file by their full keys ("section/key"); a key given twice keeps the last.
// Lists and typed values are nullopt.
std::map<std::string, std::optional<std::string>> ParseIni(std::string_view text) {
    std::map<std::string, std::optional<std::string>> values;
    std::string section;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            section = UnescapeKey(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            if (section == "General") section.clear();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = UnescapeKey(Trim(line.substr(0, equals)));
        if (key.empty()) continue;
        // A backslash in a key has become "/" by now, so "lossLimit\on" before any section and
        // "on" under [lossLimit] land on the same entry, and the later one wins.
        values[section.empty() ? key : section + "/" + key] = UnescapeValue(line.substr(equals + 1));
    }
    return values;
}

bool HoldsControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would count as control bytes.
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7f;
    });
}

}  // namespace

KeptSettingsReading ReadKeptSettings(std::string_view text) {
    if (text.size() > kMaxKeptSettingsBytes) return {{}, "fehlerhaftes Format: größer als 1 MB"};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto values = ParseIni(text);
    const auto fail = [](std::string problem) { return KeptSettingsReading{{}, std::move(problem)}; };
    // nullptr means the key is missing; a pointer to an empty optional means it is there but holds
    // a list or typed value. The pointers lead into values and live as long as it does.
    const auto lookup = [&values](std::string_view key) -> const std::optional<std::string>* {
        const auto it = values.find(std::string(key));
        return it == values.end() ? nullptr : &it->second;
    };
    const auto integer_problem = [](std::string_view key, const std::string& value) -> std::optional<std::string> {
        if (auto problem = IntegerProblem(value)) {
            problem->pop_back();  // the final period
            return std::string(key) + ": " + *problem;
        }
        return std::nullopt;
    };
    const auto switch_value = [&](std::string_view key, bool& checked) -> std::optional<std::string> {
        const std::optional<std::string>* value = lookup(key);
        if (value == nullptr) return std::nullopt;
        if (!*value || (**value != "true" && **value != "false"))
            return std::string(key) + ": weder 'true' noch 'false'";
        checked = **value == "true";
        return std::nullopt;
    };

    KeptSettings kept;
    for (std::size_t i = 0; i < TextSettings().size(); ++i) {
        const std::string key = TextKey(i);
        const std::optional<std::string>* value = lookup(key);
        if (value == nullptr) continue;
        if (!*value) return fail(key + ": kein einzelner Wert");
        if (auto problem = integer_problem(key, **value)) return fail(*problem);
        TextOf(kept.settings, i) = **value;
    }
    for (std::size_t k = 0; k < kSwitchKeys.size(); ++k) {
        if (auto problem = switch_value(kSwitchKeys[k], kept.settings.*SwitchSettings()[k].checked))
            return fail(*problem);
    }
    if (auto problem = switch_value(kLossLimitOnKey, kept.loss_limit.on)) return fail(*problem);
    if (const std::optional<std::string>* value = lookup(kLossLimitValueKey)) {
        if (!*value) return fail(std::string(kLossLimitValueKey) + ": kein einzelner Wert");
        if (auto problem = integer_problem(kLossLimitValueKey, **value)) return fail(*problem);
        kept.loss_limit.value = StrToInt(**value);
    }
    // This key raises no problem: a list or typed value leaves the default in place, and a text
    // that is no length is replaced by it.
    if (const std::optional<std::string>* value = lookup(kEveningLengthKey); value != nullptr && *value) {
        kept.evening_length = ParseEveningLength(**value).value_or(kDefaultEveningLength);
    }
    // Comes last so that a bad key is named first. Without it a binary file with none of the keys
    // would pass as a file of defaults.
    if (HoldsControlBytes(text)) return fail("fehlerhaftes Format: keine Textdatei");
    return {kept, std::nullopt};
}

KeptSettingsReading LoadKeptSettings(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the fstat check then turns both away as not
    // regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return {{}, "kein Zugriff"};
    }
    struct stat info {};
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        // One byte over the limit is enough for ReadKeptSettings to see that the file is too
        // large, without reading the rest.
        text.resize(kMaxKeptSettingsBytes + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // 0 is the end of the file; any other failure discards what was read so far.
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (!ok) return {{}, "kein Zugriff"};
    return ReadKeptSettings(text);
}

std::optional<std::string> KeptSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Testing the first character also settles an empty variable, which falls to HOME like a
    // relative one.
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        folder = std::string(home) + "/.config";
    } else {
        return std::nullopt;
    }
    return folder + "/tovelmark/tovelmark.conf";
}

}  // namespace tovelmark::session
