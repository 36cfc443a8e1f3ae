#include "desktop/placement.h"

#include <QTest>

namespace tovelmark::desktop {

// Where new tables and charts go, on a screen of 1600 × 1000 less a panel of 40 at the top.
class PlacementTest : public QObject {
    Q_OBJECT

    const QRect screen_{0, 40, 1600, 960};
    const QSize table_{173, 547};  // a table with the frame a window manager adds

private slots:
    void tablesGoWhereTheyHideNothing_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QPoint>("expected");
        const QRect middle(QPoint(713, 246), table_);
        QTest::newRow("right of the table") << middle << QList<QRect>{} << QPoint(894, 246);
        QTest::newRow("left when the right is taken")
            << middle << QList<QRect>{QRect(QPoint(894, 246), table_)} << QPoint(532, 246);
        QTest::newRow("left at the screen's right edge")
            << QRect(QPoint(1427, 40), table_) << QList<QRect>{} << QPoint(1246, 40);
        QTest::newRow("the first free place when both sides are taken")
            << middle << QList<QRect>{QRect(QPoint(894, 246), table_), QRect(QPoint(532, 246), table_)}
            << QPoint(0, 40);
    }

    void tablesGoWhereTheyHideNothing() {
        QFETCH(QRect, anchor);
        QFETCH(QList<QRect>, others);
        QFETCH(QPoint, expected);
        std::vector<QRect> taken(others.begin(), others.end());
        taken.push_back(anchor);
        const QPoint place = PlaceTable(anchor, table_, taken, screen_);
        QCOMPARE(place, expected);
        for (const QRect& t : taken) QVERIFY(!t.intersects(QRect(place, table_)));
    }

    // A full screen: a cascade step from the table, inside the screen whatever the table's place.
    void aFullScreenCascadesInsideIt() {
        std::vector<QRect> taken;
        for (int y = screen_.top(); y < screen_.bottom(); y += 300) {
            for (int x = 0; x < screen_.right(); x += 100) taken.emplace_back(QPoint(x, y), table_);
        }
        const QRect anchors[] = {QRect(QPoint(500, 300), table_), QRect(QPoint(1500, 900), table_),
                                 QRect(QPoint(-50, -20), table_)};
        for (const QRect& anchor : anchors) {
            const QRect placed(PlaceTable(anchor, table_, taken, screen_), table_);
            QVERIFY(screen_.contains(placed));
            QVERIFY(placed.topLeft() != anchor.topLeft());
        }
        QCOMPARE(PlaceTable(QRect(QPoint(500, 300), table_), table_, taken, screen_), QPoint(532, 332));
    }

    void theChartGoesBesideItsTable_data() {
        QTest::addColumn<QRect>("table");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("right") << QRect(QPoint(100, 200), table_) << QRect(281, 200, 900, 600);
        QTest::newRow("left") << QRect(QPoint(1300, 200), table_) << QRect(392, 200, 900, 600);
        QTest::newRow("moved up to end on the screen") << QRect(QPoint(100, 700), table_) << QRect(281, 400, 900, 600);
        QTest::newRow("narrowed where neither side has room")
            << QRect(QPoint(713, 200), table_) << QRect(894, 200, 706, 600);
    }

    void theChartGoesBesideItsTable() {
        QFETCH(QRect, table);
        QFETCH(QRect, expected);
        const QRect chart = PlaceChart(table, QSize(900, 600), screen_);
        QCOMPARE(chart, expected);
        QVERIFY(!chart.intersects(table));
        QVERIFY(screen_.contains(chart));
    }

    // With room on both sides the chart takes the one where it covers no other table.
    void theChartSparesTheOtherTables() {
        const QRect table(QPoint(700, 200), table_);
        const QSize chart(600, 400);
        QCOMPARE(PlaceChart(table, chart, screen_), QRect(881, 200, 600, 400));
        const QRect other(QPoint(1300, 100), table_);
        QCOMPARE(PlaceChart(table, chart, screen_, {other}), QRect(92, 200, 600, 400));
        const QRect left_other(QPoint(100, 100), table_);  // both sides covered: the right one
        QCOMPARE(PlaceChart(table, chart, screen_, {other, left_other}), QRect(881, 200, 600, 400));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::PlacementTest)
#include "placement_test.moc"
