#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tovelmark::desktop {

// Where windows go on the screen. All rectangles are frame geometries (decorations included) in
// the coordinates of the screen whose available geometry (the screen less panels and docks) is
// `available`.

// The top left corner for a new window of frame size `size`: the first free place (one that
// overlaps none of `taken`) right of `anchor`, left of it, then row by row across `available`
// from its top left; when none is free, a cascade step below and right of `anchor`, and the
// top left of `available` when that step would leave it. The window always lies inside
// `available` when it fits there at all.
QPoint PlaceTable(const QRect& anchor, QSize size, const std::vector<QRect>& taken, const QRect& available);

// The frame rectangle for a table's chart of frame size `wanted` beside `table`: right of it,
// else left of it, keeping the size when the side has room, and of two sides with room the one
// that covers none of the `other` tables; when neither side has room, the side with more, the
// chart narrowed to it (never below `least_width`, the only case in which it may overlap its
// table). Vertically it starts level with the table, moved up as far as it must to end inside
// `available`.
QRect PlaceChart(const QRect& table, QSize wanted, const QRect& available, const std::vector<QRect>& others = {},
                 int least_width = 360);

}  // namespace tovelmark::desktop
