#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/evening.h"
#include "session/loss_limit.h"
#include "session/settings.h"

namespace tovelmark::session {

// The settings the window keeps across starts, read in plain C++ so that the window and the
// command-line programs read one file the same way.
//
// The file is an INI file (the window writes it with QSettings): "[section]" lines, "key=value"
// lines, ";" or "#" comment lines. Keys: "expected/1" to "expected/37", "limits/gameStart",
// "limits/gameEnd" (texts the window's integer conversion reads), "switches/gateEqual",
// "switches/gateGreater", "switches/gateLess", "switches/betSleepers", "switches/betFavourites",
// "lossLimit/on" ("true" or "false"), "lossLimit/value" (a text) and "risk/eveningLength" (the
// evening's length, session/evening.h; as the window reads it, a value that is no length from 1
// to 100.000 gives the default 300 rather than a problem). A key that is missing keeps
// the window's default; other keys (the window's own, such as the folder last used) are ignored.
// Values are read as the INI writer escapes them: a quoted part "…" keeps blanks, ";" and ",";
// backslash escapes; a leading "@@" is one "@". An unquoted "," makes a list and a leading "@"
// a typed value ("@Variant(…)"): neither is one text.
struct KeptSettings {
    Settings settings = DefaultSettings();
    LossLimitSetting loss_limit;
    std::int64_t evening_length = kDefaultEveningLength;

    friend bool operator==(const KeptSettings&, const KeptSettings&) = default;
};

struct KeptSettingsReading {
    KeptSettings kept;  // the defaults when `problem` is set: all or nothing
    // Why the file cannot be used, in German, without the file's name: "expected/5: 'abc' ist
    // kein gültiger Integerwert", "switches/gateLess: weder 'true' noch 'false'", "kein Zugriff",
    // "fehlerhaftes Format: keine Textdatei", "fehlerhaftes Format: größer als 1 MB".
    std::optional<std::string> problem;

    friend bool operator==(const KeptSettingsReading&, const KeptSettingsReading&) = default;
};

// The most bytes a settings file may hold; a larger one is refused unread.
inline constexpr std::size_t kMaxKeptSettingsBytes = 1 << 20;

// Reads the settings from the text of the file. The keys are checked first, then that the text
// holds no control bytes (a binary file read as INI yields none of the keys).
KeptSettingsReading ReadKeptSettings(std::string_view text);

// Reads the file at `path`: a missing file gives the defaults without a problem; a file that is
// not a regular file or cannot be read gives "kein Zugriff"; at most kMaxKeptSettingsBytes + 1
// bytes are read.
KeptSettingsReading LoadKeptSettings(const std::string& path);

// Where the window keeps the file: $XDG_CONFIG_HOME/tovelmark/tovelmark.conf when that variable
// holds an absolute path, else $HOME/.config/tovelmark/tovelmark.conf; nullopt without a home.
std::optional<std::string> KeptSettingsPath();

}  // namespace tovelmark::session
