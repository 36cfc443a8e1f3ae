// What a player who uses only the keyboard or a screen reader meets at a table: every entry of
// the context menu reachable by a key, Shift+F10, the settings in reading order with the table as
// one tab stop, every key in the short guide, and the names a screen reader says, through
// QAccessible as Qt hands them to the accessibility bus.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

#include "core/controls.h"
#include "desktop/help.h"
#include "desktop/settings_dialog.h"
#include "desktop/tables.h"
#include "desktop/windows.h"

namespace tovelmark::desktop {

namespace {

QString NameOf(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}

// "Strg+Umschalt+Z" for Ctrl+Shift+Z: the keys as the German guide names them.
QString German(const QKeySequence& keys) {
    return keys.toString(QKeySequence::PortableText)
        .replace(QStringLiteral("Ctrl"), QStringLiteral("Strg"))
        .replace(QStringLiteral("Shift"), QStringLiteral("Umschalt"));
}

// The letter after the single & of an entry's text, lower case; none when it has no mnemonic.
QChar Mnemonic(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0).replace(QStringLiteral("&&"), QString());
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at < 0 || at + 1 >= text.size() ? QChar() : text[at + 1].toLower();
}

}  // namespace

class KeyboardAndNamesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Tables> tables_;

    MainView* Start() {
        dir_ = std::make_unique<QTemporaryDir>();
        Presenters p;
        p.error = [](QWidget*, const QString& m) { QFAIL(qPrintable(m)); };
        p.inform = [](QWidget*, const QString&) {};
        p.ask = [](QWidget*, const QString&) { return false; };
        p.settings = [](QWidget*, const session::Settings&, const session::LossLimitSetting&) {
            return std::optional<SettingsChoice>();
        };
        p.windows = [](QWidget*, const QString&) { return &ModuleWindows(); };
        tables_ = std::make_unique<Tables>(
            std::filesystem::path(dir_->path().toStdString()) / "sessions", [] { return std::string("15.12.2026"); }, p,
            std::make_unique<QSettings>(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat));
        return tables_->Start();
    }

    static void Play(MainView* view, const QString& spin) {
        auto* entry = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        entry->setFocus();
        QTest::keyClicks(entry, spin);
        QTest::keyClick(entry, Qt::Key_Return);
    }

private slots:
    void cleanup() {
        tables_.reset();
        dir_.reset();
    }

    // Every entry of the context menu has its own letter in the menu, and the guide names every
    // key the window answers.
    void everyEntryHasALetterAndEveryKeyIsInTheGuide() {
        MainView* view = Start();
        auto* menu = view->findChild<QMenu*>(QStringLiteral("TableMenu"));
        QVERIFY(menu);
        QSet<QChar> letters;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator()) continue;
            const QChar letter = Mnemonic(entry->text());
            QVERIFY2(!letter.isNull(), qPrintable(entry->text()));
            QVERIFY2(!letters.contains(letter), qPrintable(entry->text()));
            letters.insert(letter);
        }
        const auto guide = MakeShortGuide(nullptr);
        const QString text = guide->findChild<QTextBrowser*>()->toPlainText();
        const QList<QShortcut*> shortcuts = view->findChildren<QShortcut*>();
        QVERIFY(shortcuts.size() > 10);
        for (const QShortcut* shortcut : shortcuts) {
            QVERIFY2(text.contains(German(shortcut->key())), qPrintable(German(shortcut->key())));
        }
        QVERIFY(text.contains(QStringLiteral("Umschalt+F10")));
    }

    // Shift+F10 opens the context menu, below the field with the focus.
    void shiftF10OpensTheMenu() {
        MainView* view = Start();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        auto* menu = view->findChild<QMenu*>(QStringLiteral("TableMenu"));
        bool opened = false;
        QTimer::singleShot(0, menu, [menu, &opened] {
            opened = menu->isVisible();
            menu->close();
        });
        QTest::keyClick(view->findChild<QLineEdit*>(QStringLiteral("Edit1")), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(opened);
    }

    // In the settings Tab goes in reading order: into the table once (at the row last used, the
    // arrows move inside it), then the column beside it from top to bottom, then the buttons.
    // Every group has its letter.
    void theSettingsInReadingOrder() {
        SettingsDialog dialog(session::DefaultSettings(), nullptr, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* first = dialog.findChild<QLineEdit*>(QStringLiteral("expected1"));
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("expected3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("expected13"));
        QStringList order;
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order.mid(0, 10), QStringList({"gameStart", "gameEnd", "gateEqual", "gateGreater", "gateLess",
                                                "betSleepers", "betFavourites", "lossLimitOn", "defaults",
                                                "theoretical"}));  // the loss limit's field is off
        // Around again: the table is one stop, at the row last used.
        const qsizetype back = order.indexOf(QStringLiteral("expected13"));
        QVERIFY2(back > 0 && back + 1 < order.size(), qPrintable(order.join(QLatin1Char(' '))));
        QCOMPARE(order.count(QStringLiteral("expected13")), 1);
        QCOMPARE(order[back + 1], QStringLiteral("gameStart"));
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            QVERIFY2(!Mnemonic(group->title()).isNull(), qPrintable(group->title()));
        }
    }

    // The names a screen reader says at the table follow its figures: the balances with caption
    // and unit, the bet on the grid, the column; every control that takes the focus has a name.
    void theTableSaysWhatItShows() {
        MainView* view = Start();
        view->show();
        for (const char* spin : {"17", "5", "8"}) Play(view, QString::fromLatin1(spin));
        const Window& w = view->app().window();
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->focusPolicy() & Qt::TabFocus) {
                QVERIFY2(!NameOf(widget).isEmpty(), qPrintable(widget->objectName()));
            }
        }
        QCOMPARE(NameOf(view->findChild<QWidget*>(QStringLiteral("Edit1"))), QStringLiteral("Eingabe: gefallene Zahl"));
        // "Saldo Neu:", its value and "Stücke", as the three labels show them.
        const QString balance = QString::fromStdString(w.Text(Label(66)));
        QCOMPARE(balance.toInt(), view->app().state().EndBalance);
        QCOMPARE(NameOf(view->findChild<QWidget*>(QStringLiteral("Label66"))),
                 QStringLiteral("Saldo Neu: %1 Stücke").arg(balance));
        QStringList bets;
        for (int n = 0; n < 37; ++n) {
            if (w.Visible(controls::GridCell(n))) {
                bets << QString::number(n);
                QCOMPARE(NameOf(view->findChild<QWidget*>(QString::fromStdString(ControlName(controls::GridCell(n))))),
                         QStringLiteral("%1: ein Stück gesetzt").arg(n));
            }
        }
        QCOMPARE(NameOf(view->findChild<QWidget*>(QStringLiteral("Panel2"))),
                 bets.isEmpty() ? QStringLiteral("Satz für den nächsten Coup: kein Satz")
                                : QStringLiteral("Satz für den nächsten Coup: je ein Stück auf ") +
                                      bets.join(QStringLiteral(", ")));
        QCOMPARE(NameOf(view->findChild<QWidget*>(QString::fromStdString(ControlName(controls::ColumnCell(0))))),
                 QStringLiteral("Zuletzt gefallen, Platz 1: 8"));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::KeyboardAndNamesTest)
#include "keyboard_and_names_test.moc"
