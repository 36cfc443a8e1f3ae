// Around the program's first window: its icon, and Qt's German texts, which the program loads only
// once that window is on the screen.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

#include "desktop/program_icon.h"
#include "desktop/tables.h"
#include "desktop/translations.h"

namespace tovelmark::desktop {

namespace {

bool TranslationsInstalled() {
    QTranslator translator;
    return translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// The texts of Qt's standard buttons as a dialog made now would show them.
QStringList StandardButtonTexts() {
    const QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    return {buttons.button(QDialogButtonBox::Cancel)->text(), buttons.button(QDialogButtonBox::Close)->text()};
}

const QStringList kGermanButtons = {QStringLiteral("Abbrechen"), QStringLiteral("Schließen")};

}  // namespace

class FirstWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The icon built into the program is the picture the icon theme installs: the same pixmap as
    // the one read from that file.
    void iconIsTheInstalledPicture() {
        const QImage picture(QStringLiteral(TOVELMARK_ICON_PICTURE));
        QVERIFY(!picture.isNull());
        const QIcon icon = ProgramIcon();
        QCOMPARE(icon.availableSizes(), QList<QSize>{picture.size()});
        QCOMPARE(icon.pixmap(picture.size()).toImage(), QPixmap::fromImage(picture).toImage());
    }

    // Runs before any other test loads the translations. A message before the first window (here:
    // the kept settings cannot be read) comes with Qt's German texts all the same.
    void dialogBeforeTheFirstWindowSpeaksGerman() {
        if (!TranslationsInstalled()) QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        QVERIFY(!qApp->findChild<QTranslator*>());
        QVERIFY(StandardButtonTexts() != kGermanButtons);
        QTemporaryDir dir;
        const QString conf = QDir(dir.path()).filePath(QStringLiteral("tovelmark.conf"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[expected]\n1=abc\n") > 0);
        file.close();
        Tables tables((dir.path() + QStringLiteral("/sessions")).toStdString(),
                      [] { return std::string("15.12.2026"); }, {},
                      std::make_unique<QSettings>(conf, QSettings::IniFormat));
        QString message;
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            message = box->text();
            buttons = StandardButtonTexts();
            box->accept();
        });
        QVERIFY(tables.Start());
        QVERIFY2(message.contains(QStringLiteral("nicht lesbar")), qPrintable(message));
        QCOMPARE(buttons, kGermanButtons);
    }

    // The program's load after its first window: German buttons, and loading again adds nothing.
    void translationsLoadOnce() {
        if (!TranslationsInstalled()) QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        QVERIFY(EnsureQtTranslations());
        QVERIFY(EnsureQtTranslations());
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
        QCOMPARE(StandardButtonTexts(), kGermanButtons);
    }
};

}  // namespace tovelmark::desktop

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tovelmark::desktop::FirstWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "first_window_test.moc"
