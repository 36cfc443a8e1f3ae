/*
 * Paints the two pictures of the result page with QPainter and formats the numbers in the windows'
 * style. Each view keeps its own copy of the data it was last given; setting new data only
 * schedules a repaint, and bins, scales and curves are worked out afresh from that copy at every
 * paint, so a resize needs no extra step. Empty data is a normal state: the histogram then shows
 * just its title, the traces view a note in place of the curves. The histogram works in nets,
 * while the traces hold nets and add the starting balance only where a number is written out.
 */
#include "desktop/backtest_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "output/german_number.h"

namespace tovelmark::desktop {

namespace {

const QColor kReal{0x50, 0x70, 0xa8};
const QColor kFair{0xc0, 0x60, 0x10};
const QColor kWorst{0xc0, 0x10, 0x10};
const QColor kBest{0x00, 0x80, 0x30};
constexpr int kBins = 40;

// Only a hyphen in first place is exchanged for U+2212, so "-1.234" becomes "−1.234" and a hyphen
// further inside a text would stay.
QString WithMinus(std::string text) {
    QString shown = QString::fromStdString(text);
    if (shown.startsWith(QLatin1Char('-'))) shown.replace(0, 1, QChar(0x2212));
    return shown;
}

std::int64_t Total(const backtest::SessionNetCounts& nets) {
    std::int64_t n = 0;
    for (const auto& [net, count] : nets) n += count;
    return n;
}

}  // namespace

QString ShownWhole(std::int64_t value) { return WithMinus(output::GroupedText(value)); }

QString ShownDecimal(double value, int decimals) { return WithMinus(output::GermanGrouped(value, decimals)); }

EveningHistogram::EveningHistogram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("histogram"));
    setMinimumSize(260, 150);
    setAccessibleName(QStringLiteral("Netto der Abende"));
}

// An empty `fair` means no comparison: the paint then leaves out the outline and its mention in
// the title.
void EveningHistogram::Show(backtest::SessionNetCounts real, backtest::SessionNetCounts fair) {
    real_ = std::move(real);
    fair_ = std::move(fair);
    update();
}

void EveningHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    p.setPen(palette().text().color());
    QString title = QStringLiteral("Netto der Abende");
    if (!fair_.empty()) title += QStringLiteral(" (Linie: fairer Kessel)");
    p.drawText(QRect(6, 2, width() - 12, line), Qt::AlignLeft, title);
    if (real_.empty()) return;

    // Relies on the counts being ordered by net: the first entry is the lowest and the last the
    // highest. Both wheels share one range, so bars and outline lie on the same axis.
    std::int64_t low = real_.begin()->first;
    std::int64_t high = real_.rbegin()->first;
    if (!fair_.empty()) {
        low = std::min(low, fair_.begin()->first);
        high = std::max(high, fair_.rbegin()->first);
    }
    // Whole-unit bins: every net falls into exactly one.
    const std::int64_t width_of_bin = std::max<std::int64_t>(1, (high - low) / kBins + 1);
    // The width is rounded up by one so that there are at most kBins bins. Nets from −1000 to 159
    // span 1159: width 1159 / 40 + 1 = 29, bins 1159 / 29 + 1 = 40. A span of 30 gives width 1 and
    // 31 bins.
    const auto bins = static_cast<std::size_t>((high - low) / width_of_bin + 1);
    const auto shares = [&](const backtest::SessionNetCounts& nets) {
        std::vector<double> share(bins, 0.0);
        // The 1 as the least total keeps the division defined for empty counts.
        const auto total = static_cast<double>(std::max<std::int64_t>(1, Total(nets)));
        for (const auto& [net, count] : nets) {
            share[static_cast<std::size_t>((net - low) / width_of_bin)] += static_cast<double>(count) / total;
        }
        return share;
    };
    const std::vector<double> real = shares(real_);
    const std::vector<double> fair = fair_.empty() ? std::vector<double>() : shares(fair_);
    double most = *std::max_element(real.begin(), real.end());
    // One common peak for both wheels, so that the heights of bars and outline can be compared
    // directly.
    if (!fair.empty()) most = std::max(most, *std::max_element(fair.begin(), fair.end()));
    const QRectF plot(8, 4 + 1.5 * line, width() - 16, height() - 8 - 3 * line);
    const double bar_width = plot.width() / static_cast<double>(bins);
    p.setPen(Qt::NoPen);
    p.setBrush(kReal);
    for (std::size_t i = 0; i < bins; ++i) {
        const double h = real[i] / most * plot.height();
        // Half a pixel in from the left and one pixel narrower than the bin leaves a gap between
        // bars; with very many bins on a narrow plot a bar still keeps one pixel.
        p.drawRect(QRectF(plot.left() + static_cast<double>(i) * bar_width + 0.5, plot.bottom() - h,
                          std::max(1.0, bar_width - 1), h));
    }
    if (!fair.empty()) {
        QPainterPath outline(QPointF(plot.left(), plot.bottom()));
        for (std::size_t i = 0; i < bins; ++i) {
            const double y = plot.bottom() - fair[i] / most * plot.height();
            // Two points per bin, at its left and right edge, make the outline a staircase rather
            // than a slanted line between bins.
            outline.lineTo(plot.left() + static_cast<double>(i) * bar_width, y);
            outline.lineTo(plot.left() + static_cast<double>(i + 1) * bar_width, y);
        }
        outline.lineTo(plot.right(), plot.bottom());
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kFair, 2));
        p.drawPath(outline);
    }
    p.setPen(palette().text().color());
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    p.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width() / 2, line), Qt::AlignLeft, ShownWhole(low));
    // The right label is the upper edge of the last bin, not the highest net: with low −1000, 40
    // bins and width 29 it reads 160 although the highest net is 159.
    p.drawText(QRectF(plot.center().x(), plot.bottom() + 2, plot.width() / 2, line), Qt::AlignRight,
               ShownWhole(low + static_cast<std::int64_t>(bins) * width_of_bin));
    // The zero mark is placed by its distance from `low` in bins, 1000 / 29 = 34.5 bins in the
    // example. With `low` at 0 the left label already reads 0, so no mark is drawn.
    if (low < 0 && high >= 0) {
        const double x = plot.left() + static_cast<double>(-low) / static_cast<double>(width_of_bin) * bar_width;
        p.setPen(QPen(palette().text().color(), 1, Qt::DashLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.drawText(QRectF(x - 20, plot.bottom() + 2, 40, line), Qt::AlignCenter, QStringLiteral("0"));
    }
}

EveningTracesView::EveningTracesView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("traces"));
    setMinimumSize(260, 150);
    setAccessibleName(QStringLiteral("Saldo des schlechtesten und des besten Abends"));
}

void EveningTracesView::Show(backtest::EveningTraces traces, std::int32_t start) {
    traces_ = std::move(traces);
    start_ = start;
    note_.clear();
    update();
}

// Dropping the traces is what makes the paint show the note; Show does the reverse and empties the
// note.
void EveningTracesView::Clear(const QString& note) {
    traces_ = {};
    note_ = note;
    update();
}

void EveningTracesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int line = p.fontMetrics().height();
    p.setPen(palette().text().color());
    p.drawText(QRect(6, 2, width() - 12, line), Qt::AlignLeft,
               QStringLiteral("Saldo im schlechtesten und besten Abend"));
    if (traces_.worst.empty()) {
        p.drawText(rect().adjusted(6, line + 4, -6, -4), Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    // Starting both limits at 0 keeps the dashed starting line inside the plot even when an
    // evening stays above or below it throughout.
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (const std::vector<std::int64_t>* path : {&traces_.worst, &traces_.best}) {
        low = std::min(low, *std::min_element(path->begin(), path->end()));
        high = std::max(high, *std::max_element(path->begin(), path->end()));
    }
    const std::size_t longest = std::max(traces_.worst.size(), traces_.best.size());
    const QRectF plot(8, 4 + 2.5 * line, width() - 16, height() - 8 - 3.5 * line);
    const double span = static_cast<double>(std::max<std::int64_t>(1, high - low));
    // Coup i lies at i + 1 because the left edge is the balance before the first coup. Both curves
    // share the length of the longer evening: with 200 coups as the longest, an evening of 50 ends
    // at a quarter of the width.
    const auto point = [&](std::size_t i, std::int64_t net) {
        return QPointF(plot.left() + plot.width() * static_cast<double>(i + 1) / static_cast<double>(longest),
                       plot.bottom() - static_cast<double>(net - low) / span * plot.height());
    };
    p.setRenderHint(QPainter::Antialiasing);
    const double zero = point(0, 0).y();
    p.setPen(QPen(palette().text().color(), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
    int row = 0;
    for (const auto& [path, colour, name] : {std::tuple{&traces_.worst, kWorst, QStringLiteral("schlechtester Abend")},
                                             std::tuple{&traces_.best, kBest, QStringLiteral("bester Abend")}}) {
        // At most two points per pixel column: the lowest and the highest of the coups it holds.
        QPainterPath curve(QPointF(plot.left(), zero));
        // 10,000 coups on 250 pixels give groups of 40, each drawn as its lowest and highest net
        // at the same x, so short peaks survive the thinning. The step is at least 1, without
        // which the loop would not advance.
        const std::size_t step = std::max<std::size_t>(1, path->size() / static_cast<std::size_t>(plot.width()));
        for (std::size_t i = 0; i < path->size(); i += step) {
            const auto [lo, hi] =
                std::minmax_element(path->begin() + static_cast<std::ptrdiff_t>(i),
                                    path->begin() + static_cast<std::ptrdiff_t>(std::min(i + step, path->size())));
            curve.lineTo(point(i, *lo));
            if (*hi != *lo) curve.lineTo(point(i, *hi));
        }
        p.setPen(QPen(colour, 1.5));
        p.drawPath(curve);
        // The legend in the longest wording that fits the width, never cut off in the middle.
        const QString coups = ShownWhole(static_cast<std::int64_t>(path->size()));
        // The path holds nets, so the closing balance is the start plus the last net.
        const QString end = ShownWhole(start_ + path->back());
        const int room = width() - 16;
        QString legend = QStringLiteral("%1: %2 Coups, am Ende %3").arg(name, coups, end);
        if (p.fontMetrics().horizontalAdvance(legend) > room) {
            legend = QStringLiteral("%1: %2 Coups, Ende %3").arg(name.section(QLatin1Char(' '), 0, 0), coups, end);
        }
        p.drawText(QRectF(8, 2 + line * (1 + row), room, line), Qt::AlignLeft,
                   p.fontMetrics().elidedText(legend, Qt::ElideRight, room));
        ++row;
    }
    p.setPen(palette().text().color());
    p.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), line), Qt::AlignLeft,
               QStringLiteral("Saldo %1 bis %2").arg(ShownWhole(start_ + low), ShownWhole(start_ + high)));
}

}  // namespace tovelmark::desktop
