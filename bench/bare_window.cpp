// The yardstick for the desktop program's start: a Qt 6 Widgets window of the table window's size
// with one label, linking Qt Widgets only. first_window.py starts it beside `tovelmark`.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare_window"));
    window.resize(171, 521);
    auto* label = new QLabel(QStringLiteral("0"), &window);
    label->move(10, 10);
    window.show();
    return QApplication::exec();
}
