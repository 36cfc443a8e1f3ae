#pragma once

#include <QStringList>

#include <optional>

namespace tovelmark::desktop {

// Answers the command line of the desktop program before any window exists: "-h"/"--help"
// prints the usage, "--version" the version, both to standard output with exit code 0; an
// unknown option or a stray argument prints the reason and a hint to standard error with exit
// code 2. Returns nullopt when the window should open.
//
// Needs a QCoreApplication (or QApplication) to exist, with its application name set, so the
// help names the program; it needs no display. `arguments` includes the program name first.
std::optional<int> HandleCommandLine(const QStringList& arguments);

}  // namespace tovelmark::desktop
