// tovelmark: the desktop program.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "desktop/command_line.h"
#include "desktop/help.h"
#include "desktop/settings_store.h"
#include "desktop/tables.h"
#include "desktop/translations.h"

namespace {

// The program's own picture, the one the icon theme installs. Read as PNG without probing the
// image plugins: probing loads every one of them, Qt SVG with its own, and the theme's lookup
// does the same, which together delayed the first window by a fifth.
QIcon ProgramIcon() {
    QImageReader reader(QStringLiteral(":/icons/tovelmark.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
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
    QApplication application(argc, argv);
    const auto german = tovelmark::desktop::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(ProgramIcon());
    // $XDG_DATA_HOME/tovelmark/sessions, ~/.local/share/tovelmark/sessions by default.
    tovelmark::desktop::Tables tables(tovelmark::desktop::SessionFolder().toStdString(),
                                      &tovelmark::desktop::MainView::TodayInSystemLocale, {},
                                      tovelmark::desktop::OpenSettingsStore());
    tables.StartWith(files);
    return QApplication::exec();
}
