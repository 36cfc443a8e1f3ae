// Runs HandleCommandLine as the desktop program does before it opens a window, without a display:
// exits with its code, or with 100 when the window would open.
#include <QCoreApplication>

#include "desktop/command_line.h"
#include "desktop/translations.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovelmark"));
    const auto german = tovelmark::desktop::InstallQtTranslations();
    const auto code = tovelmark::desktop::HandleCommandLine(QCoreApplication::arguments());
    return code ? *code : 100;
}
