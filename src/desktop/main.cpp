// tovelmark: the desktop program.
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/command_line.h"
#include "desktop/help.h"
#include "desktop/program_icon.h"
#include "desktop/settings_store.h"
#include "desktop/tables.h"
#include "desktop/translations.h"

namespace {

// Sends what Qt has asked of the X server so far, the new windows' map requests among it. Qt sends
// it only when its event loop first has nothing left to do, after the events that building the
// window queued (some for each of its controls); sent at once, the window manager frames and maps
// the window while those run. Nothing to do on other window systems.
void SendToWindowSystem() {
    if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    }
}

// While the application object is made, Qt's messages about the window system are held back: when
// no window system can be reached (DISPLAY names a display that is not there), Qt ends the program
// with English lines and an abort; the player gets one German line naming the display, and code 1.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> held_messages;
QtMessageHandler usual_handler = nullptr;

// The display that could not be reached, as the environment names it: X11's, else Wayland's.
QByteArray UnreachableDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return {};
}

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt's reason is English; the line names the display instead.
        const QByteArray display = UnreachableDisplay();
        std::fprintf(stderr,
                     "tovelmark: Die grafische Sitzung ist nicht erreichbar%s. Bitte aus einer Desktop-Sitzung "
                     "starten.\n",
                     display.isEmpty() ? "" : (" (keine Verbindung zur Anzeige „" + display + "“)").constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        held_messages.push_back({type, context.category, message});
        return;
    }
    usual_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList files;
    if (argc > 1) {
        // --help and --version answer without a display, before any window exists. Without
        // arguments there is nothing to answer, and the first window does not wait for a second
        // application object and a second reading of Qt's German texts.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tovelmark"));
        const auto german = tovelmark::desktop::InstallQtTranslations();
        if (const auto code = tovelmark::desktop::HandleCommandLine(QCoreApplication::arguments(), &files)) {
            return *code;
        }
    }
    // Without a display QApplication would end the program with Qt's own English message.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto missing = tovelmark::desktop::MissingDisplay(arguments, QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "tovelmark: %s\n", missing->toUtf8().constData());
        return 1;
    }
    usual_handler = qInstallMessageHandler(StartMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(usual_handler);
    for (const HeldMessage& m : held_messages) {
        usual_handler(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()), m.text);
    }
    held_messages.clear();
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(tovelmark::desktop::ProgramIcon());
    // $XDG_DATA_HOME/tovelmark/sessions, ~/.local/share/tovelmark/sessions by default.
    std::optional<QString> store_problem;
    std::unique_ptr<QSettings> store = tovelmark::desktop::OpenSettingsStore(&store_problem);
    tovelmark::desktop::Tables tables(tovelmark::desktop::SessionFolder().toStdString(),
                                      &tovelmark::desktop::MainView::TodayInSystemLocale, {}, std::move(store),
                                      std::move(store_problem));
    tables.StartWith(files);
    SendToWindowSystem();
    // Qt's own texts (the standard buttons, the file dialogs) appear in no window of the start: they
    // are loaded once the first window has gone to the window system, or by a dialog that comes
    // before (desktop/translations.h).
    QTimer::singleShot(0, &application, [] { tovelmark::desktop::EnsureQtTranslations(); });
    return QApplication::exec();
}
