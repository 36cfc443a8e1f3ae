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

QRect PlaceChart(const QRect& table, QSize wanted, const QRect& available, const std::vector<QRect>& others,
                 int least_width) {
    const int height = std::min(wanted.height(), available.height());
    const auto beside = [&](bool right, int width) {
        QRect chart(0, table.top(), width, height);
        if (right) {
            chart.moveLeft(table.right() + 1 + kGap);
        } else {
            chart.moveRight(table.left() - 1 - kGap);
        }
        return Inside(chart, available);
    };
    const int right_room = available.right() - (table.right() + kGap);
    const int left_room = (table.left() - kGap) - available.left();
    const bool right_fits = wanted.width() <= right_room;
    const bool left_fits = wanted.width() <= left_room;
    if (right_fits && left_fits) {
        const QRect right = beside(true, wanted.width());
        return Free(right, others, available) || !Free(beside(false, wanted.width()), others, available)
                   ? right
                   : beside(false, wanted.width());
    }
    if (right_fits || left_fits) return beside(right_fits, wanted.width());
    const bool right = right_room >= left_room;
    return beside(right, std::max(least_width, std::max(right_room, left_room)));
}

}  // namespace tovelmark::desktop
