/*
 * Checks the figures a window shows against the same figures computed a second time. A test types
 * coups into a table, opens the window, waits with Settle and can then run risk::Simulate on that
 * table and compare the result with the window's estimate and labels. The program under test keeps
 * its files in a temporary directory, so a setting passes from one Tables to the next within a
 * test but not between tests. Figures are compared only after Settle, because a change leaves the
 * estimate incomplete until then. The layout of the histogram's marks is tested apart, with an
 * estimate made by hand.
 */
#include "desktop/risk_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "desktop/tables.h"
#include "desktop/windows.h"
#include "platform/thread_pool.h"

namespace tovelmark::desktop {

// The Risiko window as a user meets it at a table: opened from the menu, following coups, undo and
// the settings, showing the library's figures for the table as it stands.
class RiskWindowTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings file and the sessions directory. It must outlive every Tables built on
    // it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::optional<SettingsChoice> settings_choice_;

    // Builds the program with its dialogs replaced by lambdas, so nothing waits for a user. Two
    // calls in one test share the settings file, which is how a kept value is tested.
    std::unique_ptr<Tables> MakeTables() {
        Presenters p;
        // QFAIL returns from the lambda only: the failure is recorded, but the test itself runs
        // on.
        p.error = [](QWidget*, const QString& m) { QFAIL(qPrintable(m)); };
        p.inform = [](QWidget*, const QString&) {};
        p.ask = [](QWidget*, const QString&) { return false; };  // no earlier session goes on
        p.settings = [this](QWidget*, const session::Settings&, const session::LossLimitSetting&) {
            return settings_choice_;
        };
        p.windows = [](QWidget*, const QString&) { return &ModuleWindows(); };
        return std::make_unique<Tables>(
            std::filesystem::path(dir_->path().toStdString()) / "sessions", [] { return std::string("15.12.2026"); }, p,
            std::make_unique<QSettings>(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat));
    }

    // Enters text the way a user does: focus, keys, then Return. One call with "17" is one coup.
    static void Type(MainView* view, const QString& text) {
        auto* edit1 = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        edit1->setFocus();
        QTest::keyClicks(edit1, text);
        QTest::keyClick(edit1, Qt::Key_Return);
    }

    // What the window must show for `view` now: the library's figures of its table.
    static risk::Estimate Expected(MainView* view, std::int64_t length) {
        // The options must match what the window uses, or Compare fails on a correct window. The
        // loss limit is read from the session at the time of the call, so call this after the
        // change under test, not before.
        risk::Options o;
        o.loss_limit = view->session().loss_limit();
        o.length = length;
        o.threads = MachineThreads();
        return *risk::Simulate(view->app(), o);
    }

    // Call it after Settle, since it demands a complete estimate. A failed check leaves only this
    // helper, and the caller goes on.
    static void Compare(const RiskWindow* window, const risk::Estimate& want) {
        const risk::Estimate* shown = window->estimate();
        QVERIFY(shown);
        QVERIFY(window->complete());
        QCOMPARE(shown->evenings, risk::kEvenings);
        QCOMPARE(shown->won.count, want.won.count);
        QCOMPARE(shown->lost.count, want.lost.count);
        QCOMPARE(shown->open.count, want.open.count);
        QCOMPARE(shown->mean_net, want.mean_net);
        QCOMPARE(shown->balance, want.balance);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("sentence"))->text(),
                 QString::fromStdString(risk::Sentence(want)));
        // Fits only a table whose stop value is on; with it off the label reads "aus" and this
        // check would fail.
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("won"))->text(),
                 QString::fromStdString(risk::GermanDecimal(100 * want.won.share, 1)) + QStringLiteral(" %"));
    }

private slots:
    // Qt Test runs this before each test function and each data row, so each begins with an empty
    // directory and no settings choice.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_choice_ = std::nullopt;
    }
    // Runs after the test function has returned, when its local Tables are already destroyed, so
    // the directory goes last.
    void cleanup() { dir_.reset(); }

    void followsCoupsUndoAndTheLossLimit() {
        constexpr std::int64_t kLength = 20;  // short evenings keep the test quick
        // The temporary QSettings is destroyed at the end of this statement, which writes the
        // value out before MakeTables opens the same file.
        QSettings(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("risk/eveningLength"), QString::number(kLength));
        std::unique_ptr<Tables> tables = MakeTables();
        MainView* first = tables->Start();
        // The second table, so that the title check below expects "Tisch 2".
        MainView* view = tables->NewTable(first);
        QVERIFY(view);
        for (const char* spin : {"17", "5", "8", "23"}) Type(view, QString::fromLatin1(spin));
        QAction* entry = view->findChild<QAction*>(QStringLiteral("risk"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("R&isiko\tStrg+R"));
        entry->trigger();
        // The menu entry has already opened the window; this call fetches that same one, as the
        // repeated call further down confirms.
        auto* window = dynamic_cast<RiskWindow*>(tables->ShowRisk(view));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->parent(), static_cast<QObject*>(view));
        QCOMPARE(window->windowTitle(), QStringLiteral("Risiko – Tisch 2"));
        QCOMPARE(tables->ShowRisk(view), static_cast<TableWindow*>(window));  // one per table
        window->Settle();
        Compare(window, Expected(view, kLength));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("status"))->text().startsWith(QStringLiteral("Seed 37")));

        // Each change cancels what runs; what settles is the table as it stands.
        Type(view, QStringLiteral("36"));
        Type(view, QStringLiteral("0"));
        view->Undo();
        // Must come before Settle: it shows that the undo at once made the earlier figures count
        // as unfinished.
        QVERIFY(!window->complete());
        window->Settle();
        // Four coups were typed at first, then two more, and one was undone: 4 + 2 - 1 = 5.
        QCOMPARE(window->estimate()->coups_before, std::int64_t{5});
        Compare(window, Expected(view, kLength));

        // The loss limit chosen in the settings reaches the window with the settings' step.
        SettingsChoice choice;
        // Starts from the settings in force, so that the loss limit is the only thing the dialog
        // changes.
        choice.settings = session::ReadSettings(view->app().window());
        choice.loss_limit = {true, 990};
        settings_choice_ = choice;
        tables->EditSettings(view);
        window->Settle();
        QCOMPARE(window->estimate()->loss_limit, std::optional<std::int32_t>(990));
        Compare(window, Expected(view, kLength));

        // "Bericht speichern …": the figures shown as one HTML page, the three shares drawn as
        // they were computed.
        const QString path = dir_->filePath(QStringLiteral("risiko.html"));
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("saveReport")));
        QCOMPARE(window->SaveReport(path), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const risk::Estimate& e = *window->estimate();
        // The bars are matched as exact text, so attribute order and number format count.
        // Seventeen significant digits are enough to tell any two doubles apart.
        for (const auto& [key, share] : {std::pair{"ziel", e.won.share}, std::pair{"verlustgrenze", e.lost.share},
                                         std::pair{"offen", e.open.share}}) {
            const QString bar = QStringLiteral("data-key=\"%1\" data-value=\"%2\"")
                                    .arg(QString::fromLatin1(key), QString::number(share, 'g', 17));
            QVERIFY2(html.contains(bar), qPrintable(bar));
        }
        QVERIFY(html.contains(QStringLiteral("class=\"chart histogram\"")));
    }

    // A bound switched off reads "aus", not a share of 0 %; why the stop value does not help is
    // said only while there is one.
    void aBoundSwitchedOffReadsAus() {
        QSettings(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("risk/eveningLength"), QStringLiteral("20"));
        std::unique_ptr<Tables> tables = MakeTables();
        MainView* view = tables->Start();
        Type(view, QStringLiteral("7"));
        auto* window = dynamic_cast<RiskWindow*>(tables->ShowRisk(view));
        window->Settle();
        const auto label = [window](const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); };
        QVERIFY(!view->session().loss_limit());
        QCOMPARE(label("lost")->text(), QStringLiteral("aus"));
        QCOMPARE(label("lostInterval")->text(), QStringLiteral("ausgeschaltet"));
        QVERIFY(label("won")->text().endsWith(QStringLiteral(" %")));
        // isVisibleTo asks whether the label would show if its window did, so the answer doesn't
        // depend on the window itself being on screen.
        QVERIFY(label("why")->isVisibleTo(window));

        view->findChild<QCheckBox*>(QStringLiteral("CheckBox6"))->click();  // "mit Stop bei" off
        window->Settle();
        QVERIFY(!window->estimate()->stop_value);
        QCOMPARE(label("won")->text(), QStringLiteral("aus"));
        QVERIFY(!label("why")->isVisibleTo(window));
    }

    // The marks' values below the bars never overprint, however close the values: "Grenze 960"
    // and "jetzt 972" on rows of their own, and all of them inside the view.
    void theMarksNeverOverprint_data() {
        QTest::addColumn<std::int32_t>("balance");
        QTest::addColumn<std::int32_t>("stop");
        QTest::addColumn<std::int32_t>("limit");
        // 960 and 972 are 12 apart, little more than one histogram bin of 10, so their texts can't
        // stand side by side at their marks.
        QTest::newRow("limit and balance close") << 972 << 1159 << 960;
        QTest::newRow("all three close") << 1000 << 1003 << 998;
        QTest::newRow("far apart") << 1000 << 1400 << 600;
        QTest::newRow("at the histogram's ends") << 500 << 1500 << 501;
    }

    void theMarksNeverOverprint() {
        QFETCH(std::int32_t, balance);
        QFETCH(std::int32_t, stop);
        QFETCH(std::int32_t, limit);
        risk::Estimate e;
        e.balance = balance;
        e.stop_value = stop;
        e.loss_limit = limit;
        // Bins begin at 500 and are 10 wide; 100 of them reach 500 + 100 * 10 = 1500, the two ends
        // used by the last data row. Each holds 3 evenings.
        e.final_balance = {500, 10, std::vector<std::int64_t>(100, 3)};
        FinalBalanceView view;
        view.resize(320, 170);  // its least size
        view.Show(&e);
        const std::vector<FinalBalanceView::MarkLabel> labels = view.MarkLabels();
        // Checked before indexing: QCOMPARE leaves the test on a mismatch, so labels[0] is never
        // read from an empty list.
        QCOMPARE(labels.size(), std::size_t{3});
        QCOMPARE(labels[0].text, QStringLiteral("jetzt ") + QString::fromStdString(risk::GroupedText(balance)));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // toAlignedRect rounds outwards, so a label that sticks out by a fraction of a pixel
            // fails too.
            QVERIFY(view.rect().contains(labels[i].place.toAlignedRect()));
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                QVERIFY2(!labels[i].place.intersects(labels[j].place),
                         qPrintable(labels[i].text + " " + labels[j].text));
            }
        }
        QVERIFY(!view.grab().isNull());  // drawn as laid out
    }

    // The inner block destroys the first Tables before the second is built on the same directory.
    // The length can then only have come through what was stored there.
    void theLengthIsSetInTheWindowAndKept() {
        {
            std::unique_ptr<Tables> tables = MakeTables();
            MainView* view = tables->Start();
            Type(view, QStringLiteral("4"));
            auto* window = dynamic_cast<RiskWindow*>(tables->ShowRisk(view));
            QVERIFY(window);
            QCOMPARE(window->length(), risk::kDefaultLength);
            auto* box = window->findChild<QSpinBox*>(QStringLiteral("length"));
            // Settle hasn't been called yet, so this change meets a simulation still under way.
            // The estimate must carry 12, not the default length.
            box->setValue(12);  // before the first figures: the window computes the new length only
            QCOMPARE(window->length(), std::int64_t{12});
            window->Settle();
            QCOMPARE(window->estimate()->length, std::int64_t{12});
            Compare(window, Expected(view, 12));
        }
        std::unique_ptr<Tables> again = MakeTables();
        MainView* view = again->Start();
        auto* window = dynamic_cast<RiskWindow*>(again->ShowRisk(view));
        // No coup and no Settle here: the stored length must be in place as soon as the window
        // opens.
        QCOMPARE(window->length(), std::int64_t{12});
    }
};

}  // namespace tovelmark::desktop

// Creates the QApplication the widgets need and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tovelmark::desktop::RiskWindowTest)
#include "risk_window_test.moc"
