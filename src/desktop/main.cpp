// tovelmark: the desktop program.
#include <QApplication>
#include <QIcon>

#include "desktop/main_view.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tovelmark"), QIcon(QStringLiteral(":/icons/tovelmark.png"))));
    tovelmark::desktop::MainView view(&tovelmark::desktop::MainView::TodayInSystemLocale);
    view.show();
    return QApplication::exec();
}
