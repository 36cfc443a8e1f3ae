#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tovelmark::desktop {

// Writes what `widget` shows to `chosen`: as SVG when the name ends in ".svg", else as PNG, with
// ".png" added to a name that ends in neither. `title` names the SVG document. Returns why it
// could not be written (a German sentence naming the path), or nothing when it was.
std::optional<QString> SaveWidgetImage(QWidget& widget, const QString& chosen, const QString& title);

}  // namespace tovelmark::desktop
