// tovelmark: the desktop program.
#include <QApplication>

#include "desktop/main_view.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovelmark"));
    tovelmark::desktop::MainView view(&tovelmark::desktop::MainView::TodayInSystemLocale);
    view.show();
    return QApplication::exec();
}
