/*
 * Shows how far the spins of the session agree with a fair wheel, as a painted wheel, a bar chart,
 * two tables and a running verdict. SetRows, Append and TruncateTo change spins_ and evidence_
 * together and end in Changed, which renews the running verdict at once and marks the full
 * analysis as due. The delay timer then calls Start, which analyses a copy of the spins on a
 * worker thread; Finished takes the result back on the window's thread, and Present fills the
 * widgets from it. shown_ owns the analysis that both painted views point into.
 */
#include "desktop/analysis_window.h"
#include "desktop/image_export.h"
#include "desktop/tables_text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <numbers>

#include "analysis/html_report.h"
#include "core/wheel.h"
#include "output/german_number.h"
#include "output/html_report.h"
#include "output/sha256.h"
#include "platform/safe_file.h"

namespace tovelmark::desktop {

namespace {

// After the last change of the spins, so that typing or a replay does not start one analysis per coup.
constexpr int kDelayMs = 300;
// The deviation at which a pocket reaches its full colour; larger ones look the same.
constexpr double kFullShadeZ = 3.0;
constexpr double kBand = 1.96;  // two-sided 95 % of the normal law
// About 9.73 degrees for each of the 37 pockets.
constexpr double kPocketAngle = 360.0 / analysis::kPockets;
const QColor kRed{0xc0, 0x10, 0x10};
const QColor kBlack{0x20, 0x20, 0x20};
const QColor kGreen{0x00, 0x80, 0x30};
const QColor kMarked{0xf0, 0x90, 0x00};
const QColor kBelow{0x20, 0x60, 0xd0};
const QColor kAbove{0xd0, 0x20, 0x20};

// What "FG" in a test's name means.
QString DegreesOfFreedomTip() {
    return QStringLiteral(
        "FG: Freiheitsgrade des Chi-Quadrat-Tests, die Zahl der verglichenen Klassen weniger eins "
        "(37 Zahlen: 36 FG).");
}

// What the anytime verdict promises, and what the fixed-sample one does not.
QString AnytimeExplanation() {
    return QStringLiteral(
        "Dieses Urteil darf man nach jedem Coup ansehen: Ein fairer Kessel wird damit an einem Abend höchstens "
        "mit 5 % Wahrscheinlichkeit je „auffällig“ genannt, wie oft man auch hinschaut. Der Einmal-Test darunter "
        "gilt nur für einen einzigen Blick; nach jedem Coup gelesen, täuscht er viel öfter.");
}

QString Decimal(double x, int places) { return QString::fromStdString(output::GermanDecimal(x, places)); }

// Zero is not in the red set, so without its own case it would come out black.
QColor PocketColour(int number) {
    if (number == 0) return kGreen;
    return IsRed(number) ? kRed : kBlack;
}

// Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree; the wheel's
// run clockwise from twelve.
int QtAngle(double clockwise_from_top) { return static_cast<int>(std::lround((90.0 - clockwise_from_top) * 16.0)); }

// Blends each channel linearly, t = 0 giving from and t = 1 giving to. Halfway from white to
// kBelow, red is 255 + (32 - 255) * 0.5 = 143.5, rounded to 144. Callers keep t within 0 to 1, or
// a channel could leave its range.
QColor Mix(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

QString SectorText(const analysis::SectorStat& s) {
    QStringList pockets;
    for (int n : s.pockets) pockets << QString::number(n);
    return pockets.join(QLatin1Char('-'));
}

// The flags leave out ItemIsEditable, so the user can select and copy from a cell but not type
// into it. The item has no owner until setItem hands it to a table.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

WheelView::WheelView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wheel"));
    setMinimumSize(270, 420);
}

// The sign of z picks the colour and its size the strength: -1.5 is halfway from white to blue,
// and 4.2 is clamped to the same full red as 3.
QColor WheelView::Shade(double z) {
    const double t = std::clamp(std::abs(z) / kFullShadeZ, 0.0, 1.0);
    return Mix(Qt::white, z < 0 ? kBelow : kAbove, t);
}

// Only the pointers are kept, and marked points into the analysis a. The caller must keep that
// analysis alive until the next Show; a null a paints the "being calculated" state.
void WheelView::Show(const analysis::Analysis* a, const analysis::SectorStat* marked) {
    a_ = a;
    marked_ = marked;
    update();
}

// The rings come from overlapping shapes: full pies in the pocket colours, smaller pies in the
// deviation shades over them, and a plain disc over the middle. The drawing order therefore
// matters, as each shape covers the inner part of the one before.
void WheelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    constexpr int kLegendHeight = 64;
    // The wheel takes the smaller of the width and the height left above the legend, less a margin
    // of 12 on each side. At the minimum size of 270 by 420 that is min(270, 356) - 24 = 246, a
    // radius of 123.
    const double side = std::min(width(), height() - kLegendHeight) - 24.0;
    const double r = side / 2.0;
    const QPointF c(width() / 2.0, 12.0 + r);
    const auto circle = [&c](double radius) { return QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius); };
    // Stopping at 92 % of the radius leaves a free ring outside the pockets for the arc of the
    // marked sector, drawn at 97 %.
    const double outer = r * 0.92;
    const double middle = outer * 0.80;
    const double inner = outer * 0.52;

    QFont number_font = font();
    number_font.setPixelSize(std::max(8, static_cast<int>(r * 0.075)));
    number_font.setBold(true);
    for (int i = 0; i < analysis::kPockets; ++i) {
        // The loop runs over places on the wheel, while the statistics are stored by number, so
        // the number found here, not i, indexes them below.
        const int number = analysis::kWheelOrder[static_cast<std::size_t>(i)];
        const double centre = i * kPocketAngle;
        // Qt draws a positive span counter-clockwise, so each pie starts at its clockwise edge.
        // The pocket at the top has its centre at 0 and that edge at 4.86 degrees, which gives
        // 1362; with the span of 156 it ends at 1518, evenly around Qt's 1440 for twelve o'clock.
        const int start = QtAngle(centre + kPocketAngle / 2.0);
        const int span = static_cast<int>(std::lround(kPocketAngle * 16.0));
        p.setPen(QPen(Qt::white, 1.0));
        p.setBrush(PocketColour(number));
        p.drawPie(circle(outer), start, span);
        // Without spins there is no deviation to show, and the inner band stays white.
        p.setBrush(a_ && a_->spins > 0 ? Shade(a_->numbers[static_cast<std::size_t>(number)].z) : QColor(Qt::white));
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0.8));
        p.drawPie(circle(middle), start, span);

        // Turning back by 90 degrees moves the zero angle from three o'clock to twelve. As y grows
        // downwards on the screen, rising angles then run clockwise: the first pocket gets cosine
        // 0 and sine -1, straight above the centre.
        const double radians = (centre - 90.0) * std::numbers::pi / 180.0;
        const QPointF at(c.x() + (outer + middle) / 2.0 * std::cos(radians),
                         c.y() + (outer + middle) / 2.0 * std::sin(radians));
        // Upright all round the ring, as a player reads them; two digits fit a pocket either way.
        p.save();
        p.setFont(number_font);
        p.setPen(Qt::white);
        p.drawText(QRectF(at.x() - r * 0.1, at.y() - r * 0.1, r * 0.2, r * 0.2), Qt::AlignCenter,
                   QString::number(number));
        p.restore();
    }
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0.8));
    p.setBrush(palette().window());
    p.drawEllipse(circle(inner));

    p.setPen(palette().windowText().color());
    const QString centre_text = a_ ? QStringLiteral("%1 Coups").arg(QLocale(QLocale::German).toString(a_->spins))
                                   : QStringLiteral("wird berechnet …");
    p.drawText(circle(inner), Qt::AlignCenter, centre_text);

    // The arc needs an analysis with at least one spin; otherwise no sector stands out as the
    // best.
    if (marked_ && a_ && a_->spins > 0) {
        // A flat cap ends the arc exactly at the pocket borders; the other cap styles would reach
        // into the neighbours.
        p.setPen(QPen(kMarked, std::max(4.0, r * 0.035), Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // The arc begins at the near edge of the sector's first pocket and runs clockwise, hence
        // the negative span. Position 0 with width 2 covers -4.86 to 14.59 degrees.
        const double from = marked_->position * kPocketAngle - kPocketAngle / 2.0;
        p.drawArc(circle(r * 0.97), QtAngle(from),
                  -static_cast<int>(std::lround(marked_->width * kPocketAngle * 16.0)));
    }

    // The legend: the inner band's shades from z = -3 to +3, and the marked sector.
    const double top = c.y() + r + 8.0;
    const QRectF bar(8.0, top, width() - 16.0, 12.0);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    // Three stops are enough, because Shade is linear on either side of zero and the gradient
    // blends linearly between its stops. The bar therefore shows the same colours as the pockets.
    gradient.setColorAt(0.0, Shade(-kFullShadeZ));
    gradient.setColorAt(0.5, Shade(0.0));
    gradient.setColorAt(1.0, Shade(kFullShadeZ));
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0.8));
    p.setBrush(gradient);
    p.drawRect(bar);
    p.setPen(palette().windowText().color());
    const QRectF labels(bar.left(), bar.bottom() + 2.0, bar.width(), 18.0);
    const QString rarer = QStringLiteral("seltener (z ≤ −3)");
    const QString as_expected = QStringLiteral("wie erwartet");
    const QString more_often = QStringLiteral("häufiger (z ≥ +3)");
    p.drawText(labels, Qt::AlignLeft | Qt::AlignTop, rarer);
    p.drawText(labels, Qt::AlignRight | Qt::AlignTop, more_often);
    // The middle label is centred, so the longer of the two end labels decides on both sides how
    // much room is left for it.
    const QFontMetricsF metrics(p.font());
    // The middle label only where it stands clear of the two ends.
    if (metrics.horizontalAdvance(as_expected) +
            2.0 * std::max(metrics.horizontalAdvance(rarer), metrics.horizontalAdvance(more_often)) + 24.0 <=
        labels.width()) {
        p.drawText(labels, Qt::AlignHCenter | Qt::AlignTop, as_expected);
    }
    const QRectF swatch(bar.left(), labels.bottom() + 6.0, 28.0, 6.0);
    p.fillRect(swatch, kMarked);
    p.drawText(QRectF(swatch.right() + 8.0, swatch.top() - 6.0, bar.width() - 36.0, 18.0),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("bester Sektor der gewählten Breite"));
}

CountsView::CountsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("counts"));
    setMinimumSize(250, 420);
}

// The same rule as for the wheel: the pointer is kept, and the analysis must outlive it or be
// replaced by another Show.
void CountsView::Show(const analysis::Analysis* a) {
    a_ = a;
    update();
}

// Paints from back to front: the fair band, the bars over it, the line of the expected count over
// the bars, then the axes and the legend.
void CountsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    // The margins hold the text: 48 on the left for the axis figures, 36 above for the two legend
    // lines, and 40 below for the numbers and the axis title.
    const QRectF plot(48.0, 36.0, width() - 60.0, height() - 76.0);
    p.setPen(palette().windowText().color());
    // Leaves before the scale is worked out, since that divides by the height of the axis and
    // takes its logarithm and so needs a count above zero.
    if (!a_ || a_->spins == 0) {
        p.drawText(plot, Qt::AlignCenter, a_ ? QStringLiteral("Noch keine Coups") : QStringLiteral("wird berechnet …"));
        return;
    }
    // With 10 expected and a spread of 3.1 the band runs from 3.9 to 16.1. For few spins the lower
    // end would be negative, which no count can be, so it stops at 0.
    const double band_low = std::max(0.0, a_->expected - kBand * a_->count_spread);
    const double band_high = a_->expected + kBand * a_->count_spread;
    // The axis reaches at least to the upper end of the band and higher if a bar does, so neither
    // is cut off.
    double top = band_high;
    for (std::int64_t c : a_->counts) top = std::max(top, static_cast<double>(c));
    // The axis starts at zero, so that the bars' lengths compare as the counts do: an axis cut
    // above zero would make a few per cent look several-fold. The deviations themselves are the
    // wheel's shades and the "Zahlen" tab.
    const double bottom = 0.0;
    // Eight per cent of headroom keeps the tallest bar clear of the upper edge.
    top += (top - bottom) * 0.08;
    // Screen coordinates grow downwards, so a larger value has to give a smaller y; zero lands on
    // the lower edge of the plot.
    const auto y = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };
    const double slot = plot.width() / analysis::kPockets;

    p.fillRect(QRectF(plot.left(), y(band_high), plot.width(), y(std::max(band_low, bottom)) - y(band_high)),
               QColor(0xdd, 0xe8, 0xd8));
    for (int number = 0; number < analysis::kPockets; ++number) {
        const double count = static_cast<double>(a_->counts[static_cast<std::size_t>(number)]);
        // The bar takes 70 % of its slot and leaves 15 % free on each side.
        const QRectF bar(plot.left() + number * slot + slot * 0.15, y(std::max(count, bottom)), slot * 0.7,
                         plot.bottom() - y(std::max(count, bottom)));
        p.fillRect(bar, PocketColour(number));
    }
    // Drawn after the bars, so that the line stays visible across the tall ones.
    p.setPen(QPen(QColor(0x10, 0x40, 0xa0), 1.5, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y(a_->expected)), QPointF(plot.right(), y(a_->expected)));

    p.setPen(palette().windowText().color());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    QFont small = font();
    small.setPixelSize(std::max(8, static_cast<int>(slot * 0.45)));
    p.setFont(small);
    // Every number where two digits fit under their bar, else every second or fifth one.
    const double digits = QFontMetricsF(small).horizontalAdvance(QStringLiteral("36")) + 3.0;
    // If two digits with their gap take 12 pixels, a slot of 13 labels every number, one of 7
    // every second and one of 5 every fifth.
    const int every = slot >= digits ? 1 : (2.0 * slot >= digits ? 2 : 5);
    for (int number = 0; number < analysis::kPockets; number += every) {
        // The text box is as wide as the labelled step and shifted left by half the extra slots,
        // so the figure stands under its own bar. In steps of five, number 10 gets slots 8 to 13,
        // whose middle 10.5 is also the middle of its bar.
        p.drawText(QRectF(plot.left() + (number - (every - 1) / 2.0) * slot, plot.bottom() + 2.0, slot * every, 14.0),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(number));
    }
    p.setFont(font());
    // Steps of 1, 2 or 5 times a power of ten, four or five to the top.
    const double raw = (top - bottom) / 4.0;
    // The largest power of ten not above raw, so that raw / power lies from 1 up to 10. For an
    // axis up to 70, raw is 17.5, power is 10 and the ratio 1.75.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // A ratio below 2 gives 2 * power, one below 5 gives 5 * power, the rest 10 * power. The ratio
    // 1.75 thus gives steps of 20, with marks at 0, 20, 40 and 60. A step of at least 1 keeps the
    // marks on whole counts and lets the loop below advance.
    const double step =
        std::max(1.0, std::round(raw / power < 2.0 ? 2.0 * power : (raw / power < 5.0 ? 5.0 * power : 10.0 * power)));
    for (double v = std::ceil(bottom / step) * step; v <= top; v += step) {
        p.drawLine(QPointF(plot.left() - 4.0, y(v)), QPointF(plot.left(), y(v)));
        p.drawText(QRectF(0.0, y(v) - 8.0, plot.left() - 6.0, 16.0), Qt::AlignRight | Qt::AlignVCenter,
                   QLocale(QLocale::German).toString(static_cast<qlonglong>(v)));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 18.0, plot.width(), 18.0), Qt::AlignHCenter, QStringLiteral("Zahl"));
    // The legend spans the whole width above the plot; each line takes the longest of its
    // wordings that fits, and at the narrowest widths the shortest one elided, never cut off.
    const QRectF legend(4.0, 4.0, width() - 8.0, 28.0);
    p.setPen(QPen(QColor(0x10, 0x40, 0xa0), 1.5, Qt::DashLine));
    p.drawLine(QPointF(legend.left(), legend.top() + 8.0), QPointF(legend.left() + 24.0, legend.top() + 8.0));
    p.fillRect(QRectF(legend.left(), legend.top() + 18.0, 24.0, 8.0), QColor(0xdd, 0xe8, 0xd8));
    p.setPen(palette().windowText().color());
    const QFontMetricsF metrics(p.font());
    const double room = legend.width() - 30.0;
    // Tries the wordings in the order given, so they must run from the longest to the shortest.
    // The list must not be empty, as its last entry is read when none fits.
    const auto fitting = [&](std::initializer_list<QString> wordings) {
        for (const QString& text : wordings) {
            if (metrics.horizontalAdvance(text) <= room) return text;
        }
        return metrics.elidedText(*std::prev(wordings.end()), Qt::ElideRight, room);
    };
    const QString expected = Decimal(a_->expected, 1);
    p.drawText(
        QRectF(legend.left() + 30.0, legend.top(), room, 16.0), Qt::AlignLeft | Qt::AlignVCenter,
        fitting({QStringLiteral("erwartet: %1 je Zahl (Coups / 37)").arg(expected),
                 QStringLiteral("erwartet: %1 je Zahl").arg(expected), QStringLiteral("erwartet: %1").arg(expected)}));
    p.drawText(QRectF(legend.left() + 30.0, legend.top() + 14.0, room, 16.0), Qt::AlignLeft | Qt::AlignVCenter,
               fitting({QStringLiteral("Bereich, in dem ein fairer Kessel 95 % der Zahlen hält"),
                        QStringLiteral("95-%-Bereich eines fairen Kessels"), QStringLiteral("95-%-Bereich fair")}));
}

// A given ask_path replaces the file dialogs of both save buttons. Qt::Window makes this a window
// of its own even with a parent, which still owns it. Widgets made without a parent get theirs
// when a layout or the tabs take them in.
AnalysisWindow::AnalysisWindow(SavePathPresenter ask_path, QWidget* parent)
    : QWidget(parent, Qt::Window), ask_path_(std::move(ask_path)) {
    setWindowTitle(QStringLiteral("Kesselanalyse"));
    setObjectName(QStringLiteral("analysisWindow"));

    // Starting a running single-shot timer begins its wait anew, so a burst of changes ends in one
    // call of Start after the last of them.
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    delay_->setInterval(kDelayMs);
    connect(delay_, &QTimer::timeout, this, [this] { Start(); });

    wheel_ = new WheelView;
    counts_ = new CountsView;
    width_ = new QComboBox;
    width_->setObjectName(QStringLiteral("sectorWidth"));
    // Entry w stands at index w - 1 and carries w as its data; Present relies on this when it
    // selects a width by index.
    for (int w = 1; w <= analysis::kMaxSectorWidth; ++w) {
        width_->addItem(w == 1 ? QStringLiteral("1 Zahl") : QStringLiteral("%1 Zahlen").arg(w), w);
    }
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex. Present
    // can therefore move the selection without setting width_chosen_.
    connect(width_, &QComboBox::activated, this, [this](int index) {
        width_chosen_ = true;
        MarkWidth(width_->itemData(index).toInt());
    });
    sector_ = new QLabel;
    sector_->setObjectName(QStringLiteral("sector"));
    sector_->setWordWrap(true);

    // The views and the sector line share one widget, because SaveImage exports exactly this
    // widget, without tabs and buttons.
    picture_ = new QWidget;
    picture_->setObjectName(QStringLiteral("picture"));
    auto* views = new QHBoxLayout;
    views->addWidget(wheel_, 1);
    views->addWidget(counts_, 1);
    auto* choose = new QHBoxLayout;
    auto* width_label = new QLabel(QStringLiteral("Bester Sektor &mit"));
    width_label->setBuddy(width_);
    choose->addWidget(width_label);
    choose->addWidget(width_);
    choose->addWidget(sector_, 1);
    auto* picture_layout = new QVBoxLayout(picture_);
    picture_layout->addLayout(views, 1);
    picture_layout->addLayout(choose);

    tests_ = new QTableWidget(0, 3);
    tests_->setObjectName(QStringLiteral("tests"));
    tests_->setAccessibleName(QStringLiteral("Tests auf einen fairen Kessel"));
    tests_->setHorizontalHeaderLabels({QStringLiteral("Test"), QStringLiteral("p-Wert"), QStringLiteral("Ergebnis")});
    tests_->verticalHeader()->hide();
    tests_->horizontalHeaderItem(0)->setToolTip(DegreesOfFreedomTip());
    // The test and its finding share the width and wrap, so that a narrow window cuts neither.
    tests_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tests_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tests_->horizontalHeader()->setStretchLastSection(true);
    tests_->setWordWrap(true);
    tests_->setTextElideMode(Qt::ElideNone);
    // A finding wraps within its column, however narrow the window: the rows grow with it, once
    // the header has laid the columns out.
    connect(tests_->horizontalHeader(), &QHeaderView::sectionResized, tests_,
            [this] { QTimer::singleShot(0, tests_, [this] { tests_->resizeRowsToContents(); }); });
    spielbar_ = new QLabel;
    spielbar_->setObjectName(QStringLiteral("spielbar"));
    spielbar_->setWordWrap(true);
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("fewSpins"));
    note_->setWordWrap(true);
    auto* tests_page = new QWidget;
    auto* tests_layout = new QVBoxLayout(tests_page);
    tests_layout->addWidget(tests_, 1);
    tests_layout->addWidget(spielbar_);
    tests_layout->addWidget(note_);

    // One fixed row per number; Present only replaces the items.
    numbers_ = new QTableWidget(analysis::kPockets, 5);
    numbers_->setObjectName(QStringLiteral("numbers"));
    numbers_->setAccessibleName(QStringLiteral("Die Zahlen: Anzahl, erwartet, Abweichung"));
    numbers_->setHorizontalHeaderLabels({QStringLiteral("Zahl"), QStringLiteral("Anzahl"), QStringLiteral("erwartet"),
                                         QStringLiteral("z"), QStringLiteral("p (Holm, 37 Zahlen)")});
    numbers_->verticalHeader()->hide();
    // Each column as wide as its contents, the headings over the right-aligned figures.
    numbers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    numbers_->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    numbers_->horizontalHeaderItem(4)->setToolTip(
        QStringLiteral("Wie oft ein fairer Kessel eine so große Abweichung dieser Zahl zeigt, nach Holm dafür "
                       "korrigiert, dass 37 Zahlen zugleich geprüft werden."));

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setAccessibleName(QStringLiteral("Kesselanalyse: Kessel, Tests oder Zahlen"));
    tabs_->addTab(picture_, QStringLiteral("&Kessel"));
    tabs_->addTab(tests_page, QStringLiteral("&Tests"));
    tabs_->addTab(numbers_, QStringLiteral("&Zahlen"));

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    auto* save = new QPushButton(QStringLiteral("Bild &speichern …"));
    save->setObjectName(QStringLiteral("saveImage"));
    connect(save, &QPushButton::clicked, this, [this] { SaveImageAsked(); });
    auto* report = new QPushButton(QStringLiteral("Be&richt speichern …"));
    report->setObjectName(QStringLiteral("saveReport"));
    connect(report, &QPushButton::clicked, this, [this] { SaveReportAsked(); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(status_, 1);
    bar->addWidget(save);
    bar->addWidget(report);

    anytime_ = new QLabel;
    anytime_->setObjectName(QStringLiteral("anytime"));
    anytime_->setWordWrap(true);
    anytime_->setToolTip(QStringLiteral(
        "Der Beweiswert E ist, was aus 1 Stück würde, das Coup für Coup zu fairen Quoten gegen einen fairen "
        "Kessel gewettet wird (auf einzelne Zahlen, Sektoren, Gruppen, Wiederholungen und Restanten): Bei "
        "einem fairen Kessel bleibt es im Mittel 1 Stück, bei einem ungleichen wächst es."));
    anytime_note_ = new QLabel(AnytimeExplanation());
    anytime_note_->setObjectName(QStringLiteral("anytimeNote"));
    anytime_note_->setWordWrap(true);
    overall_ = new QLabel;
    overall_->setObjectName(QStringLiteral("overall"));
    overall_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(anytime_);
    layout->addWidget(anytime_note_);
    layout->addWidget(overall_);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bar);
    resize(960, 620);
    // Fills the labels before any spin has arrived; without an analysis, Present shows that one is
    // being calculated.
    PresentAnytime();
    Present();
}

// The worker uses this to report back, so it must end before the window does, and destroying a
// joinable std::thread would end the program. A report still queued is dropped by Qt together with
// its receiver.
AnalysisWindow::~AnalysisWindow() {
    delay_->stop();
    if (worker_.joinable()) worker_.join();
}

// Replaces the whole sequence, so the evidence is built anew from the complete list.
void AnalysisWindow::SetRows(const std::vector<session::CoupRow>& rows) {
    spins_.clear();
    spins_.reserve(rows.size());
    for (const session::CoupRow& row : rows) spins_.push_back(row.number);
    evidence_.Assign(spins_);
    Changed();
}

// One more coup extends the evidence by a single step, without going through the earlier spins
// again.
void AnalysisWindow::Append(const session::CoupRow& row) {
    spins_.push_back(row.number);
    evidence_.Add(row.number);
    Changed();
}

// Nothing happens when there are no coups to remove, which spares a needless analysis. Otherwise
// the evidence is built anew from the spins that remain.
void AnalysisWindow::TruncateTo(std::size_t coups) {
    if (coups >= spins_.size()) return;
    spins_.resize(coups);
    evidence_.Assign(spins_);
    Changed();
}

// A hidden window only notes that an analysis is due; showEvent starts the wait once it becomes
// visible.
void AnalysisWindow::Changed() {
    PresentAnytime();
    dirty_ = true;
    if (isVisible()) delay_->start();
}

// While a worker is running no timer is needed here, as Finished starts it again if more changes
// have come in.
void AnalysisWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (dirty_ && !running_) delay_->start();
}

// Only one worker runs at a time; a timer that fires during a run is ignored, and Finished makes
// up for it.
void AnalysisWindow::Start() {
    if (running_ || !dirty_) return;
    // Cleared before the spins are copied, so that a change during the run sets it again and leads
    // to another analysis.
    dirty_ = false;
    running_ = true;
    status_->setText(
        QStringLiteral("%1 Coups werden analysiert …").arg(QLocale(QLocale::German).toString(spins_.size())));
    // The worker gets its own copy of the spins, as the window may change spins_ meanwhile.
    // Assigning to worker_ requires that it holds no joinable thread, which Finished has seen to.
    worker_ = std::thread([this, spins = spins_] {
        std::shared_ptr<const analysis::Analysis> result;
        try {
            result = std::make_shared<const analysis::Analysis>(analysis::Analyse(spins));
        } catch (const std::exception&) {
            // The spins come from the table, 0 … 36 always; a failure leaves the last analysis shown.
        }
        // The queued call runs Finished on the window's thread, so the members and widgets are
        // touched there alone. It carries the number of spins analysed, because spins_ may have
        // grown since.
        QMetaObject::invokeMethod(
            this, [this, result, n = spins.size()] { Finished(result, n); }, Qt::QueuedConnection);
    });
}

// The report is the worker's last action, so the join hardly waits. Settle may have joined
// already, hence the check.
void AnalysisWindow::Finished(std::shared_ptr<const analysis::Analysis> result, std::size_t spins) {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    // A null result means that the analysis threw; the former one and its spin count then stay
    // together.
    if (result) {
        shown_ = std::move(result);
        shown_spins_ = spins;
    }
    Present();
    // Picks up the coups that arrived during the run. A hidden window leaves them to showEvent.
    if (dirty_ && isVisible()) delay_->start();
}

// Brings the display up to date before it returns, without waiting for the timer or the event
// loop. A running worker is finished first, then any newer spins are analysed on the calling
// thread.
void AnalysisWindow::Settle() {
    delay_->stop();
    if (running_) {
        worker_.join();
        // Delivers the queued Finished at once; without it running_ would stay set and the
        // worker's result would still be waiting. Finished may start the timer again, but Start
        // then finds nothing due.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (dirty_) {
        dirty_ = false;
        shown_ = std::make_shared<const analysis::Analysis>(analysis::Analyse(spins_));
        shown_spins_ = spins_.size();
        Present();
    }
}

// Writes shown_ into all widgets except the anytime verdict, which has its own path. The views
// must get the new pointers here, because Finished and Settle have just replaced the analysis they
// were painting.
void AnalysisWindow::Present() {
    const analysis::Analysis* a = shown_.get();
    const QLocale german(QLocale::German);
    if (!a) {
        overall_->clear();
        status_->setText(QStringLiteral("Die Analyse wird berechnet …"));
        wheel_->Show(nullptr, nullptr);
        counts_->Show(nullptr);
        return;
    }
    QString status = QStringLiteral("Analyse von %1 Coups").arg(german.toString(a->spins));
    // The figures on display then belong to an older state of the spins than the table's.
    if (running_ || dirty_) status += QStringLiteral(" (neue Coups werden gleich einbezogen)");
    status_->setText(status);
    // Passing both values to one arg call fills them in together, so a percent sign within the
    // verdict is not taken for a placeholder.
    overall_->setText(QStringLiteral("Einmal-Test, gilt nur für einen einzigen Blick auf %1 Coups: %2")
                          .arg(german.toString(a->spins), Text(a->overall).toHtmlEscaped()));

    // The width whose best sector carries the most evidence, unless the user chose one.
    int width = width_->currentData().toInt();
    if (!width_chosen_ && !a->best_sectors.empty()) {
        // The smallest corrected p-value is the strongest evidence; on a tie min_element keeps the
        // first, which is the narrower sector.
        const auto best = std::min_element(a->best_sectors.begin(), a->best_sectors.end(),
                                           [](const auto& x, const auto& y) { return x.p_corrected < y.p_corrected; });
        width = best->width;
        width_->setCurrentIndex(width - 1);
    }
    counts_->Show(a);
    MarkWidth(width);

    // Adjusts the table to the number of verdicts. setItem below deletes the item it replaces, so
    // repeated calls do not pile up cells.
    tests_->setRowCount(static_cast<int>(a->verdicts.size()));
    for (std::size_t i = 0; i < a->verdicts.size(); ++i) {
        const analysis::Verdict& v = a->verdicts[i];
        const int row = static_cast<int>(i);
        QTableWidgetItem* test = Cell(Text(v.test), Qt::AlignLeft | Qt::AlignVCenter);
        // Only tests whose name gives degrees of freedom get the explanation of that abbreviation.
        if (test->text().contains(QStringLiteral(" FG)"))) test->setToolTip(DegreesOfFreedomTip());
        tests_->setItem(row, 0, test);
        tests_->setItem(row, 1, Cell(Text(v.p_text)));
        QTableWidgetItem* verdict = Cell(Text(v.text), Qt::AlignLeft | Qt::AlignVCenter);
        if (v.evidence) {
            QFont bold = verdict->font();
            bold.setBold(true);
            verdict->setFont(bold);
            verdict->setBackground(QColor(0xff, 0xe8, 0xc0));
        }
        tests_->setItem(row, 2, verdict);
    }
    tests_->resizeRowsToContents();
    // The label shows rich text because of the bold tags, so the sentence is escaped; a "<" in it
    // would otherwise be read as the start of a tag.
    spielbar_->setText(QStringLiteral("<b>%1</b>").arg(Text(a->spielbar.sentence).toHtmlEscaped()));
    note_->setText(Text(a->few_spins_note));

    for (int number = 0; number < analysis::kPockets; ++number) {
        const analysis::NumberStat& s = a->numbers[static_cast<std::size_t>(number)];
        numbers_->setItem(number, 0, Cell(QString::number(s.number)));
        numbers_->setItem(number, 1, Cell(german.toString(static_cast<qlonglong>(s.count))));
        numbers_->setItem(number, 2, Cell(Decimal(s.expected, 1)));
        numbers_->setItem(number, 3, Cell(Decimal(s.z, 2)));
        numbers_->setItem(number, 4, Cell(Text(analysis::FormatP(s.p_holm))));
    }
}

// Depends on evidence_ alone, not on shown_, so this verdict already covers the newest coup while
// the full analysis is still waiting or running.
void AnalysisWindow::PresentAnytime() {
    anytime_->setText(QStringLiteral("<b>%1</b>").arg(Text(evidence_.Verdict().text).toHtmlEscaped()));
}

int AnalysisWindow::marked_width() const { return width_->currentData().toInt(); }

// Shows the best sector of one width on the wheel and in words. Without an analysis, or for a
// width that has no sector, the wheel is still given the current analysis but no mark, and the
// text is emptied.
void AnalysisWindow::MarkWidth(int width) {
    const analysis::Analysis* a = shown_.get();
    if (!a || width < 1 || static_cast<std::size_t>(width) > a->best_sectors.size()) {
        wheel_->Show(a, nullptr);
        sector_->clear();
        return;
    }
    // The sectors are stored by width from 1 upwards, so width 5 is at index 4. The reference
    // points into shown_, and the wheel keeps its address until the next call here.
    const analysis::SectorStat& s = a->best_sectors[static_cast<std::size_t>(width - 1)];
    wheel_->Show(a, a->spins > 0 ? &s : nullptr);
    sector_->setText(a->spins == 0
                         ? QString()
                         : QStringLiteral("%1: %2-mal statt %3-mal erwartet; %4 als beste von 37 Lagen "
                                          "dieser Breite, %5 als bester Sektor aller 18 Breiten")
                               .arg(SectorText(s), QLocale(QLocale::German).toString(static_cast<qlonglong>(s.count)),
                                    Decimal(s.expected, 1), Text(analysis::FormatP(s.p_corrected)),
                                    Text(analysis::FormatP(a->best_sector_p))));
}

std::optional<QString> AnalysisWindow::SaveImage(const QString& chosen) {
    return SaveWidgetImage(*picture_, chosen, QStringLiteral("Kesselanalyse"));
}

// Returns the message to show when the report could not be written, and nothing on success. It
// saves the analysis on display and does not start a new one.
std::optional<QString> AnalysisWindow::SaveReport(const QString& path) {
    if (!shown_) return QStringLiteral("Noch keine Auswertung zum Speichern.");
    std::string spins;
    // Coups appended since the analysis stay out of the checksum: with 100 analysed and 103 on the
    // table, the first 100 go in, one number per line. The second bound keeps the loop inside
    // spins_ when coups have been removed.
    for (std::size_t i = 0; i < shown_spins_ && i < spins_.size(); ++i) spins += std::to_string(spins_[i]) + "\n";
    const analysis::ReportContext context{"tovelmark " TOVELMARK_VERSION " (Fenster „Kesselanalyse“)",
                                          output::html::Now(), ""};
    const std::string html =
        analysis::HtmlReport({{"Coups dieser Sitzung", output::Sha256Hex(spins), *shown_}}, context);
    if (const auto failure = WriteWholeFile(QFile::encodeName(path).toStdString(), html, Existing::Replace)) {
        return QString::fromStdString(failure->message);
    }
    return std::nullopt;
}

// An empty path means that the user cancelled, and nothing is written.
void AnalysisWindow::SaveReportAsked() {
    const QString path = ask_path_ ? ask_path_(this)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("Bericht speichern"),
                                                                  QStringLiteral("kesselanalyse.html"),
                                                                  QStringLiteral("HTML-Bericht (*.html)"));
    if (path.isEmpty()) return;
    if (const auto error = SaveReport(path)) QMessageBox::warning(this, QStringLiteral("Bericht speichern"), *error);
}

void AnalysisWindow::SaveImageAsked() {
    const QString path = ask_path_ ? ask_path_(this)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("Bild speichern"),
                                                                  QStringLiteral("kesselanalyse.png"),
                                                                  QStringLiteral("PNG-Bild (*.png);;SVG-Bild (*.svg)"));
    if (path.isEmpty()) return;
    // If a question about replacing comes back and the user declines, the save ends before
    // anything is written.
    if (const auto question = ImageReplaceQuestion(path); question && !AskReplaceImage(this, *question)) return;
    if (const auto error = SaveImage(path)) QMessageBox::warning(this, QStringLiteral("Bild speichern"), *error);
}

}  // namespace tovelmark::desktop
