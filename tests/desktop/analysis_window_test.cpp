#include "desktop/analysis_window.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "wheel/fair_wheel.h"

namespace tovelmark::desktop {

namespace {

std::vector<session::CoupRow> Rows(const std::vector<int>& spins) {
    std::vector<session::CoupRow> rows;
    for (std::size_t i = 0; i < spins.size(); ++i) {
        session::CoupRow r;
        r.coup = static_cast<std::int32_t>(i + 1);
        r.number = spins[i];
        rows.push_back(r);
    }
    return rows;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The window presents what analysis::Analyse computed for the spins it was given, and follows
// them; the figures themselves are checked in the analysis tests.
class AnalysisWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsWhatTheLibraryComputed() {
        const std::vector<int> spins = wheel::FairPermanence(5, 0, 740);
        const analysis::Analysis expected = analysis::Analyse(spins);
        AnalysisWindow w;
        w.SetRows(Rows(spins));
        w.Settle();
        QVERIFY(w.analysis());
        QCOMPARE(w.shown_spins(), spins.size());
        QCOMPARE(w.analysis()->counts, expected.counts);

        const auto* tests = w.findChild<QTableWidget*>(QStringLiteral("tests"));
        QCOMPARE(tests->rowCount(), static_cast<int>(expected.verdicts.size()));
        for (int row = 0; row < tests->rowCount(); ++row) {
            const analysis::Verdict& v = expected.verdicts[static_cast<std::size_t>(row)];
            QCOMPARE(tests->item(row, 0)->text(), Text(v.test));
            QCOMPARE(tests->item(row, 1)->text(), Text(v.p_text));
            QCOMPARE(tests->item(row, 2)->text(), Text(v.text));
            QCOMPARE(tests->item(row, 2)->font().bold(), v.evidence);
        }
        // The anytime verdict heads the window with what it means; the fixed-sample verdict over
        // all tests follows, labelled as valid for one look.
        const auto* anytime = w.findChild<QLabel*>(QStringLiteral("anytime"));
        QVERIFY(anytime->text().contains(Text(expected.anytime.text).toHtmlEscaped()));
        QCOMPARE(w.layout()->itemAt(0)->widget(), anytime);
        const auto* note = w.findChild<QLabel*>(QStringLiteral("anytimeNote"));
        QVERIFY(note->text().contains(QStringLiteral("darf man nach jedem Coup ansehen")));
        QCOMPARE(w.layout()->itemAt(1)->widget(), note);
        const auto* overall = w.findChild<QLabel*>(QStringLiteral("overall"));
        QVERIFY(overall->text().contains(Text(expected.overall).toHtmlEscaped()));
        QVERIFY(overall->text().startsWith(QStringLiteral("Einmal-Test")));
        QCOMPARE(w.layout()->itemAt(2)->widget(), overall);
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("spielbar"))->text().contains(Text(expected.spielbar.sentence)));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("fewSpins"))->text(), Text(expected.few_spins_note));

        const auto* numbers = w.findChild<QTableWidget*>(QStringLiteral("numbers"));
        for (int n = 0; n < analysis::kPockets; ++n) {
            const analysis::NumberStat& s = expected.numbers[static_cast<std::size_t>(n)];
            QCOMPARE(numbers->item(n, 1)->text(), QString::number(s.count));
            QCOMPARE(numbers->item(n, 4)->text(), Text(analysis::FormatP(s.p_holm)));
        }

        // The sector marked at first is the best one of the width with the most evidence.
        const auto best = std::min_element(expected.best_sectors.begin(), expected.best_sectors.end(),
                                           [](const auto& x, const auto& y) { return x.p_corrected < y.p_corrected; });
        QCOMPARE(w.marked_width(), best->width);
        const QString sector = w.findChild<QLabel*>(QStringLiteral("sector"))->text();
        QVERIFY2(
            sector.contains(Text(analysis::FormatP(best->p_corrected)) + QStringLiteral(" als beste von 37 Lagen")) &&
                sector.contains(Text(analysis::FormatP(expected.best_sector_p)) +
                                QStringLiteral(" als bester Sektor aller 18 Breiten")),
            qPrintable(sector));
    }

    // The anytime verdict follows every spin at once, without waiting for the analysis, and is
    // the library's verdict of exactly the spins the window holds.
    void anytimeVerdictFollowsEverySpin() {
        // 17 three times as often: found within these spins.
        std::vector<int> spins = wheel::FairPermanence(8, 0, 3000);
        for (std::size_t i = 0; i < spins.size(); i += 18) spins[i] = 17;
        AnalysisWindow w;
        const auto* anytime = w.findChild<QLabel*>(QStringLiteral("anytime"));
        QVERIFY(anytime->text().contains(QStringLiteral("noch keine Coups")));
        w.SetRows(Rows(std::vector<int>(spins.begin(), spins.begin() + 100)));
        for (std::size_t i = 100; i < spins.size(); ++i) {
            session::CoupRow row;
            row.number = spins[i];
            w.Append(row);
        }
        const analysis::AnytimeVerdict all = analysis::JudgeAnytime(spins);
        QVERIFY(all.uneven);
        QVERIFY(std::abs(w.anytime().e / all.e - 1) < 1e-9);  // spin by spin against the closed form
        QCOMPARE(anytime->text(), QStringLiteral("<b>%1</b>").arg(Text(all.text).toHtmlEscaped()));
        QVERIFY(anytime->text().contains(QStringLiteral("Jederzeit-Urteil: auffällig")));

        w.TruncateTo(50);  // undo back to a few spins: the verdict of those
        const std::vector<int> few(spins.begin(), spins.begin() + 50);
        QCOMPARE(anytime->text(), QStringLiteral("<b>%1</b>").arg(Text(analysis::JudgeAnytime(few).text).toHtmlEscaped()));
        QVERIFY(anytime->text().contains(QStringLiteral("Jederzeit-Urteil: unauffällig")));
    }

    void followsTheSpins() {
        const std::vector<int> spins = {17, 5, 17, 0, 32, 32, 8};
        AnalysisWindow w;
        w.SetRows(Rows(spins));
        session::CoupRow more;
        more.number = 36;
        w.Append(more);
        w.Settle();
        QCOMPARE(w.spins(), std::vector<int>({17, 5, 17, 0, 32, 32, 8, 36}));
        QCOMPARE(w.analysis()->spins, std::int64_t{8});

        w.TruncateTo(3);  // undo
        w.TruncateTo(5);  // more than there are: nothing
        w.Settle();
        QCOMPARE(w.spins(), std::vector<int>({17, 5, 17}));
        QCOMPARE(w.analysis()->counts[17], std::int64_t{2});

        w.SetRows(Rows({4}));  // another run
        w.Settle();
        QCOMPARE(w.analysis()->spins, std::int64_t{1});
        QCOMPARE(w.analysis()->counts[4], std::int64_t{1});
    }

    // Shown, the window analyses on its thread after a pause; what it shows is always one
    // whole analysis, and the last one covers every spin.
    void analysesInTheBackgroundWhileShown() {
        AnalysisWindow w;
        w.show();
        const std::vector<int> spins = wheel::FairPermanence(9, 0, 2000);
        w.SetRows(Rows(spins));
        QTRY_VERIFY_WITH_TIMEOUT(w.analysis() && w.shown_spins() == spins.size(), 60000);
        QCOMPARE(w.analysis()->spins, static_cast<std::int64_t>(spins.size()));
        w.TruncateTo(100);
        QTRY_VERIFY_WITH_TIMEOUT(w.shown_spins() == 100, 60000);
        QCOMPARE(w.analysis()->spins, std::int64_t{100});
    }

    void savesThePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("png") << "k.png"
                             << "k.png" << QByteArray("\x89PNG");
        QTest::newRow("svg") << "k.svg"
                             << "k.svg" << QByteArray("<?xml");
        QTest::newRow("no ending") << "k"
                                   << "k.png" << QByteArray("\x89PNG");
    }
    void savesThePicture() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QByteArray, starts);
        QTemporaryDir dir;
        AnalysisWindow w;
        w.SetRows(Rows({1, 2, 3}));
        w.Settle();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.SaveImage(dir.filePath(name)), std::nullopt);
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(starts));
        const QString bad = dir.filePath(QStringLiteral("missing/k.png"));
        QCOMPARE(w.SaveImage(bad),
                 QStringLiteral("Das Bild wurde nicht gespeichert: '%1' kann nicht geschrieben werden: den Ordner '%2' "
                                "gibt es nicht.")
                     .arg(bad, dir.filePath(QStringLiteral("missing"))));
    }

    // "Bericht speichern …": the analysis shown as one HTML page with its wheel, its counts against
    // the expectation and its tests; every count drawn is the analysis' own.
    void savesTheReport() {
        QTemporaryDir dir;
        AnalysisWindow w;
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("saveReport")));
        w.SetRows(Rows({1, 2, 3, 3, 17}));
        w.Settle();
        const QString path = dir.filePath(QStringLiteral("k.html"));
        QCOMPARE(w.SaveReport(path), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        for (const char* part : {"class=\"chart wheel\"", "class=\"chart expectation\"", "id=\"auswertung-1-tests\""}) {
            QVERIFY2(html.contains(QString::fromLatin1(part)), part);
        }
        for (int number = 0; number < analysis::kPockets; ++number) {
            const QString bar = QStringLiteral("data-key=\"%1\" data-value=\"%2\"")
                                    .arg(number)
                                    .arg(w.analysis()->counts[static_cast<std::size_t>(number)]);
            QVERIFY2(html.contains(bar), qPrintable(bar));
        }
        const QString bad = dir.filePath(QStringLiteral("missing/k.html"));
        QVERIFY(w.SaveReport(bad).value_or(QString()).contains(QStringLiteral("gibt es nicht")));
    }

    // The bars' lengths compare as the counts do: the axis starts at zero even where the counts
    // lie close together far above it. Number 0 came up 1,100 times, each other number 1,000.
    void barsStandOnZero() {
        analysis::Analysis a;
        a.spins = 1100 + 36 * 1000;
        a.counts.fill(1000);
        a.counts[0] = 1100;
        a.expected = static_cast<double>(a.spins) / 37.0;
        a.count_spread = std::sqrt(static_cast<double>(a.spins) / 37.0 * 36.0 / 37.0);
        CountsView view;
        view.resize(600, 400);
        view.Show(&a);
        const QImage image = view.grab().toImage();
        // The bar of a number: the run of its colour in the column through the middle of its slot.
        const double slot = (600.0 - 60.0) / 37.0;
        const auto bar = [&](int number, QRgb colour) {
            const int x = static_cast<int>(48.0 + (number + 0.5) * slot);
            int run = 0;
            for (int y = 0; y < image.height(); ++y) run += image.pixel(x, y) == colour ? 1 : 0;
            return run;
        };
        const int zero = bar(0, qRgb(0x00, 0x80, 0x30));
        const int one = bar(1, qRgb(0xc0, 0x10, 0x10));
        QVERIFY2(one > 100, qPrintable(QString::number(one)));
        QVERIFY2(std::abs(static_cast<double>(zero) / one - 1.1) < 0.02,
                 qPrintable(QStringLiteral("%1 / %2").arg(zero).arg(one)));
    }

    // "FG" is explained wherever a test's name uses it.
    // At the window's least width every finding of the Tests tab wraps within its column: no row
    // is lower than its text needs, so nothing is cut.
    void findingsWrapAtTheLeastWidth() {
        AnalysisWindow w;
        w.SetRows(Rows(wheel::FairPermanence(7, 0, 900)));
        w.Settle();
        w.resize(w.minimumSizeHint().width(), 620);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabs"));
        auto* tests = w.findChild<QTableWidget*>(QStringLiteral("tests"));
        tabs->setCurrentWidget(tests->parentWidget());
        const auto cut = [tests]() -> QString {
            for (int row = 0; row < tests->rowCount(); ++row) {
                for (int column : {0, 2}) {
                    const QTableWidgetItem* item = tests->item(row, column);
                    const QRect needed = QFontMetrics(item->font())
                                             .boundingRect(QRect(0, 0, tests->columnWidth(column) - 8, 100000),
                                                           Qt::TextWordWrap, item->text());
                    if (tests->rowHeight(row) < needed.height()) return item->text();
                }
            }
            return {};
        };
        QTRY_COMPARE(cut(), QString());
        QVERIFY(tests->columnWidth(2) >= 180);  // a finding has room for a few words a line
    }

    void degreesOfFreedomAreExplained() {
        AnalysisWindow w;
        w.SetRows(Rows(wheel::FairPermanence(3, 0, 400)));
        w.Settle();
        const auto* tests = w.findChild<QTableWidget*>(QStringLiteral("tests"));
        int explained = 0;
        for (int row = 0; row < tests->rowCount(); ++row) {
            if (!tests->item(row, 0)->text().contains(QStringLiteral(" FG)"))) continue;
            QVERIFY(tests->item(row, 0)->toolTip().startsWith(QStringLiteral("FG: Freiheitsgrade")));
            ++explained;
        }
        QVERIFY(explained > 0);
        QVERIFY(tests->horizontalHeaderItem(0)->toolTip().startsWith(QStringLiteral("FG: Freiheitsgrade")));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::AnalysisWindowTest)
#include "analysis_window_test.moc"
