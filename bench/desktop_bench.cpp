// Start-up, memory and Enter-to-repaint of the desktop window; run on demand, not as a test.
//   desktop_bench [--bare [--same-font]] [--spins N] [--journal FOLDER] [--open FILE]
// --bare measures a plain Qt window with the same visible widgets and no table behind it, in the
// default font or, with --same-font, in the window's font. --journal journals the session in
// FOLDER, so that Enter to repaint includes the write and the sync. --open plays FILE into the
// window before it is shown, as opening a session does.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "desktop/main_view.h"
#include "session/journal.h"

namespace {

// Notes the first paint of any widget of the window.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

long PeakKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void WaitForPaint(PaintWatch& watch) {
    watch.painted = false;
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The same visible widgets as the real window, placed the same way, with nothing behind them.
QWidget* BareWindow(bool same_font) {
    auto* window = new QWidget;
    const tovelmark::Window model(tovelmark::MainWindowDesign());
    std::vector<QWidget*> widgets(model.controls().size(), nullptr);
    for (std::size_t i = 0; i < model.controls().size(); ++i) {
        const tovelmark::Control& c = model.controls()[i];
        if (c.design.area != tovelmark::Area::Visible) continue;
        QWidget* parent = window;
        if (c.design.parent) {
            parent = widgets[model.IndexOf(*model.Find(*c.design.parent))];
        }
        const QString text = QString::fromStdString(c.text());
        QWidget* w = nullptr;
        switch (c.design.id.kind) {
            case tovelmark::ControlKind::Label: w = new QLabel(text, parent); break;
            case tovelmark::ControlKind::Edit: w = new QLineEdit(text, parent); break;
            case tovelmark::ControlKind::Button: w = new QPushButton(text, parent); break;
            case tovelmark::ControlKind::CheckBox: w = new QCheckBox(text, parent); break;
            case tovelmark::ControlKind::Panel: w = new QFrame(parent); break;
        }
        w->setGeometry(c.design.place.left, c.design.place.top, c.design.place.width, c.design.place.height);
        w->setVisible(c.visible);
        widgets[i] = w;
    }
    if (same_font) window->setFont(QFont(QStringLiteral("Liberation Sans")));
    window->setFixedSize(model.client_width(), model.client_height());
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    bool bare = false;
    bool same_font = false;
    int spins = 500;
    const char* journal = nullptr;
    const char* open = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--journal") == 0 && i + 1 < argc) journal = argv[++i];
        if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc) open = argv[++i];
        if (std::strcmp(argv[i], "--bare") == 0) bare = true;
        if (std::strcmp(argv[i], "--same-font") == 0) same_font = true;
        if (std::strcmp(argv[i], "--spins") == 0 && i + 1 < argc) spins = std::atoi(argv[++i]);
    }

    QApplication application(argc, argv);
    PaintWatch watch;
    application.installEventFilter(&watch);
    QWidget* window = bare ? BareWindow(same_font)
                           : new tovelmark::desktop::MainView(&tovelmark::desktop::MainView::TodayInSystemLocale);
    const auto since_start = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double open_ms = -1;
    if (auto* view = dynamic_cast<tovelmark::desktop::MainView*>(window)) {
        if (journal) {
            view->session().SetJournalFactory([folder = std::string(journal)](std::string_view pre) {
                return tovelmark::session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
            });
        }
        if (open) {
            const auto before = std::chrono::steady_clock::now();
            std::ifstream in(open, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            view->session().Load(tovelmark::session::ParseScript(bytes, view->app().window()).actions);
            view->SessionChanged();
            open_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        }
    }
    const double built_ms = since_start();
    window->show();
    WaitForPaint(watch);
    const double first_paint_ms = since_start();

    std::vector<double> repaint_us;
    if (!bare) {
        auto* edit1 = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        for (int i = 0; i < spins; ++i) {
            edit1->setText(QString::number((i * 7 + 3) % 37));
            // The text arrives as the user's typing would deliver it.
            emit edit1->textEdited(edit1->text());
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(edit1, &press);
            WaitForPaint(watch);
            repaint_us.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        }
        std::sort(repaint_us.begin(), repaint_us.end());
    }

    std::printf("%s: built %.1f ms, first paint %.1f ms, peak memory %.1f MB", bare ? "bare window" : "tovelmark",
                built_ms, first_paint_ms, static_cast<double>(PeakKib()) / 1024.0);
    if (open_ms >= 0) std::printf(", file played in %.1f ms", open_ms);
    if (!repaint_us.empty()) {
        std::printf(", Enter to repaint median %.0f us, p95 %.0f us over %zu spins", repaint_us[repaint_us.size() / 2],
                    repaint_us[repaint_us.size() * 95 / 100], repaint_us.size());
    }
    std::printf("\n");
    delete window;
    return 0;
}
