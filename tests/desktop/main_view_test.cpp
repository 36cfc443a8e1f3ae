/*
 * Drives the main window as a player does, with key presses and clicks on its real child widgets,
 * and reads the outcome back from labels, colours and geometry. A fresh MainView is built and
 * shown before each test function and each data row, so no spin carries over. Errors arrive
 * through the callback given to the view and are collected in a list, so no message box stops a
 * test. Widgets are found by object name: Label56 shows the number of coups, Label66 a balance,
 * and Label38 and the labels after it the column of spins.
 */
#include "desktop/main_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace tovelmark::desktop {

class MainViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainView> view_;
    // The messages reported since init, in order. A test that expects no error checks that the
    // list is empty.
    QStringList errors_;

    template <typename W = QWidget>
    W* Find(const char* name) const {
        // Null when there is no such child or it has another type. LabelText and LabelColour use
        // the result unchecked, so they need the name of an existing label.
        return view_->findChild<W*>(QString::fromLatin1(name));
    }
    QString LabelText(const char* name) const { return Find<QLabel>(name)->text(); }
    QColor LabelColour(const char* name) const { return Find<QLabel>(name)->palette().color(QPalette::WindowText); }

    // Types at the cursor without clearing the field first. That works for spins in a row because
    // an accepted entry is cleared and a refused one is left selected, so the next key replaces
    // it.
    void Type(const QString& text) {
        QLineEdit* edit1 = Find<QLineEdit>("Edit1");
        QTest::keyClicks(edit1, text);
        QTest::keyClick(edit1, Qt::Key_Return);
    }

    // Collects the numbers whose board label is visible. The labels of 1 to 36 carry their own
    // number and zero is Label37. The list comes out ascending whatever the order of play: 17 and
    // then 5 gives 5, 17.
    QList<int> VisibleCells() const {
        QList<int> cells;
        for (int n = 0; n <= 36; ++n) {
            const QByteArray name = "Label" + QByteArray::number(n == 0 ? 37 : n);
            if (Find<QLabel>(name.constData())->isVisible()) cells.append(n);
        }
        return cells;
    }

private slots:
    void init() {
        errors_.clear();
        view_ = std::make_unique<MainView>([] { return std::string("15.12.2026"); },
                                           [this](QWidget*, const QString& message) { errors_.append(message); });
        view_->show();
        // The start-up runs at the first activation, and key presses need the focus it sets, so no
        // test may begin before the window is active.
        QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    }

    void cleanup() { view_.reset(); }

    void windowIsFixedAndShowsOnlyTheVisibleControls() {
        // The space at the end belongs to the title.
        QCOMPARE(view_->windowTitle(), QStringLiteral("tovelmark "));
        QCOMPARE(view_->size(), QSize(171, 521));
        // Equal minimum and maximum sizes are what keep the player from resizing the window.
        QCOMPARE(view_->minimumSize(), view_->maximumSize());
        QVERIFY(!(view_->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(view_->windowFlags() & Qt::WindowMaximizeButtonHint));
        for (const char* name : {"Edit1", "Button1", "Button2", "CheckBox6", "Edit41", "Label57", "Label37", "Label38",
                                 "Panel6", "Label56"}) {
            QVERIFY2(Find(name), name);
        }
        for (const char* name : {"Button3", "Button70", "Edit2", "Edit29", "CheckBox1", "Label53", "Label51"}) {
            // Hidden controls are not merely invisible: no widget exists for them.
            QVERIFY2(!Find(name), name);
        }
        QCOMPARE(Find<QPushButton>("Button1")->geometry(), QRect(96, 8, 65, 25));
        QCOMPARE(Find<QLabel>("Label36")->geometry(), QRect(72, 200, 25, 13));
        // geometry() is relative to the parent, so the position above holds only as long as the
        // label sits in Panel2.
        QCOMPARE(Find<QLabel>("Label36")->parentWidget(), Find("Panel2"));
        QVERIFY(Find<QCheckBox>("CheckBox6")->isChecked());
        QCOMPARE(Find<QLineEdit>("Edit41")->text(), QStringLiteral("1159"));
    }

    void startUpRunsAtTheFirstActivation() {
        QCOMPARE(LabelText("Label57"), QStringLiteral("15.12.2026"));
        QCOMPARE(LabelText("Label56"), QStringLiteral("0"));
        // "--" marks the end of the column; before the first spin it stands alone at the top.
        QCOMPARE(LabelText("Label38"), QStringLiteral("--"));
        QVERIFY(VisibleCells().isEmpty());
        QCOMPARE(QApplication::focusWidget(), Find("Edit1"));
    }

    void tabOrderRunsThroughTheVisibleControls() {
        QWidget* w = Find("Edit1");
        for (const char* next : {"Button1", "Button2", "CheckBox6", "Edit41"}) {
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) w = w->nextInFocusChain();
            QCOMPARE(w->objectName(), QString::fromLatin1(next));
        }
    }

    void typedSpinsShowTheBoardColumnAndBalances_data() {
        QTest::addColumn<QStringList>("spins");
        // The board numbers expected to be visible, ascending as VisibleCells returns them.
        QTest::addColumn<QList<int>>("cells");
        // The column from Label38 downwards, latest spin first. Rows below the last one listed are
        // not checked.
        QTest::addColumn<QStringList>("column");
        QTest::addColumn<QString>("coups");
        QTest::addColumn<QString>("balance");
        QTest::addRow("first spin, no bet") << QStringList{"17"} << QList<int>{} << QStringList{"17", "--"} << "1"
                                            << "1000";
        QTest::addRow("favourites of a pair")
            << QStringList{"17", "5"} << QList<int>{5, 17} << QStringList{"5", "17", "--"} << "2"
            << "1000";
        // The 17 came twice but stands once in the column, at the place of its later spin: 0, 17,
        // 23, 8. The balance has moved from 1000 to 1025 after six coups.
        QTest::addRow("a hit restarts the game") << QStringList{"17", "5", "8", "23", "17", "0"}
                                                 << QList<int>{0, 17, 23} << QStringList{"0", "17", "23", "8"} << "6"
                                                 << "1025";
        // 37 is no number on the wheel, yet it raises no error: the coups stay at 1 and the column
        // keeps only the 17.
        QTest::addRow("37 runs no coup") << QStringList{"17", "37"} << QList<int>{} << QStringList{"17", "--"} << "1"
                                         << "1000";
    }

    void typedSpinsShowTheBoardColumnAndBalances() {
        QFETCH(QStringList, spins);
        QFETCH(QList<int>, cells);
        QFETCH(QStringList, column);
        QFETCH(QString, coups);
        QFETCH(QString, balance);
        for (const QString& spin : spins) Type(spin);
        QCOMPARE(VisibleCells(), cells);
        for (int k = 0; k < column.size(); ++k) {
            // Entry k of the column is Label38 + k, so the third row of "5, 17, --" is read from
            // Label40.
            QCOMPARE(LabelText(QByteArray("Label" + QByteArray::number(38 + k)).constData()), column[k]);
        }
        QCOMPARE(LabelText("Label56"), coups);
        QCOMPARE(LabelText("Label66"), balance);
        QCOMPARE(Find<QLineEdit>("Edit1")->text(), QString());  // Enter was consumed, the entry cleared
        QVERIFY(errors_.isEmpty());
    }

    void columnColours() {
        // The latest spin is on top, so the colours below read in reverse: 0 in green, 32 in red,
        // 17 in black, then the end mark in black.
        for (const char* spin : {"17", "32", "0"}) Type(QString::fromLatin1(spin));
        QCOMPARE(LabelColour("Label38"), QColor(0x00, 0xFF, 0x00));
        QCOMPARE(LabelColour("Label39"), QColor(0xFF, 0x00, 0x00));
        QCOMPARE(LabelColour("Label40"), QColor(0x00, 0x00, 0x00));
        QCOMPARE(LabelColour("Label41"), QColor(0x00, 0x00, 0x00));
        // The zero on the board has a darker green than the zero in the column.
        QCOMPARE(Find<QLabel>("Label37")->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
    }

    void conversionErrorIsReportedAndPlayGoesOn() {
        Type(QStringLiteral("5a"));
        QCOMPARE(errors_, QStringList{QStringLiteral("'5a' ist kein gültiger Integerwert.")});
        QCOMPARE(Find<QLineEdit>("Edit1")->text(), QStringLiteral("5a"));
        QCOMPARE(Find<QLineEdit>("Edit1")->selectedText(), QStringLiteral("5a"));  // the next key replaces it
        // No clearing is needed: the selected "5a" gives way to the 5, and only this entry counts
        // as a coup.
        Type(QStringLiteral("5"));
        QCOMPARE(LabelText("Label56"), QStringLiteral("1"));

        // The box is built and inspected but never run, so nothing has to close it.
        const std::unique_ptr<QMessageBox> box = MakeErrorBox(view_.get(), errors_.front());
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->windowTitle(), QStringLiteral("tovelmark "));
        QCOMPARE(box->text(), QStringLiteral("'5a' ist kein gültiger Integerwert."));
    }

    // Strg+Z takes back typing not yet confirmed, as in any text field, Strg+Y brings it back;
    // without such typing the keys undo and redo the session's steps, silently.
    void undoKeysTakeBackTypingFirstAndRedoIsSilent() {
        QLineEdit* edit1 = Find<QLineEdit>("Edit1");
        const auto keys = [edit1](Qt::Key key) { QTest::keyClick(edit1, key, Qt::ControlModifier); };
        Type(QStringLiteral("17"));
        Type(QStringLiteral("5"));
        Type(QStringLiteral("abc"));  // confirmed: it goes with the step of the 5
        QCOMPARE(errors_.size(), 1);
        // One undo takes back the 5 together with the "abc" confirmed after it: the coups go from
        // 2 to 1 and the field is empty.
        keys(Qt::Key_Z);
        QCOMPARE(LabelText("Label56"), QStringLiteral("1"));
        QCOMPARE(edit1->text(), QString());

        QTest::keyClicks(edit1, QStringLiteral("12"));
        // The 12 was never confirmed, so this undo belongs to the field alone and the coup count
        // stays at 1.
        keys(Qt::Key_Z);
        QCOMPARE(edit1->text(), QString());
        QCOMPARE(LabelText("Label56"), QStringLiteral("1"));
        keys(Qt::Key_Y);
        QCOMPARE(edit1->text(), QStringLiteral("12"));
        keys(Qt::Key_Y);  // nothing more to bring back; the typing stays, no step is redone
        QCOMPARE(edit1->text(), QStringLiteral("12"));
        QCOMPARE(LabelText("Label56"), QStringLiteral("1"));
        // Takes back the 12 once more; only the next press reaches the session and undoes the 17.
        keys(Qt::Key_Z);
        keys(Qt::Key_Z);  // the field is back to what it held: now the step
        QCOMPARE(LabelText("Label56"), QStringLiteral("0"));
        QCOMPARE(edit1->text(), QString());

        keys(Qt::Key_Y);
        // The first redo brings back the 17, the second the 5 along with the "abc" that goes with
        // it. Hence two coups, and "abc" in the field again.
        keys(Qt::Key_Y);
        QCOMPARE(LabelText("Label56"), QStringLiteral("2"));
        QCOMPARE(edit1->text(), QStringLiteral("abc"));
        QCOMPARE(errors_.size(), 1);  // the redone "abc" is not reported again
        // The redone "abc" is selected so that the 8 replaces it and a plain 8 is confirmed.
        edit1->selectAll();
        QTest::keyClicks(edit1, QStringLiteral("8"));
        QTest::keyClick(edit1, Qt::Key_Return);
        QCOMPARE(LabelText("Label56"), QStringLiteral("3"));
        keys(Qt::Key_Z);  // confirmed typing: the step
        QCOMPARE(LabelText("Label56"), QStringLiteral("2"));
    }

    // An entry of any length is shown bounded: the box quotes its start and its length, the
    // undo step names it the same way; a normal entry reads as always.
    void aHugeEntryIsQuotedBounded() {
        const std::string huge(std::size_t{1} << 20, '7');
        // Loaded as a finished action, because typing a million keys would take far too long. The
        // long text then stands in Edit1 as if the player had entered it.
        view_->session().Load(std::vector<session::Action>{{session::Action::Kind::Entry, {}, false, huge}});
        view_->SessionChanged();
        QVERIFY(errors_.isEmpty());  // played quietly, as an opened file is
        // Confirms the loaded text again, this time as live play, so the error is now reported.
        QTest::keyClick(Find<QLineEdit>("Edit1"), Qt::Key_Return);
        // The first 40 characters, then the full length: 1 << 20 is 1048576.
        const QString quoted = QString(40, QLatin1Char('7')) + QStringLiteral("… (1048576 Bytes)");
        QCOMPARE(errors_, QStringList{QLatin1Char('\'') + quoted + QStringLiteral("' ist kein gültiger Integerwert.")});
        QCOMPARE(QString::fromStdString(view_->session().UndoName()), QStringLiteral("Zahl ") + quoted);
        QCOMPARE(LabelText("Label56"), QStringLiteral("0"));
    }

    void stopValueIsTheEditFieldsText() {
        QLineEdit* stop = Find<QLineEdit>("Edit41");
        stop->selectAll();
        QTest::keyClicks(stop, QStringLiteral("x"));
        Type(QStringLiteral("5"));
        // The stop value is converted when a spin is entered, not while it is typed. The message
        // quotes the "x" and not the valid 5, and the spin is not counted.
        QCOMPARE(errors_, QStringList{QStringLiteral("'x' ist kein gültiger Integerwert.")});
        QCOMPARE(LabelText("Label56"), QStringLiteral("0"));
    }

    void resetStartsOver() {
        for (const char* spin : {"17", "5", "8"}) Type(QString::fromLatin1(spin));
        // Reset must also restore both balances and the focus, so that the player can type the
        // next spin at once.
        QTest::mouseClick(Find("Button1"), Qt::LeftButton);
        QVERIFY(VisibleCells().isEmpty());
        QCOMPARE(LabelText("Label56"), QStringLiteral("0"));
        QCOMPARE(LabelText("Label66"), QStringLiteral("1000"));
        QCOMPARE(LabelText("Label72"), QStringLiteral("1000"));
        QCOMPARE(LabelText("Label38"), QStringLiteral("--"));
        QCOMPARE(LabelColour("Label38"), QColor(Qt::black));
        QCOMPARE(QApplication::focusWidget(), Find("Edit1"));
    }

    void vordergrundKeepsTheWindowOnTopInPlace() {
        Type(QStringLiteral("17"));
        // Taken before the click, because QWidget hides a shown window when its flags change. The
        // window must be visible again afterwards, and in the same place.
        const QPoint place = view_->pos();
        QTest::mouseClick(Find("Button2"), Qt::LeftButton);
        QVERIFY(view_->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(view_->isVisible());
        QCOMPARE(view_->pos(), place);
        QCOMPARE(LabelText("Label56"), QStringLiteral("1"));
        QCOMPARE(LabelText("Label38"), QStringLiteral("17"));
        // The program's own window object must know the state too, not just the Qt window.
        QVERIFY(view_->app().window().stay_on_top());
        Type(QStringLiteral("5"));  // the view stays in charge
        QCOMPARE(LabelText("Label56"), QStringLiteral("2"));
    }
};

}  // namespace tovelmark::desktop

int main(int argc, char** argv) {
    // Qt reads this while QApplication is constructed, so it has to be set first. The offscreen
    // platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before any widget exists, so that each one starts with the German locale whatever the
    // system uses.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication application(argc, argv);
    tovelmark::desktop::MainViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_view_test.moc"
