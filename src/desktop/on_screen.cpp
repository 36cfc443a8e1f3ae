#include "desktop/on_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "desktop/placement.h"

namespace tovelmark::desktop {

namespace {

// A window manager's frame before it is known: a title bar and thin borders, and the handle some
// managers draw below a window that can be resized.
constexpr QMargins kUsualFrame{4, 28, 4, 4};
constexpr int kUsualHandle = 6;

bool Resizable(const QWidget* window) { return window->minimumSize() != window->maximumSize(); }

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

bool Framed(const QWidget* window) { return window->isVisible() && window->frameGeometry() != window->geometry(); }

constexpr const char* kWatchName = "onScreenWatch";

// Once its frame is known, the window is fitted and moved onto its screen (KeepOnScreen), and
// again whenever it grows (a window whose texts wrap to more lines grows with them). The window
// manager frames a window a moment after it is shown, without an event to the window when the
// window stays where it is: until then the watch looks every few milliseconds, a second at most.
class OnScreenWatch final : public QObject {
public:
    explicit OnScreenWatch(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(kWatchName));
        timer_.setInterval(kLookMs);
        connect(&timer_, &QTimer::timeout, this, &OnScreenWatch::Look);
        window->installEventFilter(this);
        if (window->isVisible()) timer_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_) {
            if (e->type() == QEvent::Show && !framed_) {
                looks_ = 0;
                timer_.start();
            } else if (e->type() == QEvent::Resize && framed_ && !keeping_) {
                QTimer::singleShot(0, this, &OnScreenWatch::Keep);  // once the resize has settled
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    static constexpr int kLookMs = 20;
    static constexpr int kLooks = 50;

    void Look() {
        if (!window_ || !window_->isVisible()) return;
        if (!Framed(window_) && ++looks_ < kLooks) return;
        timer_.stop();
        framed_ = Framed(window_);  // without a window manager there is nothing to count
        if (framed_) Keep();
    }

    void Keep() {
        if (!window_ || !Framed(window_)) return;
        const QScreen* screen = ScreenOf(window_);
        if (!screen) return;
        keeping_ = true;
        const QMargins frame = FrameMargins(window_);
        FitToScreen(window_, frame);
        const QRect now = window_->frameGeometry();
        const QSize whole = window_->size().grownBy(frame);
        const QRect fitted = FitOnScreen(QRect(now.topLeft(), whole), whole, screen->availableGeometry());
        if (fitted.topLeft() != now.topLeft()) window_->move(fitted.topLeft());
        keeping_ = false;
    }

    QPointer<QWidget> window_;
    QTimer timer_;
    int looks_ = 0;
    bool framed_ = false;
    bool keeping_ = false;
};

}  // namespace

QMargins FrameOf(const QWidget* window, const QWidget* framed) {
    if (Framed(window)) return FrameMargins(window);
    // Platforms without a window system (offscreen, minimal) draw no frames.
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("xcb") && !platform.startsWith(QStringLiteral("wayland"))) return {};
    QMargins frame = kUsualFrame;
    if (framed && Framed(framed)) {
        frame = FrameMargins(framed);
        const bool handle_there = Resizable(framed);
        if (Resizable(window) && !handle_there) frame.setBottom(frame.bottom() + kUsualHandle);
        if (!Resizable(window) && handle_there) frame.setBottom(std::max(frame.left(), frame.bottom() - kUsualHandle));
        return frame;
    }
    if (Resizable(window)) frame.setBottom(frame.bottom() + kUsualHandle);
    return frame;
}

const QScreen* ScreenOf(const QWidget* window) {
    if (window && window->screen()) return window->screen();
    return QGuiApplication::primaryScreen();
}

bool FitToScreen(QWidget* window, const QMargins& frame) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) return false;
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    const bool fixed = !Resizable(window);
    const QSize size = fixed ? window->size() : window->size().expandedTo(window->minimumSizeHint());
    if (size.width() <= room.width() && size.height() <= room.height()) return false;
    const QSize least = fixed ? size : window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() > room.width() || least.height() > room.height()) {
        // Too big even at its least size: the content scrolls inside a window that fits.
        if (!window->findChild<QScrollArea*>(QStringLiteral("onScreenScroll"), Qt::FindDirectChildrenOnly) &&
            window->layout()) {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("onScreenContent"));
            content->setLayout(window->layout());  // takes the layout and its widgets from the window
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("onScreenScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setWidget(content);
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(scroll);
        }
        // Room for a scroll bar beside the content where the screen has it.
        const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
        QSize wanted = least;
        if (least.height() > room.height()) wanted.rwidth() += bar;
        if (least.width() > room.width()) wanted.rheight() += bar;
        const QSize fitted = wanted.boundedTo(room);
        if (fixed) {
            window->setFixedSize(fitted);
        } else {
            window->setMinimumSize(window->minimumSize().boundedTo(fitted));
            window->resize(fitted);
        }
        return true;
    }
    window->resize(size.boundedTo(room).expandedTo(least));
    return true;
}

void KeepOnScreen(QWidget* window) {
    if (!window->findChild<QObject*>(QString::fromLatin1(kWatchName), Qt::FindDirectChildrenOnly)) {
        new OnScreenWatch(window);
    }
}

void MoveFrameTo(QWidget* window, const QPoint& place, const QMargins& frame) {
    // Qt places a window made but not yet framed by its client area.
    if (window->testAttribute(Qt::WA_WState_Created) && !Framed(window)) {
        window->move(place + QPoint(frame.left(), frame.top()));
    } else {
        window->move(place);
    }
}

}  // namespace tovelmark::desktop
