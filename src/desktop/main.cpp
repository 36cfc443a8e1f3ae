// tovelmark: the desktop program.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include "desktop/command_line.h"
#include "desktop/help.h"
#include "desktop/settings_store.h"
#include "desktop/tables.h"
#include "desktop/translations.h"

int main(int argc, char** argv) {
    QStringList files;
    {
        // --help and --version answer without a display, before any window exists.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tovelmark"));
        const auto german = tovelmark::desktop::InstallQtTranslations();
        if (const auto code = tovelmark::desktop::HandleCommandLine(QCoreApplication::arguments(), &files)) {
            return *code;
        }
    }
    QApplication application(argc, argv);
    const auto german = tovelmark::desktop::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tovelmark"), QIcon(QStringLiteral(":/icons/tovelmark.png"))));
    // $XDG_DATA_HOME/tovelmark/sessions, ~/.local/share/tovelmark/sessions by default.
    tovelmark::desktop::Tables tables(tovelmark::desktop::SessionFolder().toStdString(),
                                      &tovelmark::desktop::MainView::TodayInSystemLocale, {},
                                      tovelmark::desktop::OpenSettingsStore());
    tables.StartWith(files);
    return QApplication::exec();
}
