/*
 * Drives the settings dialog with synthetic key strokes and mouse clicks and checks both what the
 * user sees and what the caller gets back. Each test builds its own SettingsDialog, looks widgets
 * up by object name through Find, replaces texts through Type, and then compares widget state with
 * Choice, Wanted or WantedLossLimit. No dialog is run modally, so a test keeps control between two
 * clicks. The tests share no state; the data-driven ones take their rows from the function of the
 * same name ending in _data.
 */
#include "desktop/settings_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace tovelmark::desktop {

class SettingsDialogTest : public QObject {
    Q_OBJECT

private:
    // A name that is absent, or belongs to a widget of another type, ends the whole run through
    // qFatal, so callers use the pointer unchecked. The search covers nested children too.
    template <typename W = QWidget>
    static W* Find(const QDialog& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        if (!w) qFatal("no widget %s", name);
        return w;
    }

    // Goes through key events instead of setText, so the field reacts as it does to a user.
    // Selecting everything first lets one Backspace clear the old text; with an empty text nothing
    // more is typed and the field stays empty.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void everyFieldIsCheckedAsTyped_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // empty when valid
        QTest::newRow("letters in W = 5") << "expected5"
                                          << "1a"
                                          << "'1a' ist kein gültiger Integerwert.";
        QTest::newRow("empty Spielende") << "gameEnd"
                                         << ""
                                         << "'' ist kein gültiger Integerwert.";
        // 2147483648 is 2^31, one more than the largest signed 32-bit value, 2147483647.
        QTest::newRow("too large for 32 bits") << "expected37"
                                               << "2147483648"
                                               << "'2147483648' ist kein gültiger Integerwert.";
        // Of the 100 nines only the first 40 are quoted, followed by the full length, so a pasted
        // text cannot stretch the message without bound.
        QTest::newRow("a long text is quoted bounded")
            << "gameEnd" << QString(100, QLatin1Char('9'))
            << QStringLiteral("'") + QString(40, QLatin1Char('9')) +
                   QStringLiteral("… (100 Bytes)' ist kein gültiger Integerwert.");
        QTest::newRow("hexadecimal") << "gameStart"
                                     << "$1F"
                                     << "";
        QTest::newRow("leading blanks and sign") << "expected1"
                                                 << "  -3"
                                                 << "";
    }

    void everyFieldIsCheckedAsTyped() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        SettingsDialog dialog(session::DefaultSettings());
        dialog.show();
        // The temporary from toLatin1 lives until the end of the full expression, so the pointer
        // stays valid during the lookup.
        auto* edit = Find<QLineEdit>(dialog, field.toLatin1().constData());
        auto* ok = Find<QPushButton>(dialog, "ok");
        auto* apply = Find<QPushButton>(dialog, "applyAndReset");
        auto* problems = Find<QLabel>(dialog, "problems");
        // The defaults must be valid at the start; otherwise a disabled OK further down would say
        // nothing about the typed text.
        QVERIFY(ok->isEnabled());

        Type(edit, text);
        const bool invalid = !message.isEmpty();
        // A dynamic property that was never set reads as false, so this also holds for a field
        // that has not been marked yet.
        QCOMPARE(edit->property("invalid").toBool(), invalid);
        QCOMPARE(ok->isEnabled(), !invalid);
        QCOMPARE(apply->isEnabled(), !invalid);
        // A label counts as visible only when its window is shown too, which is why the dialog is
        // shown first.
        QCOMPARE(problems->isVisible(), invalid);
        if (invalid) {
            // The label puts the field's caption before the message, as in "Spielstart: 'y' ist
            // ...", hence endsWith; the tool tip holds the message alone.
            QVERIFY2(problems->text().endsWith(message), qPrintable(problems->text()));
            QCOMPARE(edit->toolTip(), message);
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(!dialog.Choice());  // a disabled OK closes nothing
        }

        // A valid text afterwards must clear the mark, the label and the block on OK, whichever
        // row came before.
        Type(edit, QStringLiteral("7"));
        QVERIFY(!edit->property("invalid").toBool());
        QVERIFY(ok->isEnabled());
        QVERIFY(!problems->isVisible());
    }

    // Two fields go wrong and only the first is mended. OK has to depend on all the fields, since
    // a check of just the field edited last would enable it after the "3".
    void twoInvalidFieldsKeepOkDisabledUntilBothAreFixed() {
        SettingsDialog dialog(session::DefaultSettings());
        dialog.show();
        auto* ok = Find<QPushButton>(dialog, "ok");
        Type(Find<QLineEdit>(dialog, "expected2"), QStringLiteral("x"));
        Type(Find<QLineEdit>(dialog, "gameStart"), QStringLiteral("y"));
        Type(Find<QLineEdit>(dialog, "expected2"), QStringLiteral("3"));
        QVERIFY(!ok->isEnabled());
        // Compares the whole label, so the message for expected2 must be gone and not merely be
        // joined by another one.
        QCOMPARE(Find<QLabel>(dialog, "problems")->text(),
                 QStringLiteral("Spielstart: 'y' ist kein gültiger Integerwert."));
        Type(Find<QLineEdit>(dialog, "gameStart"), QStringLiteral("4"));
        QVERIFY(ok->isEnabled());
    }

    // The start values differ from the defaults in texts and in switches, so the comparisons show
    // which of them each button replaces.
    void defaultsAndTheoreticalFillTheTextsAndKeepTheSwitches() {
        session::Settings current = session::DefaultSettings();
        // Temporaries, not bare literals: GCC 12 warns falsely (-Wrestrict) on assigning those.
        current.expected[19] = std::string("x");  // an invalid start is shown as such, and fixed by the buttons
        current.game_start = std::string("9");
        current.bet_sleepers = true;
        current.gate_equal = false;
        SettingsDialog dialog(current);
        dialog.show();
        QVERIFY(!Find<QPushButton>(dialog, "ok")->isEnabled());

        QTest::mouseClick(Find<QPushButton>(dialog, "theoretical"), Qt::LeftButton);
        // Field names count from 1 and the array from 0, so this is expected[19], whose "x" has
        // been replaced. The 9 in gameStart survives this button.
        QCOMPARE(Find<QLineEdit>(dialog, "expected20")->text(), QStringLiteral("21"));
        QCOMPARE(Find<QLineEdit>(dialog, "expected37")->text(), QStringLiteral("13"));
        QCOMPARE(Find<QLineEdit>(dialog, "gameStart")->text(), QStringLiteral("9"));
        QVERIFY(Find<QPushButton>(dialog, "ok")->isEnabled());

        // Unlike the button before, this one also resets the game start: the expected value below
        // has the default there and only the two switches carried over.
        QTest::mouseClick(Find<QPushButton>(dialog, "defaults"), Qt::LeftButton);
        session::Settings expected = session::DefaultSettings();
        expected.bet_sleepers = true;
        expected.gate_equal = false;
        // Wanted gives the fields' present content without OK having been clicked.
        QCOMPARE(dialog.Wanted() == expected, true);
    }

    void theLossLimitIsOffByDefaultAndCheckedAsTyped() {
        SettingsDialog dialog(session::DefaultSettings());
        dialog.show();
        auto* on = Find<QCheckBox>(dialog, "lossLimitOn");
        auto* limit = Find<QLineEdit>(dialog, "lossLimit");
        auto* ok = Find<QPushButton>(dialog, "ok");
        QVERIFY(!on->isChecked());
        QVERIFY(!limit->isEnabled());
        QCOMPARE(limit->text(), QStringLiteral("841"));

        // A click goes to the widget's centre by default, which can miss a check box that the
        // layout has stretched; x = 6 lands on the box itself.
        QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(6, on->height() / 2));
        QVERIFY(limit->isEnabled());
        Type(limit, QStringLiteral("9x"));
        QVERIFY(!ok->isEnabled());
        QCOMPARE(Find<QLabel>(dialog, "problems")->text(),
                 QStringLiteral("Verlustgrenze: '9x' ist kein gültiger Integerwert."));
        Type(limit, QStringLiteral(" 900"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        const std::optional<SettingsChoice> choice = dialog.Choice();
        QVERIFY(choice);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        QVERIFY((choice->loss_limit == session::LossLimitSetting{true, 900}));
        QVERIFY(choice->settings == session::DefaultSettings());

        // A limit handed to the constructor fills the switch and the field, and a negative one is
        // kept as it is.
        SettingsDialog kept(session::DefaultSettings(), nullptr, {true, -5});
        QVERIFY(Find<QCheckBox>(kept, "lossLimitOn")->isChecked());
        QCOMPARE(Find<QLineEdit>(kept, "lossLimit")->text(), QStringLiteral("-5"));
        QVERIFY((kept.WantedLossLimit() == session::LossLimitSetting{true, -5}));
    }

    void theChoiceIsTheFieldsAndWhetherToReset_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("reset");
        QTest::newRow("OK") << "ok" << true << false;
        QTest::newRow("Übernehmen und Reset") << "applyAndReset" << true << true;
        QTest::newRow("Abbrechen") << "cancel" << false << false;
    }

    void theChoiceIsTheFieldsAndWhetherToReset() {
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        QFETCH(bool, reset);
        SettingsDialog dialog(session::DefaultSettings());
        dialog.show();
        Type(Find<QLineEdit>(dialog, "expected12"), QStringLiteral("30"));
        auto* gate_less = Find<QCheckBox>(dialog, "gateLess");
        QTest::mouseClick(gate_less, Qt::LeftButton, {}, QPoint(6, gate_less->height() / 2));  // on the box
        QTest::mouseClick(Find<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);

        // Abbrechen must yield no choice at all although a text and a switch were changed before
        // it.
        const std::optional<SettingsChoice> choice = dialog.Choice();
        QCOMPARE(choice.has_value(), accepted);
        if (!choice) return;
        session::Settings expected = session::DefaultSettings();
        // Index 11 is the field expected12 typed into above.
        expected.expected[11] = "30";
        expected.gate_less = true;
        QVERIFY(choice->settings == expected);
        QCOMPARE(choice->reset, reset);
    }

    // The loss limit's tool tip wraps (rich text, which Qt wraps) and quotes the table's switch
    // with the program's quotes; a text that is no integer replaces it with its message.
    void theLossLimitTipWrapsAndQuotesAsTheProgramDoes() {
        // The dialog is not shown here: the tip has to be there from construction on.
        SettingsDialog dialog(session::DefaultSettings(), nullptr, {true, -500});
        auto* limit = Find<QLineEdit>(dialog, "lossLimit");
        QVERIFY(Qt::mightBeRichText(limit->toolTip()));
        QVERIFY(limit->toolTip().contains(QStringLiteral("„mit Stop bei“")));
        // Ruling out the straight quote also rules out quoted attributes in the tip's markup.
        QVERIFY(!limit->toolTip().contains(QLatin1Char('"')));
        Type(limit, QStringLiteral("x"));
        QVERIFY(!Qt::mightBeRichText(limit->toolTip()));
        // Once the text is an integer again the explanation must return in place of the error
        // message.
        Type(limit, QStringLiteral("-400"));
        QVERIFY(limit->toolTip().contains(QStringLiteral("„mit Stop bei“")));
    }
};

}  // namespace tovelmark::desktop

// Supplies a main with a QApplication, which widgets need before they can be created.
QTEST_MAIN(tovelmark::desktop::SettingsDialogTest)
#include "settings_dialog_test.moc"
