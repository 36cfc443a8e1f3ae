#pragma once

#include <QString>

#include <string>

namespace tovelmark::desktop {

// A text of the library (UTF-8) for the window.
inline QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace tovelmark::desktop
