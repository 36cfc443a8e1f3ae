// tovelmark: the desktop program.
#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include "desktop/tables.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tovelmark"), QIcon(QStringLiteral(":/icons/tovelmark.png"))));
    // $XDG_DATA_HOME/tovelmark/sessions, ~/.local/share/tovelmark/sessions by default.
    const std::filesystem::path sessions =
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "tovelmark" / "sessions";
    tovelmark::desktop::Tables tables(sessions, &tovelmark::desktop::MainView::TodayInSystemLocale);
    tables.Start();
    return QApplication::exec();
}
