#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovelmark::desktop {

// Answers the command line of the desktop program before any window exists: "-h"/"--help"
// prints the usage, "--version" the version, both to standard output with exit code 0 (1, with
// the reason on standard error, when standard output cannot take them); an unknown option
// prints the reason and a hint to standard error with exit code 2. Every message starts with
// "tovelmark: ". Returns nullopt when the windows should open; `files` (when given) then holds
// the files named on the command line, in their order, each to be opened in a window of its own.
//
// Needs a QCoreApplication (or QApplication) to exist, with its application name set, so the
// help names the program; it needs no display. Qt's German texts (InstallQtTranslations) make the
// parser's own messages German. `arguments` includes the program name first.
std::optional<int> HandleCommandLine(const QStringList& arguments, QStringList* files = nullptr);

// Why the windows cannot open, in German, when the window system Qt would use needs a display
// that `environment` does not name: no "-platform" argument (among `arguments`) and no
// QT_QPA_PLATFORM, and neither DISPLAY nor WAYLAND_DISPLAY; or only X11 ("xcb") chosen without
// DISPLAY, or only Wayland without WAYLAND_DISPLAY. nullopt when it can open them (or when a
// platform without a display, such as "offscreen", was chosen). Asked before the application
// object exists, which without a display would end the program with Qt's own message.
std::optional<QString> MissingDisplay(const QStringList& arguments, const QProcessEnvironment& environment);

}  // namespace tovelmark::desktop
