#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tovelmark::desktop {

// Writes what `widget` shows to `chosen`: as SVG when the name ends in ".svg", else as PNG, with
// ".png" added to a name that ends in neither. `title` names the SVG document. Only a new file or
// a regular file is written, whole (platform/safe_file.h): a device, pipe, directory or symbolic
// link at the path is refused. Returns why it could not be written (a German sentence naming the
// path), or nothing when it was.
std::optional<QString> SaveWidgetImage(QWidget& widget, const QString& chosen, const QString& title);

// The file SaveWidgetImage writes for `chosen`: `chosen` when it ends in ".png" or ".svg" (in any
// case), else `chosen` with ".png" added.
QString ImagePath(const QString& chosen);

// The save dialog asked before replacing the file it was given, not the one with ".png" added:
// when ImagePath added it and a regular file of that name exists, the question to ask before
// it is replaced (in German, naming the file); nothing to ask otherwise. Anything else at that
// name is not asked about, as SaveWidgetImage refuses it anyway.
std::optional<QString> ImageReplaceQuestion(const QString& chosen);

// Asks `question` over `parent` with "Ja" and "Nein", "Nein" the default (Enter and Escape keep
// the file). True for "Ja".
bool AskReplaceImage(QWidget* parent, const QString& question);

}  // namespace tovelmark::desktop
