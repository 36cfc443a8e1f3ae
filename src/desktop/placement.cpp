#include "desktop/placement.h"

#include <algorithm>

namespace tovelmark::desktop {

namespace {

constexpr int kGap = 8;       // between two windows side by side
constexpr int kCascade = 32;  // a cascade step, about a title bar

bool Free(const QRect& r, const std::vector<QRect>& taken, const QRect& available) {
    return available.contains(r) &&
           std::none_of(taken.begin(), taken.end(), [&r](const QRect& t) { return t.intersects(r); });
}

// `r` moved (not resized) to lie inside `available` as far as it can; its top left stays inside.
QRect Inside(QRect r, const QRect& available) {
    r.moveRight(std::min(r.right(), available.right()));
    r.moveBottom(std::min(r.bottom(), available.bottom()));
    r.moveLeft(std::max(r.left(), available.left()));
    r.moveTop(std::max(r.top(), available.top()));
    return r;
}

}  // namespace

QPoint PlaceTable(const QRect& anchor, QSize size, const std::vector<QRect>& taken, const QRect& available) {
    std::vector<QPoint> candidates = {anchor.topRight() + QPoint(1 + kGap, 0),
                                      anchor.topLeft() - QPoint(size.width() + kGap, 0)};
    for (int y = available.top(); y + size.height() <= available.bottom() + 1; y += size.height() + kGap) {
        for (int x = available.left(); x + size.width() <= available.right() + 1; x += size.width() + kGap) {
            candidates.emplace_back(x, y);
        }
    }
    for (const QPoint& p : candidates) {
        if (Free(QRect(p, size), taken, available)) return p;
    }
    QRect step(anchor.topLeft() + QPoint(kCascade, kCascade), size);
    if (!available.contains(step)) step.moveTopLeft(available.topLeft());
    return Inside(step, available).topLeft();
}

QRect PlaceChart(const QRect& table, QSize wanted, const QRect& available, int least_width) {
    const int right_room = available.right() - (table.right() + kGap);
    const int left_room = (table.left() - kGap) - available.left();
    int width = wanted.width();
    bool right = true;
    if (width <= right_room) {
        right = true;
    } else if (width <= left_room) {
        right = false;
    } else {
        right = right_room >= left_room;
        width = std::max(least_width, std::max(right_room, left_room));
    }
    const int height = std::min(wanted.height(), available.height());
    QRect chart(0, table.top(), width, height);
    if (right) {
        chart.moveLeft(table.right() + 1 + kGap);
    } else {
        chart.moveRight(table.left() - 1 - kGap);
    }
    return Inside(chart, available);
}

}  // namespace tovelmark::desktop
