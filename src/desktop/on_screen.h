#pragma once

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace tovelmark::desktop {

// Keeping windows whole on their screen, in device-independent pixels (those of Qt's geometry at
// every scale factor), the window manager's frame counted.

// The frame a window manager gives `window`: the one it has when it is framed already, else the
// one of a framed window among `framed` (a resizable window's frame also with a handle below,
// which fixed-size windows lack), else a title bar and thin borders; none where no window system
// frames windows (offscreen).
QMargins FrameOf(const QWidget* window, const QWidget* framed = nullptr);

// The screen `window` is on, else the primary one; null without any.
const QScreen* ScreenOf(const QWidget* window);

// Makes `window` (a top-level widget, not shown or shown) fit the room of its screen with `frame`
// around it: larger than the room, it is shrunk to it, never below its least size; when even that
// does not fit, its content scrolls inside it (the window's layout moved into a scroll area) and
// the window takes the room. A fixed-size window keeps a fixed size. True when it changed.
bool FitToScreen(QWidget* window, const QMargins& frame);

// Once the window manager has framed `window` (its frame known), fits it to its screen with that
// frame and moves it as little as it must to lie whole inside the screen's available room, its
// title bar never off the screen; so again whenever it grows. Placement before the window is shown
// can only guess the frame.
void KeepOnScreen(QWidget* window);

// Moves `window` so that its frame (`frame` around it, as far as known) has its top left corner at
// `place`.
void MoveFrameTo(QWidget* window, const QPoint& place, const QMargins& frame);

}  // namespace tovelmark::desktop
