#include "desktop/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "desktop/on_screen.h"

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
        // Both sides covered at full size and no room elsewhere: narrowed to the room right of the
        // table, up to the other table, over neither.
        const QRect left_other(QPoint(100, 100), table_);
        QCOMPARE(PlaceChart(table, chart, screen_, {other, left_other}), QRect(881, 200, 411, 400));
    }

    // Windows beside a table with other windows on the screen: the table's own sides first, then
    // wherever nearest; narrowed before covering anything; then over a window of its own table
    // (before one of another table), never over a table.
    void besideWindowsCoverNothingWhileThereIsRoom_data() {
        QTest::addColumn<QRect>("table");
        QTest::addColumn<QList<QRect>>("tables");
        QTest::addColumn<QList<QRect>>("own");
        QTest::addColumn<QList<QRect>>("foreign");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("expected");
        const QRect middle(QPoint(713, 246), table_);
        QTest::newRow("left of the table when its chart is right")
            << middle << QList<QRect>{} << QList<QRect>{QRect(894, 246, 700, 560)} << QList<QRect>{} << QSize(600, 500)
            << QRect(105, 246, 600, 500);
        QTest::newRow("below the chart when both sides are taken")
            << QRect(QPoint(400, 300), table_) << QList<QRect>{}
            << QList<QRect>{QRect(581, 300, 600, 400), QRect(0, 300, 392, 400)} << QList<QRect>{} << QSize(500, 250)
            << QRect(581, 708, 500, 250);
        QTest::newRow("narrowed beside the table rather than over the chart")
            << middle << QList<QRect>{} << QList<QRect>{QRect(894, 246, 706, 600)} << QList<QRect>{} << QSize(960, 620)
            << QRect(0, 246, 705, 620);
        QTest::newRow("over its own window, not over the other table")
            << QRect(QPoint(700, 100), table_) << QList<QRect>{QRect(QPoint(1100, 100), table_)}
            << QList<QRect>{QRect(0, 40, 692, 960)} << QList<QRect>{} << QSize(800, 600) << QRect(0, 100, 692, 600);
        QTest::newRow("over its own window before one of another table")
            << QRect(QPoint(700, 100), table_) << QList<QRect>{} << QList<QRect>{QRect(0, 40, 692, 960)}
            << QList<QRect>{QRect(881, 40, 719, 960)} << QSize(800, 600) << QRect(0, 100, 692, 600);
    }

    void besideWindowsCoverNothingWhileThereIsRoom() {
        QFETCH(QRect, table);
        QFETCH(QList<QRect>, tables);
        QFETCH(QList<QRect>, own);
        QFETCH(QList<QRect>, foreign);
        QFETCH(QSize, wanted);
        QFETCH(QRect, expected);
        std::vector<Occupied> occupied;
        for (const QRect& r : tables) occupied.push_back({r, true, false});
        for (const QRect& r : own) occupied.push_back({r, false, true});
        for (const QRect& r : foreign) occupied.push_back({r, false, false});
        const QRect placed = PlaceBeside(table, wanted, occupied, screen_);
        QCOMPARE(placed, expected);
        QVERIFY(screen_.contains(placed));
        QVERIFY(!placed.intersects(table));
        for (const QRect& r : tables) QVERIFY(!placed.intersects(r));
    }

    // Every kind of window of two tables on a screen of 1366 × 768: each one placed as the
    // program places it, one after the other, as a player opens them.
    void everyWindowOnASmallScreen() {
        const QRect screen(0, 0, 1366, 768);
        const QSize table(173, 547);
        std::vector<QRect> tables = {QRect(QPoint(597, 103), table)};
        tables.emplace_back(PlaceTable(tables[0], table, tables, screen), table);
        QVERIFY(!tables[1].intersects(tables[0]));
        // The chart, the Kesselanalyse and a third kind (the size of the risk window) of each table.
        const QSize kinds[] = {QSize(902, 583), QSize(962, 643), QSize(722, 583)};
        std::vector<std::pair<QRect, std::size_t>> beside;  // and the table it belongs to
        for (std::size_t t = 0; t < tables.size(); ++t) {
            for (const QSize& wanted : kinds) {
                std::vector<Occupied> occupied;
                for (std::size_t o = 0; o < tables.size(); ++o) {
                    if (o != t) occupied.push_back({tables[o], true, false});
                }
                for (const auto& [r, owner] : beside) occupied.push_back({r, false, owner == t});
                const QRect placed = PlaceBeside(tables[t], wanted, occupied, screen);
                QVERIFY(screen.contains(placed));
                for (const QRect& r : tables) QVERIFY2(!placed.intersects(r), "a window beside a table covers a table");
                for (const auto& [r, owner] : beside) QVERIFY2(r.topLeft() != placed.topLeft(), "stacked exactly");
                beside.emplace_back(placed, t);
            }
        }
        // While there was room nothing covered anything: the first table's chart and analysis lie
        // apart. A third table, with no room left, lands on no other table's place.
        QVERIFY(!beside[0].first.intersects(beside[1].first));
        tables.emplace_back(PlaceTable(tables[1], table, tables, screen), table);
        QVERIFY(tables[2].topLeft() != tables[0].topLeft() && tables[2].topLeft() != tables[1].topLeft());
    }

    // No room beside a table in the middle of 1366 × 768 for a window that cannot be narrower than
    // 662: the side where it covers least, the table's edge rather than the table's edge and its chart.
    void withoutRoomTheSideThatCoversLeast() {
        const QRect screen(0, 0, 1366, 768);
        const QRect table(596, 103, 173, 542);
        const QRect chart(777, 103, 589, 581);
        QCOMPARE(PlaceBeside(table, QSize(962, 641), {{chart, false, true}}, screen, 662), QRect(0, 103, 662, 641));
    }

    // Every window of a table on the screens players have, at the scale factors they choose: the
    // available room in device-independent pixels is the screen's pixels over the scale. The table
    // and every window beside it lie whole on the screen with their frames (a title bar of 28 and
    // borders of 4, a handle of 6 more below the windows that can be resized); the table shows its
    // entry field; a window too large for the screen is shrunk to it.
    void everyWindowOnEveryScreenAndScale_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        for (const QSize pixels : {QSize(1366, 768), QSize(1920, 1080), QSize(2732, 1536)}) {
            for (const double scale : {1.0, 1.5, 2.0}) {
                QTest::addRow("%dx%d at %.1f", pixels.width(), pixels.height(), scale) << pixels << scale;
            }
        }
    }

    void everyWindowOnEveryScreenAndScale() {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        const QRect screen(0, 0, static_cast<int>(pixels.width() / scale), static_cast<int>(pixels.height() / scale));
        const QMargins frame(4, 28, 4, 4);
        const QSize client(171, 521);     // the table's client area
        const int entry_bottom = 8 + 21;  // of the entry field in it
        const QSize table = client.grownBy(frame);
        // The first table in the middle of the screen (at its left edge where the screen is too
        // narrow for a window beside it), shrunk to the screen's height where it must.
        const QRect first = PlaceFirstTable(table, screen);
        QVERIFY(screen.contains(first));
        QVERIFY(first.left() == screen.left() || first.left() - screen.left() >= 368);
        QVERIFY(first.top() + frame.top() + entry_bottom <= screen.bottom());
        QCOMPARE(first.height(), std::min(table.height(), screen.height()));
        // A second table beside it, and each table's chart, Kesselanalyse and Risiko as they open.
        std::vector<QRect> tables = {first};
        tables.emplace_back(PlaceTable(first, first.size(), tables, screen), first.size());
        QVERIFY(screen.contains(tables[1]));
        const QSize handle(0, 6);
        const QSize kinds[] = {QSize(900, 560) + handle, QSize(960, 620) + handle, QSize(560, 660) + handle};
        std::vector<Occupied> occupied = {{tables[1], true, false}};
        for (const QSize& wanted : kinds) {
            const QRect placed = PlaceBeside(first, wanted.grownBy(frame), occupied, screen);
            const QRect whole = FitOnScreen(placed, QSize(360, 200).grownBy(frame), screen);
            QVERIFY2(screen.contains(whole), "a window beside the table leaves the screen");
            QVERIFY(whole.height() <= screen.height());
            if (&wanted == &kinds[0]) QVERIFY2(!whole.intersects(first), "the first window beside covers the table");
            occupied.push_back({whole, false, true});
        }
    }

    // A window wants a place partly off the screen: moved as little as it must, shrunk to the
    // screen where larger, never below its least size, and then with its title bar on the screen.
    void windowsAreFittedOntoTheScreen_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(100, 100, 300, 200) << QSize(100, 100) << QRect(100, 100, 300, 200);
        QTest::newRow("below the screen moves up")
            << QRect(100, 700, 300, 200) << QSize(100, 100) << QRect(100, 184, 300, 200);
        QTest::newRow("above the screen moves down")
            << QRect(100, -158, 179, 553) << QSize(179, 0) << QRect(100, 0, 179, 384);
        QTest::newRow("too tall shrinks to the screen")
            << QRect(600, 0, 561, 672) << QSize(300, 300) << QRect(122, 0, 561, 384);
        QTest::newRow("too big even at its least size keeps its title bar on it")
            << QRect(-50, -50, 900, 600) << QSize(800, 500) << QRect(0, 0, 800, 500);
    }

    void windowsAreFittedOntoTheScreen() {
        QFETCH(QRect, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, expected);
        QCOMPARE(FitOnScreen(wanted, least, QRect(0, 0, 683, 384)), expected);
    }

    // On a screen too small for it a window is shrunk, never below its least size; a window whose
    // least size is too big scrolls inside one that fits the screen, and a fixed-size one (the
    // table) stays fixed at the size that fits.
    void aWindowTooBigForTheScreenScrollsInside() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget fits;
        auto* small = new QWidget;
        small->setMinimumSize(100, 100);
        (new QVBoxLayout(&fits))->addWidget(small);
        fits.resize(200, 200);
        QVERIFY(!FitToScreen(&fits, {}));
        QCOMPARE(fits.size(), QSize(200, 200));

        for (const bool fixed : {false, true}) {
            QWidget window;
            auto* big = new QWidget;
            big->setObjectName(QStringLiteral("big"));
            big->setMinimumSize(room.width() / 2, room.height() * 2);
            (new QVBoxLayout(&window))->addWidget(big);
            if (fixed) window.setFixedSize(room.width() / 2, room.height() * 2);
            QVERIFY(FitToScreen(&window, QMargins(4, 28, 4, 4)));
            QVERIFY(window.findChild<QScrollArea*>());
            QCOMPARE(window.findChild<QWidget*>(QStringLiteral("big")), big);
            QCOMPARE(window.height(), room.height() - 32);
            QVERIFY(window.width() > room.width() / 2);  // and a scroll bar beside the content
            QCOMPARE(window.minimumSize() == window.maximumSize(), fixed);
        }
    }

    // A new table takes the room left between windows, and a full screen never puts it exactly
    // on another table.
    void newTablesUseStripsAndNeverStack() {
        const QRect screen(0, 0, 1366, 768);
        const QSize table(173, 547);
        // Three tables in a row and a chart over the rest but a strip of 180 px at the right.
        const std::vector<QRect> tables = {QRect(QPoint(0, 0), table), QRect(QPoint(181, 0), table),
                                           QRect(QPoint(362, 0), table)};
        const QRect chart(543, 0, 643, 768);
        QCOMPARE(PlaceTable(tables[2], table, tables, screen, {chart}), QPoint(1193, 0));
        // The cascade from a table whose step lands on another: one step further.
        const std::vector<QRect> full = {QRect(QPoint(0, 0), QSize(1366, 768)), QRect(QPoint(800, 100), table),
                                         QRect(QPoint(832, 132), table)};
        const QPoint place = PlaceTable(full[1], table, full, screen);
        QVERIFY(place != full[2].topLeft());
        QCOMPARE(place, QPoint(864, 164));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::PlacementTest)
#include "placement_test.moc"
