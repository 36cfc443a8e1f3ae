#include "desktop/placement.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tovelmark::desktop {

namespace {

constexpr int kGap = 8;       // between two windows side by side
constexpr int kCascade = 32;  // a cascade step, about a title bar
constexpr int kCascadeTries = 64;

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

// The places a window of `size` can take that touch an edge of `available` or lie a gap away
// from an edge of one of `taken`: every free place, if there is one, has a free place among them
// (slide it left and up until it meets something).
std::vector<QPoint> EdgePlaces(QSize size, const std::vector<QRect>& taken, const QRect& available) {
    std::vector<int> xs = {available.left(), available.right() + 1 - size.width()};
    std::vector<int> ys = {available.top(), available.bottom() + 1 - size.height()};
    for (const QRect& t : taken) {
        xs.insert(xs.end(), {t.right() + 1 + kGap, t.left() - kGap - size.width(), t.left()});
        ys.insert(ys.end(), {t.bottom() + 1 + kGap, t.top() - kGap - size.height(), t.top()});
    }
    std::vector<QPoint> places;
    places.reserve(xs.size() * ys.size());
    for (int y : ys) {
        for (int x : xs) places.emplace_back(x, y);
    }
    return places;
}

// The free places for a window of `size` among the EdgePlaces of `edges`, nearest to `near`
// (centre to centre) first.
std::vector<QRect> FreeNear(const QRect& near, QSize size, const std::vector<QRect>& taken,
                            const std::vector<QRect>& edges, const QRect& available) {
    std::vector<std::pair<long long, QRect>> found;
    for (const QPoint& p : EdgePlaces(size, edges, available)) {
        const QRect r(p, size);
        if (!Free(r, taken, available)) continue;
        const QPoint d = r.center() - near.center();
        found.emplace_back(1LL * d.x() * d.x() + 1LL * d.y() * d.y(), r);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QRect> places;
    for (const auto& f : found) places.push_back(f.second);
    return places;
}

// The widest window of at most `width` and of `height` with its top left at `p` that meets
// none of `taken` and lies inside `available`, if any.
std::optional<QRect> WidestAt(const QPoint& p, int width, int height, const std::vector<QRect>& taken,
                              const QRect& available) {
    const QRect first(p, QSize(1, height));
    if (!Free(first, taken, available)) return std::nullopt;
    int right = std::min(available.right(), p.x() + width - 1);
    for (const QRect& t : taken) {
        if (t.bottom() < first.top() || t.top() > first.bottom() || t.left() <= p.x()) continue;
        right = std::min(right, t.left() - 1 - kGap);
    }
    if (right < p.x()) return std::nullopt;
    return QRect(p, QPoint(right, first.bottom()));
}

// How much of `windows` the rectangle `r` covers, in square pixels.
long long Covered(const QRect& r, const std::vector<QRect>& windows) {
    long long area = 0;
    for (const QRect& w : windows) {
        const QRect both = r.intersected(w);
        if (!both.isEmpty()) area += 1LL * both.width() * both.height();
    }
    return area;
}

}  // namespace

QPoint PlaceTable(const QRect& anchor, QSize size, const std::vector<QRect>& taken, const QRect& available,
                  const std::vector<QRect>& windows) {
    std::vector<QPoint> candidates = {anchor.topRight() + QPoint(1 + kGap, 0),
                                      anchor.topLeft() - QPoint(size.width() + kGap, 0)};
    std::vector<QPoint> across;
    for (int y = available.top(); y + size.height() <= available.bottom() + 1; y += size.height() + kGap) {
        for (int x = available.left(); x + size.width() <= available.right() + 1; x += size.width() + kGap) {
            across.emplace_back(x, y);
        }
    }
    std::vector<QRect> everything = taken;
    everything.insert(everything.end(), windows.begin(), windows.end());
    // The room left between windows: a strip beside one of them, not only the grid.
    for (const QPoint& p : EdgePlaces(size, everything, available)) across.push_back(p);
    std::stable_sort(across.begin(), across.end(),
                     [](const QPoint& a, const QPoint& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    candidates.insert(candidates.end(), across.begin(), across.end());
    const std::vector<QRect>* const levels[] = {&everything, &taken};  // first all windows, then the tables
    for (const std::vector<QRect>* obstacles : levels) {
        for (const QPoint& p : candidates) {
            if (Free(QRect(p, size), *obstacles, available)) return p;
        }
    }
    // A full screen: cascade steps from the anchor, never onto another table's place.
    const auto on_a_table = [&taken](const QPoint& p) {
        return std::any_of(taken.begin(), taken.end(), [&p](const QRect& t) { return t.topLeft() == p; });
    };
    QPoint start = anchor.topLeft();
    QPoint place;
    for (int i = 1; i <= kCascadeTries; ++i) {
        QRect step(start + QPoint(kCascade, kCascade), size);
        if (!available.contains(step)) step.moveTopLeft(available.topLeft());
        place = Inside(step, available).topLeft();
        if (!on_a_table(place)) return place;
        start = place;
    }
    return place;
}

QRect PlaceBeside(const QRect& table, QSize wanted, const std::vector<Occupied>& occupied, const QRect& available,
                  int least_width) {
    const int height = std::min(wanted.height(), available.height());
    const int width = std::min(wanted.width(), available.width());
    const auto beside = [&](bool right, int w) {
        QRect r(0, table.top(), w, height);
        if (right) {
            r.moveLeft(table.right() + 1 + kGap);
        } else {
            r.moveRight(table.left() - 1 - kGap);
        }
        return Inside(r, available);
    };
    // The widest window beside the table on one side that meets none of `obstacles`.
    const auto narrowed = [&](bool right, const std::vector<QRect>& obstacles) -> std::optional<QRect> {
        const QRect band = beside(right, 1);
        int near = right ? band.left() : band.right();
        int far = right ? available.right() : available.left();
        for (const QRect& o : obstacles) {
            if (o.bottom() < band.top() || o.top() > band.bottom()) continue;
            if (right) {
                if (o.right() >= near && o.left() <= near) return std::nullopt;
                if (o.left() > near) far = std::min(far, o.left() - 1 - kGap);
            } else {
                if (o.left() <= near && o.right() >= near) return std::nullopt;
                if (o.right() < near) far = std::max(far, o.right() + 1 + kGap);
            }
        }
        const int w = std::min(width, (right ? far - near : near - far) + 1);
        if (w < least_width) return std::nullopt;
        QRect r = band;
        r.setWidth(w);
        if (!right) r.moveRight(near);
        return Free(r, obstacles, available) ? std::optional<QRect>(r) : std::nullopt;
    };

    const int right_room = available.right() - (table.right() + kGap);
    const int left_room = (table.left() - kGap) - available.left();
    // Ever fewer windows to spare: all of them, then all but the table's own, then the tables
    // alone. Of the places that spare what they must, the first (in the order of preference) that
    // covers least of the windows it may cover.
    for (int level = 0; level < 3; ++level) {
        std::vector<QRect> obstacles = {table};
        std::vector<QRect> coverable;
        for (const Occupied& o : occupied) {
            (o.table || level == 0 || (level == 1 && !o.own) ? obstacles : coverable).push_back(o.frame);
        }
        std::vector<QRect> places;
        for (const bool right : {true, false}) {
            if (const QRect r = beside(right, width); Free(r, obstacles, available)) places.push_back(r);
        }
        std::vector<QRect> edges = obstacles;
        edges.insert(edges.end(), coverable.begin(), coverable.end());
        for (const QRect& r : FreeNear(table, QSize(width, height), obstacles, edges, available)) places.push_back(r);
        for (const bool right : {right_room >= left_room, right_room < left_room}) {
            if (const std::optional<QRect> r = narrowed(right, obstacles)) places.push_back(*r);
        }
        // Narrower still, wherever there is room: the widest first, of equal ones the nearest.
        std::vector<QRect> narrow;
        for (const QPoint& p : EdgePlaces(QSize(width, height), edges, available)) {
            if (const std::optional<QRect> r = WidestAt(p, width, height, obstacles, available);
                r && r->width() >= least_width) {
                narrow.push_back(*r);
            }
        }
        std::stable_sort(narrow.begin(), narrow.end(), [&table](const QRect& a, const QRect& b) {
            if (a.width() != b.width()) return a.width() > b.width();
            const QPoint da = a.center() - table.center();
            const QPoint db = b.center() - table.center();
            return 1LL * da.x() * da.x() + 1LL * da.y() * da.y() < 1LL * db.x() * db.x() + 1LL * db.y() * db.y();
        });
        places.insert(places.end(), narrow.begin(), narrow.end());
        if (places.empty()) continue;
        // Over a window it may cover, never exactly on it.
        const auto on_a_window = [&coverable](const QRect& r) {
            return std::any_of(coverable.begin(), coverable.end(),
                               [&r](const QRect& w) { return w.topLeft() == r.topLeft(); });
        };
        const auto apart = std::find_if_not(places.begin(), places.end(), on_a_window);
        return apart != places.end() ? *apart : places.front();
    }
    // No place spares the tables: a side of its own table, narrowed to the room there (never below
    // `least_width`), the one that covers less of the tables and the other windows together; of
    // two alike the one with more room.
    std::vector<QRect> tables = {table};
    std::vector<QRect> windows;
    for (const Occupied& o : occupied) (o.table ? tables : windows).push_back(o.frame);
    const auto side = [&](bool right) {
        return beside(right, std::min(width, std::max(least_width, right ? right_room : left_room)));
    };
    const QRect first = side(right_room >= left_room);
    const QRect second = side(right_room < left_room);
    const auto cost = [&](const QRect& r) { return Covered(r, tables) + Covered(r, windows); };
    return cost(second) < cost(first) ? second : first;
}

QRect PlaceChart(const QRect& table, QSize wanted, const QRect& available, const std::vector<QRect>& others,
                 int least_width) {
    std::vector<Occupied> occupied;
    for (const QRect& o : others) occupied.push_back({o, true, false});
    return PlaceBeside(table, wanted, occupied, available, least_width);
}

QRect PlaceFirstTable(QSize size, const QRect& available, int beside_width) {
    QRect middle(available.center() - QPoint(size.width() / 2, size.height() / 2), size);
    if (middle.left() - available.left() < beside_width + kGap) middle.moveLeft(available.left());
    return FitOnScreen(middle, QSize(size.width(), 0), available);
}

QRect FitOnScreen(const QRect& frame, QSize least, const QRect& available) {
    const QSize size = frame.size().boundedTo(available.size()).expandedTo(least);
    return Inside(QRect(frame.topLeft(), size), available);
}

}  // namespace tovelmark::desktop
