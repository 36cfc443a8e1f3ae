/*
 * Checks the help texts at two levels: the strings the help functions return, and the widgets and
 * dialogs that carry them. The tip tests go through the design's control list first and then
 * through a real MainView, so a tip has to exist and also reach the widget of the same control.
 * The dialog tests build the guide and the about box without showing them and search the plain
 * text of their QTextBrowser. QTEST_MAIN supplies the application object these widgets need.
 */
#include "desktop/help.h"

#include <QDialog>
#include <QTest>
#include <QTextBrowser>

#include "app/main_window.h"
#include "desktop/main_view.h"

namespace tovelmark::desktop {

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void everyVisibleControlAndNoHiddenOneHasATip() {
        for (const ControlDesign& c : MainWindowDesign().controls) {
            const QString tip = ToolTipFor(c.id);
            const QByteArray name = QByteArray::fromStdString(ControlName(c.id));
            // The comparison works both ways: a visible control without a tip fails, and so does a
            // hidden control with one.
            QVERIFY2(tip.isEmpty() == (c.area == Area::Hidden), name.constData());
        }
        QVERIFY(ToolTipFor(Label(37)).contains(QStringLiteral("die 0")));
        QVERIFY(ToolTipFor(Label(36)).contains(QStringLiteral("ein Stück")));
        QVERIFY(ToolTipFor(Label(45)).contains(QStringLiteral("13")));
    }

    void tipsReachTheWidgetsOfTheMainView() {
        MainView view([] { return std::string("15.12.2026"); }, [](QWidget*, const QString&) {});
        ApplyToolTips(&view);
        for (const char* name :
             {"Edit1", "Button1", "Label56", "Label66", "Label72", "CheckBox6", "Edit41", "Label37"}) {
            QWidget* w = view.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(w && !w->toolTip().isEmpty(), name);
            // The widget's name is parsed back to an id, so a tip that landed on the wrong widget
            // fails here although it is not empty.
            QCOMPARE(w->toolTip(), ToolTipFor(*ParseControlName(name)));
        }
    }

    void theShortGuideNamesTheHouseEdgeAndEveryShortcut() {
        const auto guide = MakeShortGuide(nullptr);
        QCOMPARE(guide->windowTitle(), QStringLiteral("Kurzanleitung"));
        const QString text = guide->findChild<QTextBrowser*>()->toPlainText();
        for (const char* part : {"1/37",
                                 "Strg+Z",
                                 "Rückgängig",
                                 "Strg+Umschalt+Z, Strg+Y",
                                 "Wiederholen",
                                 "Strg+Umschalt+S",
                                 "Sitzung speichern unter …",
                                 "Strg+O",
                                 "Sitzung öffnen …",
                                 "Strg+N",
                                 "Neuer Tisch",
                                 "Strg+G",
                                 "Saldo-Verlauf",
                                 "Strg+,",
                                 "Einstellungen",
                                 "F1",
                                 "Verlauf exportieren …",
                                 "rechten Maustaste",
                                 "Spielstart",
                                 "Favoriten setzen",
                                 "Verlustgrenze",
                                 "Keine der beiden Grenzen ändert den Vorteil der Bank"}) {
            // Each part must stand unbroken in the text once the markup is gone. The literals are
            // UTF-8; fromLatin1 would garble the umlauts and the ellipsis, and nothing would
            // match.
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        }
    }

    void aboutNamesVersionLicenceAndDataFolder() {
        const auto about = MakeAboutBox(nullptr);
        QCOMPARE(about->windowTitle(), QStringLiteral("Über tovelmark"));
        const QString text = about->findChild<QTextBrowser*>()->toPlainText();
        QVERIFY(text.contains(Version()));
        QVERIFY(text.contains(QStringLiteral("MIT")));
        QVERIFY(text.contains(SessionFolder()));
        QVERIFY(SessionFolder().endsWith(QStringLiteral("/sessions")));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::HelpTest)
#include "help_test.moc"
