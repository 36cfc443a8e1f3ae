/*
 * Checks the chart window by feeding it made-up runs of coups and reading back what its series,
 * axes, legend, saved images and history table hold. Run produces the rows and Full derives from
 * them the points a chart without thinning must show; CompareFull sets the two side by side.
 * Longer runs are checked by their properties instead: a point budget per column, kept peaks and
 * rising x. The config directory is redirected before the first test, because one test closes a
 * window and expects the next to open at the same size.
 */
#include "desktop/chart_window.h"

#include <QAbstractItemModelTester>
#include <QChart>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <random>

#include "desktop/history_model.h"

namespace tovelmark::desktop {

namespace {

// A run of n coups: a random walk of the balance with a hit (win 36) now and then.
std::vector<session::CoupRow> Run(std::size_t n, unsigned seed = 7) {
    // The standard fixes the sequence of mt19937 for a given seed, and plain remainders are used
    // instead of distributions, so the same seed gives the same rows everywhere. Adding or
    // reordering a random() call changes every later value.
    std::mt19937 random(seed);
    std::vector<session::CoupRow> rows;
    std::int32_t balance = 1000;
    for (std::size_t i = 0; i < n; ++i) {
        session::CoupRow r;
        r.coup = static_cast<std::int32_t>(i + 1);
        r.number = static_cast<std::int32_t>(random() % 37);
        r.game = std::to_string(i % 37);
        r.stake = static_cast<std::int32_t>(random() % 12);
        r.win = random() % 6 == 0 ? 36 : 0;
        // Carries the balance from row to row: at 1000, a stake of 5 and a win of 36 lead to 1031.
        balance += r.win - r.stake;
        r.balance = balance;
        r.end_balance = balance;
        // One bit for each number from 0 to 36, so the mask keeps the low 37 bits.
        r.bet = random() & ((std::uint64_t{1} << 37) - 1);
        // Every third row, beginning with the first, leaves the optional field empty so that both
        // cases occur.
        if (i % 3 != 0) r.sleepers = static_cast<std::int32_t>(i % 30);
        rows.push_back(r);
    }
    return rows;
}

// Takes the common base class, so the line series and the scatter series of hits can be read
// alike.
QList<QPointF> Points(QXYSeries* s) { return s->points(); }

// The points a chart with a column per coup shows for rows[first, last).
struct Expected {
    QList<QPointF> balance, low, high, hits;
};
// The running extremes start at row 0 even when first is greater, because a zoomed chart still
// shows the lowest and highest balance since the start of the run.
Expected Full(const std::vector<session::CoupRow>& rows, std::size_t first, std::size_t last) {
    Expected e;
    std::int32_t low = rows.empty() ? 0 : rows[0].balance;
    std::int32_t high = low;
    for (std::size_t i = 0; i < last; ++i) {
        low = std::min(low, rows[i].balance);
        high = std::max(high, rows[i].balance);
        // Skips only the drawing; low and high have already taken this row in.
        if (i < first) continue;
        const double x = static_cast<double>(i + 1);
        e.balance.append(QPointF(x, rows[i].balance));
        e.low.append(QPointF(x, low));
        e.high.append(QPointF(x, high));
        if (rows[i].win > 0) e.hits.append(QPointF(x, rows[i].balance));
    }
    return e;
}

}  // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // Valid only while the chart has enough columns for the range, since a thinned chart shows
    // fewer points than Full. A failing QCOMPARE returns from this helper alone, so the calling
    // test goes on to its next step.
    static void CompareFull(ChartWindow& w, const std::vector<session::CoupRow>& rows, std::size_t first,
                            std::size_t last) {
        const Expected e = Full(rows, first, last);
        QCOMPARE(Points(w.balance_series()), e.balance);
        QCOMPARE(Points(w.min_series()), e.low);
        QCOMPARE(Points(w.max_series()), e.high);
        QCOMPARE(Points(w.hit_series()), e.hits);
    }

private slots:
    // QtTest runs this slot before the others, so every window built by the tests sees the
    // temporary config directory instead of the user's own.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }

    // Narrowed beside a table (406 pixels), the legend's names do not fit below the chart in one
    // row: they stand in a column at its right, whole; at the usual width they stand below it.
    void theLegendFitsTheNarrowedWindow() {
        ChartWindow w;
        w.resize(406, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The new layout may arrive only with later events, so this keeps the event loop running
        // until the alignment matches or the wait times out.
        QTRY_COMPARE(w.chart()->legend()->alignment(), Qt::AlignRight);
        QVERIFY(w.chart()->rect().contains(w.chart()->legend()->geometry()));
        w.resize(900, 560);
        QTRY_COMPARE(w.chart()->legend()->alignment(), Qt::AlignBottom);
    }

    void seriesFollowAppendTruncateAndSetRows() {
        ChartWindow w;
        // With 1000 columns for at most 60 coups nothing is thinned, as CompareFull requires.
        w.SetColumns(1000);
        const std::vector<session::CoupRow> rows = Run(60);
        for (std::size_t i = 0; i < rows.size(); ++i) w.Append(rows[i]);
        CompareFull(w, rows, 0, 60);

        // The extremes must shrink back too: a peak reached after coup 25 may not linger in the
        // lines.
        w.TruncateTo(25);
        CompareFull(w, rows, 0, 25);
        w.Append(rows[25]);  // redo
        CompareFull(w, rows, 0, 26);

        // Another seed and a shorter run, so any point left over from the old rows would show.
        const std::vector<session::CoupRow> other = Run(40, 99);
        w.SetRows(other);
        CompareFull(w, other, 0, 40);
        QCOMPARE(w.history().size(), std::size_t{40});
    }

    void longRunsKeepEveryPeakWithAFewPointsPerColumn_data() {
        QTest::addColumn<bool>("appended");
        QTest::newRow("opened at once") << false;
        QTest::newRow("appended coup by coup") << true;
    }

    // Both ways of filling the window must pass the same checks, since appending cannot know the
    // final length in advance while SetRows sees the whole run.
    void longRunsKeepEveryPeakWithAFewPointsPerColumn() {
        QFETCH(bool, appended);
        constexpr int kColumns = 50;
        // 20000 coups on 50 columns are 400 coups for each column, so most points have to be
        // dropped.
        std::vector<session::CoupRow> rows = Run(20000);
        rows[12345].balance = 99999;  // a single-coup spike
        rows[777].balance = -99999;   // and a single-coup trough
        ChartWindow w;
        w.SetColumns(kColumns);
        if (appended) {
            for (const session::CoupRow& r : rows) w.Append(r);
        } else {
            w.SetRows(rows);
        }

        const QList<QPointF> balance = Points(w.balance_series());
        // At most 200 points may remain here, four for each column.
        QVERIFY(balance.size() <= 4 * kColumns);
        QVERIFY(std::is_sorted(balance.begin(), balance.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
        const auto [low, high] =
            std::minmax_element(balance.begin(), balance.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
        // Index 12345 is coup 12346, because x counts from 1.
        QCOMPARE(*high, QPointF(12346, 99999));
        QCOMPARE(*low, QPointF(778, -99999));
        // Every point kept must be a real coup with its own balance, not an average; x - 1 leads
        // back to its row.
        for (const QPointF& p : balance) {
            QCOMPARE(p.y(), static_cast<double>(rows[static_cast<std::size_t>(p.x()) - 1].balance));
        }
        // The running extremes end where the run's extremes are, and every marker is a hit.
        QCOMPARE(Points(w.min_series()).last().y(), -99999.0);
        QCOMPARE(Points(w.max_series()).last().y(), 99999.0);
        const QList<QPointF> hits = Points(w.hit_series());
        QVERIFY(!hits.isEmpty() && hits.size() <= 2 * kColumns);
        for (const QPointF& p : hits) QVERIFY(rows[static_cast<std::size_t>(p.x()) - 1].win > 0);
    }

    void zoomShowsAPartInFullAndShowAllReturns() {
        const std::vector<session::CoupRow> rows = Run(5000);
        ChartWindow w;
        w.SetColumns(200);
        w.SetRows(rows);
        // The range is half open and holds 150 coups, fewer than the 200 columns, so it is drawn
        // point by point.
        w.ShowRange(1000, 1150);
        CompareFull(w, rows, 1000, 1150);
        // This row carries coup number 1, yet is later expected at x = 5001: the position in the
        // run sets x, not the row's coup field.
        w.Append(Run(1, 3)[0]);  // kept, not drawn while zoomed
        QCOMPARE(Points(w.balance_series()).size(), 150);
        w.ShowAll();
        QCOMPARE(Points(w.balance_series()).last().x(), 5001.0);
    }

    void linesAndAxes() {
        ChartWindow w;
        w.SetRows(Run(100));
        w.SetLines(1000, 1159);
        QCOMPARE(w.chart()->series().size(), 6);
        QStringList titles;
        for (QAbstractAxis* axis : w.chart()->axes()) titles.append(axis->titleText());
        // Sorted so that the order in which the chart returns its axes does not matter.
        titles.sort();
        QCOMPARE(titles, (QStringList{QStringLiteral("Coup"), QStringLiteral("Stücke")}));
    }

    // The coup axis ticks at multiples of 1, 2 or 5 times a power of ten, at most about six steps
    // over what is shown, whatever the length of the run or the part zoomed into.
    void coupTicksFallAtRoundValues() {
        // Splits off the power of ten and looks at the leading factor: 50 gives 5 and passes, 30
        // gives 3 and fails. The tolerance absorbs rounding in log10 and pow.
        const auto round = [](double step) {
            const double power = std::pow(10.0, std::floor(std::log10(step)));
            const double m = step / power;
            return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9;
        };
        for (const std::size_t coups : {std::size_t{3}, std::size_t{80}, std::size_t{322}, std::size_t{4711}}) {
            ChartWindow w;
            w.SetRows(Run(coups));
            QValueAxis* x = nullptr;
            for (QAbstractAxis* axis : w.chart()->axes(Qt::Horizontal)) x = qobject_cast<QValueAxis*>(axis);
            QVERIFY(x);
            QCOMPARE(x->tickType(), QValueAxis::TicksDynamic);
            // Dynamic ticks are counted from the anchor, so only an anchor of 0 puts them at
            // multiples of the interval.
            QCOMPARE(x->tickAnchor(), 0.0);
            QVERIFY2(round(x->tickInterval()), qPrintable(QString::number(x->tickInterval())));
            // Coups are whole, so even a run of 3 may not get fractional steps.
            QVERIFY(x->tickInterval() >= 1);
            // Over a span of about 321, steps of 50 would give 6.4 and are too many, while steps
            // of 100 give 3.2. The lower bound below rules out steps too coarse to be of use.
            QVERIFY((x->max() - x->min()) / x->tickInterval() <= 6.0 + 1e-9);
            QVERIFY((x->max() - x->min()) / x->tickInterval() > 1.0);
            if (coups > 1000) {
                w.ShowRange(1000, 1150);
                QVERIFY2(round(x->tickInterval()), qPrintable(QString::number(x->tickInterval())));
                QVERIFY((x->max() - x->min()) / x->tickInterval() <= 6.0 + 1e-9);
            }
        }
    }

    void imagesAreWrittenAsPngAndSvg() {
        // The callback stands in for the file dialog, so the click on the button gets its path
        // without a user.
        ChartWindow w([this](QWidget*) { return dir_.filePath(QStringLiteral("via-button.svg")); });
        w.SetRows(Run(300));
        w.resize(640, 400);
        w.show();
        // SaveImage returns an error text, or nothing on success, hence the negation.
        QVERIFY(!w.SaveImage(dir_.filePath(QStringLiteral("chart.png"))));
        QVERIFY(!w.SaveImage(dir_.filePath(QStringLiteral("chart"))));  // gets ".png"
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("saveImage")), Qt::LeftButton);

        // An empty start means that the file must not exist: the name without a suffix became
        // chart.png, and chart.png did not get a second one.
        for (const auto& [name, start] :
             {std::pair{"chart.png", QByteArray("\x89PNG")}, std::pair{"chart.png.png", QByteArray()},
              std::pair{"via-button.svg", QByteArray("<?xml")}}) {
            QFile file(dir_.filePath(QString::fromLatin1(name)));
            if (start.isEmpty()) {
                QVERIFY(!file.exists());
                continue;
            }
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QVERIFY(file.read(start.size()) == start);
        }
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("chart.png"))));
        const auto error = w.SaveImage(dir_.filePath(QStringLiteral("no-such-folder/chart.png")));
        QVERIFY(error && error->contains(QStringLiteral("nicht gespeichert")));
    }

    void historyListsTheCoupsNewestFirst() {
        ChartWindow w;
        HistoryModel& model = const_cast<HistoryModel&>(w.history());
        // Attached before the first row arrives, so it checks the model's signals during each
        // append and the later truncation.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        session::CoupRow first{1, 17, "Zähler", std::nullopt, 0, 0, 1000, 1000, 0};
        // Bits 5 and 36 must come out as "5 36", and 1000 - 2 + 36 gives the balance of 1034.
        session::CoupRow second{2, 5, "2", 36, 2, 36, 1034, 1034, (std::uint64_t{1} << 5) | (std::uint64_t{1} << 36)};
        w.Append(first);
        w.Append(second);
        QCOMPARE(model.rowCount(), 2);
        QStringList header;
        for (int c = 0; c < model.columnCount(); ++c)
            header.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(header,
                 QStringList({"Coup", "Zahl", "Spiel", "Restanten", "Einsatz", "Gewinn", "Saldo", "Endsaldo", "Satz"}));
        const auto row = [&model](int r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c) cells.append(model.index(r, c).data().toString());
            return cells;
        };
        QCOMPARE(row(0), QStringList({"2", "5", "2", "36", "2", "36", "1034", "1034", "5 36"}));
        // Both the empty optional and a bet without bits show as "-", while a stake or win of zero
        // stays "0".
        QCOMPARE(row(1), QStringList({"1", "17", "Zähler", "-", "0", "0", "1000", "1000", "-"}));
        QVERIFY(model.index(0, 0).data(Qt::BackgroundRole).isValid());  // a hit is marked
        QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
        // Coup takes the row of the table, so row 1 is the older coup.
        QVERIFY(model.Coup(1) == second);
        QVERIFY(model.Coup(0) == first);

        w.TruncateTo(1);
        QCOMPARE(row(0), QStringList({"1", "17", "Zähler", "-", "0", "0", "1000", "1000", "-"}));
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabs"));
        tabs->setCurrentIndex(1);
        QCOMPARE(w.findChild<QTableView*>(QStringLiteral("history"))->model(), &model);
    }

    void theWindowKeepsItsSizeAcrossOpenings() {
        {
            ChartWindow w;
            w.show();
            w.resize(701, 433);
            // Lets pending resize events be handled before the window closes.
            QTest::qWait(10);
            w.close();
        }
        // Built only after the first window is destroyed, and never shown: the size must be
        // restored by the constructor.
        ChartWindow again;
        QCOMPARE(again.size(), QSize(701, 433));
    }
};

}  // namespace tovelmark::desktop

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(tovelmark::desktop::ChartWindowTest)
#include "chart_window_test.moc"
