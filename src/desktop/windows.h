#pragma once

#include "desktop/window_module.h"

namespace tovelmark::desktop {

// The windows of the window module: what its entry gives the program, and what tests that link
// the windows' code directly use in its place.
const WindowModule& ModuleWindows();

}  // namespace tovelmark::desktop
