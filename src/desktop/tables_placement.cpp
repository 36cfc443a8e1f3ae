// Tables: where a new table and the windows beside a table go on the screen.
#include "desktop/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/on_screen.h"
#include "desktop/placement.h"

namespace tovelmark::desktop {

void Tables::WaitForFrame(const QPointer<MainView>& view) {
    // A window manager frames a new window a moment after it is shown; the next window, placed
    // level with that frame, waits for it, a moment at most (all of it without a window manager).
    constexpr int kFrameWaitMs = 400;
    QElapsedTimer waited;
    waited.start();
    while (view && view->isVisible() && view->frameGeometry() == view->geometry() && waited.elapsed() < kFrameWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void Tables::Place(MainView* view, MainView* beside) {
    std::vector<QRect> taken;
    QWidget* anchor = beside && beside->isVisible() ? beside : nullptr;
    for (MainView* w : windows()) {
        if (!w->isVisible()) continue;
        taken.push_back(w->frameGeometry());
        if (!anchor) anchor = w;
    }
    if (!anchor) return;  // the only window: the middle of the screen
    const QScreen* screen = ScreenOf(anchor);
    if (!screen) return;
    // What the window manager's frame adds to a table, as it framed the other one.
    const QMargins frame = FrameOf(view, anchor);
    FitToScreen(view, frame);
    std::vector<QRect> windows_beside;
    for (const auto& [window, owner] : BesideWindows()) windows_beside.push_back(window->frameGeometry());
    view->SetPlace(PlaceTable(anchor->frameGeometry(), view->size().grownBy(frame), taken, screen->availableGeometry(),
                              windows_beside));
}

namespace {

// Marks the windows beside a table, so that every kind of them counts for placement alike.
constexpr const char* kBesideProperty = "tovelmarkBesideTable";

}  // namespace

std::vector<std::pair<QWidget*, MainView*>> Tables::BesideWindows() const {
    std::vector<std::pair<QWidget*, MainView*>> found;
    for (MainView* table : windows()) {
        for (QWidget* child : table->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() && child->isVisible() && child->property(kBesideProperty).toBool()) {
                found.emplace_back(child, table);
            }
        }
    }
    return found;
}

void Tables::PlaceBeside(MainView* view, QWidget* widget) {
    widget->setProperty(kBesideProperty, true);
    // "Saldo-Verlauf – Tisch 2": the windows of several tables tell which table they follow.
    if (!widget->windowTitle().contains(QStringLiteral(" – "))) {
        widget->setWindowTitle(QStringLiteral("%1 – %2").arg(widget->windowTitle(), view->windowTitle().trimmed()));
    }
    const QScreen* screen = ScreenOf(view);
    if (!screen) return;
    // Beside the table, never over its entry field and balances; the kept size stays where the
    // screen has room for it. The frame counts as a window beside a table has it (a resizable
    // window's handle included), guessed until the first such window is framed.
    const QRect table = view->frameGeometry();
    QWidget* framed = view;
    std::vector<Occupied> occupied;
    for (MainView* w : windows()) {
        if (w != view && w->isVisible()) occupied.push_back({w->frameGeometry(), true, false});
    }
    for (const auto& [window, owner] : BesideWindows()) {
        if (window == widget) continue;
        occupied.push_back({window->frameGeometry(), false, owner == view});
        framed = window;
    }
    const QMargins frame = FrameOf(widget, framed);
    FitToScreen(widget, frame);
    const QSize frame_extra = QSize(0, 0).grownBy(frame);
    const QRect available = screen->availableGeometry();
    // Never narrower than the window can be: a narrower place would put it over what it spares.
    const int least_width =
        std::max(360, widget->minimumSizeHint().expandedTo(widget->minimumSize()).width() + frame_extra.width());
    const QRect place = desktop::PlaceBeside(table, widget->size() + frame_extra, occupied, available, least_width);
    widget->resize(place.size() - frame_extra);
    // A window that cannot be as narrow as the room beside the table stays inside the screen all
    // the same, over part of the table rather than out of sight.
    const QSize whole = widget->size() + frame_extra;
    MoveFrameTo(widget, FitOnScreen(QRect(place.topLeft(), whole), whole, available).topLeft(), frame);
    KeepOnScreen(widget);
}

}  // namespace tovelmark::desktop
