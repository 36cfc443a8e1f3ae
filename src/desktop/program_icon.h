#pragma once

#include <QIcon>

namespace tovelmark::desktop {

// The program's window icon: the picture the icon theme installs at 48 px (the window manager
// reads it before it shows the window; a larger one delayed the first window). Its pixels are
// built into the program, so making it decodes no file and asks no image plugin.
QIcon ProgramIcon();

}  // namespace tovelmark::desktop
