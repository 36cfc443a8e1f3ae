#pragma once

#include "platform/window.h"

namespace tovelmark {

inline constexpr std::string_view kWindowCaption = "tovelmark ";
inline constexpr int kClientWidth = 171;
inline constexpr int kClientHeight = 521;

// The main window as it is created: every control, visible and hidden, with its place, caption
// or text, defaults, font and colours, and the tab order of the controls that take the focus.
WindowDesign MainWindowDesign();

}  // namespace tovelmark
