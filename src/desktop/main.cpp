// tovelmark: the desktop program.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include "desktop/command_line.h"
#include "desktop/help.h"
#include "desktop/settings_store.h"
#include "desktop/tables.h"

int main(int argc, char** argv) {
    {
        // --help and --version answer without a display, before any window exists.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tovelmark"));
        if (const auto code = tovelmark::desktop::HandleCommandLine(QCoreApplication::arguments())) return *code;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tovelmark"), QIcon(QStringLiteral(":/icons/tovelmark.png"))));
    // $XDG_DATA_HOME/tovelmark/sessions, ~/.local/share/tovelmark/sessions by default.
    tovelmark::desktop::Tables tables(tovelmark::desktop::SessionFolder().toStdString(),
                                      &tovelmark::desktop::MainView::TodayInSystemLocale, {},
                                      tovelmark::desktop::OpenSettingsStore());
    tables.Start();
    return QApplication::exec();
}
