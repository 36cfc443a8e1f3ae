#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace tovelmark::desktop {

// Qt's own texts (the file dialogs, the overwrite question, the standard buttons, the command
// line parser) in German, the language of every window of the program, from the translations
// Debian ships in qt6-translations-l10n: installed into the running QCoreApplication, which must
// exist. The program speaks German whatever the locale, so Qt's dialogs do too; the locale still
// decides the formats of dates and numbers. Null, and Qt's English, when the translations are not
// installed.
std::unique_ptr<QTranslator> InstallQtTranslations();

// The same, installed at most once into the running application, which keeps them: for the
// program, which loads them only after its first window is drawn (no text of Qt's is in it), and
// for its dialogs, each of which asks for them before it opens (one may come before that, as the
// question whether to go on with an unfinished session). True when Qt's texts are German now;
// false without an application or without the translations.
bool EnsureQtTranslations();

}  // namespace tovelmark::desktop
