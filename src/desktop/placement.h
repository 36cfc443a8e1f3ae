#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tovelmark::desktop {

// Where windows go on the screen. All rectangles are frame geometries (decorations included) in
// the coordinates of the screen whose available geometry (the screen less panels and docks) is
// `available`.

// The top left corner for a new table of frame size `size`: the first free place (one that
// overlaps none of the tables `taken` and none of the other `windows`) right of `anchor`, left
// of it, then row by row across `available` from its top left; when there is none, the first
// such place that overlaps no table; when there is none either, a cascade step below and right
// of `anchor` (from the top left of `available` when the steps would leave it) that lands on no
// table's corner. The window always lies inside `available` when it fits there at all.
QPoint PlaceTable(const QRect& anchor, QSize size, const std::vector<QRect>& taken, const QRect& available,
                  const std::vector<QRect>& windows = {});

// A window on the screen as the placement of a window beside a table sees it.
struct Occupied {
    QRect frame;
    bool table = false;  // a table window; otherwise a window beside one
    bool own = false;    // a window beside the very table the new window belongs to
};

// The frame rectangle for a window of frame size `wanted` beside its `table`, with `occupied`
// the other windows on the screen (the table itself need not be among them). It covers no table
// and no other window while the screen has room: at its full size right of the table, else left
// of it, else wherever it lies nearest the table; else narrowed (never below `least_width`) to
// the free room on one side of the table. Without such room it may cover windows beside its own
// table (then those of other tables), never a table; only when even that is impossible, the side
// with more room, narrowed to it (never below `least_width`, the one case in which it may cover
// its table). Beside the table it starts level with it, moved up as far as it must to end
// inside `available`.
QRect PlaceBeside(const QRect& table, QSize wanted, const std::vector<Occupied>& occupied, const QRect& available,
                  int least_width = 360);

// PlaceBeside with `others` the other tables and no other windows.
QRect PlaceChart(const QRect& table, QSize wanted, const QRect& available, const std::vector<QRect>& others = {},
                 int least_width = 360);

// The frame rectangle of the first table, of frame size `size`, on `available`: in the middle
// while a window beside it of `beside_width` has room on either side; on a screen too narrow for
// that (a laptop at scale 2), at its left edge, so that the windows beside it leave the table
// free. Fitted as FitOnScreen fits it.
QRect PlaceFirstTable(QSize size, const QRect& available, int beside_width = 360);

// The frame rectangle of a window of frame size `frame.size()` that wants to be at `frame`, moved
// as little as it must to lie inside `available`; larger than `available`, it is shrunk to it, but
// never below `least`; a window larger than `available` even then keeps its top left corner (its
// title bar) on it.
QRect FitOnScreen(const QRect& frame, QSize least, const QRect& available);

}  // namespace tovelmark::desktop
