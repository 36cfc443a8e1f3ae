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

}  // namespace tovelmark::desktop
