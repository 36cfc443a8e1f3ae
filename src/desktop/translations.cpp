/*
 * Loads Qt's German texts and ties the translator to the application's lifetime: the first
 * function hands its caller an installed translator, the second passes that one to the application
 * as a named child.
 */
#include "desktop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace tovelmark::desktop {

std::unique_ptr<QTranslator> InstallQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator;
}

bool EnsureQtTranslations() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    const QString name = QStringLiteral("tovelmarkQtTranslations");
    // The named child is the whole memory of an earlier success. A failed attempt leaves none, so
    // the next call tries again.
    if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
    std::unique_ptr<QTranslator> translator = InstallQtTranslations();
    if (!translator) return false;
    translator->setObjectName(name);
    translator.release()->setParent(application);  // removed from the application as it goes
    return true;
}

}  // namespace tovelmark::desktop
