#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "session/loss_limit.h"
#include "session/settings.h"

namespace tovelmark::desktop {

// The user's settings across starts, in the user's configuration folder
// (~/.config/tovelmark/tovelmark.conf on Linux). Only values that differ from the window's
// defaults are written, so a user who never changed anything has no stored value and a later
// change of a default reaches them.
//
// Keys: "expected/1" to "expected/37", "limits/gameStart", "limits/gameEnd" (texts),
// "switches/gateEqual", "switches/gateGreater", "switches/gateLess", "switches/betSleepers",
// "switches/betFavourites" ("true" or "false"); the loss limit above the table:
// "lossLimit/on" ("true" or "false") and "lossLimit/value" (a text). Other keys are ignored.

struct LoadedSettings {
    session::Settings settings;
    session::LossLimitSetting loss_limit;
    // Set when the stored settings could not be used and the defaults stand in: the German
    // message for the user, naming the file and the first unusable value.
    std::optional<QString> problem;
};

// The file of the store, the one the command-line programs read with --einstellungen
// (session::KeptSettingsPath); empty when the user has no home folder.
QString SettingsStorePath();

// Why QSettings must not open the file at `path`, as a German message for the user naming the
// file; nothing when it may. QSettings reads its file whole and at once, from a blocking open: a
// FIFO there would hold the program before its first window forever, a device or a huge file
// would be read into memory. So the path is looked at (without opening it) first: a missing file
// or a regular file of at most session::kMaxKeptSettingsBytes is fine; so is a symbolic link to
// such a file, as the command-line reader and QSettings itself follow it (a user may keep the
// file elsewhere and link it in). Anything else (a folder, a FIFO, a device, a socket, a link
// to one of these or to nothing, a larger file) is refused.
std::optional<QString> SettingsFileProblem(const QString& path);

// The store at SettingsStorePath() as an INI file, that file only: null when there is no home
// folder or SettingsFileProblem refuses the file, which then is neither read nor written; the
// refusal goes to `problem` when given.
std::unique_ptr<QSettings> OpenSettingsStore(std::optional<QString>* problem = nullptr);

// Reads the settings with session::LoadKeptSettings, the reader the command-line programs use
// too. An unreadable file, a syntax error, a file that is no text (control bytes,
// over 1 MB), or any value that is no integer by the window's conversion (texts) or not
// "true"/"false" (switches) gives the defaults and a message; nothing in the file can make this
// throw.
LoadedSettings LoadSettings(QSettings& store);

// Writes the settings that differ from the defaults and removes the others, then syncs. Returns
// false, with the file as QSettings left it, when the file could not be written.
bool SaveSettings(QSettings& store, const session::Settings& settings,
                  const session::LossLimitSetting& loss_limit = {});

// The length of an evening in the Risiko window, in coups since the last Reset: the key
// "risk/eveningLength" (a text). Reading gives `fallback` when none is kept or the kept one is no
// length as the command-line programs read it (session::ParseEveningLength) or above `longest`;
// saving the fallback removes the key. Save returns false when
// the file could not be written.
std::int64_t LoadEveningLength(QSettings& store, std::int64_t fallback, std::int64_t longest);
bool SaveEveningLength(QSettings& store, std::int64_t length, std::int64_t fallback);

// The permanences the Backtest window played last, in order: the key "backtest/files" (a list of
// paths). Reading gives an empty list when none is kept or the value is no list of texts; saving
// an empty list removes the key. Save returns false when the file could not be written.
QStringList LoadBacktestFiles(QSettings& store);
bool SaveBacktestFiles(QSettings& store, const QStringList& files);

}  // namespace tovelmark::desktop
