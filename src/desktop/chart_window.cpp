/*
 * Draws a run's balance coup by coup, thinned to roughly one column per pixel so that long runs
 * stay quick to draw, beside a table of the same history. The history model holds the coups;
 * `buckets_` sums up the visible ones in columns of `bucket_` coups, and the series hold points
 * made from those columns. New rows, cuts, resizing and zooming go through `Rebuild`, which
 * recomputes the columns from the history, while `Append` extends the last column in place as long
 * as `follow_` is set. Whoever changes `bucket_` must publish all points again, because later
 * updates count on a fixed number of points per column.
 */
#include "desktop/chart_window.h"
#include "desktop/image_export.h"

#include <QChartView>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/history_model.h"
#include "desktop/settings_store.h"

namespace tovelmark::desktop {

namespace {

// Marks a column without a hit; 0 cannot serve, being the index of the first coup.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr int kMinColumns = 16;
constexpr std::size_t kMinZoomCoups = 10;

// The distance of two ticks on an axis over `span` values: 1, 2 or 5 times a power of ten, the
// smallest such step that needs at most `most` steps, and never below `least`. Ticks then fall at
// its multiples (anchored at 0), round values as a reader expects them.
double RoundStep(double span, int most, double least) {
    // The negated test also catches NaN, and with a zero or negative span it keeps the logarithm
    // below from getting a bad argument. Example: span 420 with 6 steps wants 70, the power is 10,
    // and 10, 20 and 50 are too small, so the preset 10 * 10 = 100 stands.
    if (!(span > 0) || most < 1) return least;
    const double wanted = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= wanted) {
            step = m * power;
            break;
        }
    }
    return std::max(step, least);
}

// At most this many steps between the ticks of the coup axis.
constexpr int kCoupSteps = 6;
// One wheel step forward keeps 80 percent of the visible coups; one step back divides by 0.8, so
// it shows 1.25 times as many.
constexpr double kZoomPerStep = 0.8;
constexpr int kWheelStep = 120;
constexpr const char* kGeometryKey = "chartWindow/geometry";
constexpr QSize kDefaultSize{900, 560};

// Indexes count from 0, the coup axis from 1. `Zoom` subtracts the 1 again when it turns an axis
// value back into an index.
double X(std::size_t index) { return static_cast<double>(index + 1); }

}  // namespace

// Forwards the wheel, the double click and the plot's width to the window.
class ChartView : public QChartView {
public:
    // Both callbacks may stay empty; the handlers test them before calling.
    std::function<void(double x_value, int steps)> on_wheel;
    std::function<void()> on_double_click;

    using QChartView::QChartView;

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Integer division drops the remainder: a delta of 200 is one step, and one under 120 is
        // none.
        const int steps = e->angleDelta().y() / kWheelStep;
        if (steps != 0 && on_wheel) on_wheel(chart()->mapToValue(e->position()).x(), steps);
        // Accepted even when nothing was zoomed, so the wheel does not travel on to a parent
        // widget.
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (on_double_click) on_double_click();
        e->accept();
    }
};

// The coups [first, last] of one pixel column: where its lowest and highest balance lie, its
// first hit, and the running extremes of the run at its first and last coup.
struct ChartWindow::Bucket {
    std::size_t first = 0;
    std::size_t last = 0;
    // `low`, `high` and `hit` are indexes into the history, whereas the four fields after them are
    // balances. The indexes keep the place of a peak, which the drawn line needs as its x value.
    std::size_t low = 0;
    std::size_t high = 0;
    std::size_t hit = kNone;
    // The extremes count from the first coup of the run, not of the column, so from column to
    // column the minimum never rises and the maximum never falls.
    std::int32_t min_first = 0;
    std::int32_t min_last = 0;
    std::int32_t max_first = 0;
    std::int32_t max_last = 0;
};

// `Qt::Window` makes this a window of its own even with a parent, which still owns it. An empty
// `ask_path` means that the usual file dialog is used.
ChartWindow::ChartWindow(SavePathPresenter ask_path, QWidget* parent)
    : QWidget(parent, Qt::Window), ask_path_(std::move(ask_path)) {
    setWindowTitle(QStringLiteral("Saldo-Verlauf"));
    setObjectName(QStringLiteral("chartWindow"));
    history_ = new HistoryModel(this);

    chart_ = new QChart;
    const auto line = [this](const QString& name, QColor colour, qreal width, Qt::PenStyle style) {
        auto* series = new QLineSeries;
        series->setName(name);
        QPen pen(colour, width, style);
        series->setPen(pen);
        chart_->addSeries(series);
        return series;
    };
    start_line_ = line(QStringLiteral("Anfangssaldo"), QColor(0x70, 0x70, 0x70), 1.0, Qt::DashLine);
    stop_line_ = line(QStringLiteral("Stop"), QColor(0xe0, 0x80, 0x00), 1.0, Qt::DashLine);
    run_min_ = line(QStringLiteral("Minimum"), QColor(0xc0, 0x00, 0x00), 1.0, Qt::DotLine);
    run_max_ = line(QStringLiteral("Maximum"), QColor(0x00, 0x80, 0x00), 1.0, Qt::DotLine);
    balance_ = line(QStringLiteral("Saldo"), QColor(0x10, 0x40, 0xa0), 1.5, Qt::SolidLine);
    hits_ = new QScatterSeries;
    hits_->setName(QStringLiteral("Treffer"));
    hits_->setMarkerSize(6);
    hits_->setColor(QColor(0x00, 0xa0, 0x00));
    hits_->setBorderColor(QColor(0x00, 0x60, 0x00));
    chart_->addSeries(hits_);

    x_axis_ = new QValueAxis;
    x_axis_->setTitleText(QStringLiteral("Coup"));
    x_axis_->setLabelFormat(QStringLiteral("%d"));
    // Dynamic ticks lie at the anchor plus multiples of the interval that `SetXRange` sets, so
    // they stay on round coup numbers when the left edge is, say, 37.
    x_axis_->setTickType(QValueAxis::TicksDynamic);
    x_axis_->setTickAnchor(0);
    y_axis_ = new QValueAxis;
    y_axis_->setTitleText(QStringLiteral("Stücke"));
    y_axis_->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(x_axis_, Qt::AlignBottom);
    chart_->addAxis(y_axis_, Qt::AlignLeft);
    // A series can be attached only to an axis its chart already has, so this comes after both
    // `addSeries` and `addAxis`. All series share the two axes.
    for (QAbstractSeries* s : chart_->series()) {
        s->attachAxis(x_axis_);
        s->attachAxis(y_axis_);
    }
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));

    // The view takes ownership of the chart, and the chart owns its series and axes; none of them
    // is deleted by hand.
    view_ = new ChartView(chart_);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setAccessibleName(QStringLiteral("Saldo-Verlauf als Diagramm"));
    view_->viewport()->setAccessibleName(view_->accessibleName());
    view_->setAccessibleDescription(
        QStringLiteral("Der Saldo nach jedem Coup; die Zahlen selbst stehen im Reiter „Verlauf“."));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->on_wheel = [this](double x, int steps) { Zoom(x, steps); };
    view_->on_double_click = [this] { ShowAll(); };
    // `FitLegend` can change the plot area and so raise this signal again. That settles, because
    // it decides by the chart's size and not the plot's, and sets the alignment only when it
    // differs. Widths under the minimum, as before the first layout, are skipped, and a change of
    // height alone rebuilds nothing.
    connect(chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        FitLegend();
        const int width = static_cast<int>(area.width());
        if (width >= kMinColumns && width != columns_) SetColumns(width);
    });

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("history"));
    table_->setAccessibleName(QStringLiteral("Verlauf der Coups"));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setDefaultSectionSize(72);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setAccessibleName(QStringLiteral("Saldo-Verlauf: Diagramm oder Liste"));
    tabs_->addTab(view_, QStringLiteral("&Saldo"));
    tabs_->addTab(table_, QStringLiteral("&Verlauf"));
    // The list joins the model when first shown: a view over a long run costs time and memory.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tabs_->widget(tab) == table_ && !table_->model()) table_->setModel(history_);
    });

    auto* save = new QPushButton(QStringLiteral("&Bild speichern …"));
    save->setObjectName(QStringLiteral("saveImage"));
    connect(save, &QPushButton::clicked, this, [this] { SaveImageAsked(); });
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs_);
    layout->addLayout(bar);

    const std::unique_ptr<QSettings> store = OpenSettingsStore();
    const QByteArray geometry = store ? store->value(QString::fromLatin1(kGeometryKey)).toByteArray() : QByteArray();
    // The default size applies when no geometry is stored or when Qt cannot restore the stored
    // one.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) resize(kDefaultSize);
    // Comes last because it needs the series and axes; it gives the axes a range before the first
    // coup.
    SetLines(start_balance_, stop_value_);
}

// Defined here because destroying `buckets_` needs the complete `Bucket`, which only this file
// defines.
ChartWindow::~ChartWindow() = default;

void ChartWindow::FitLegend() {
    // One row below the chart while its names fit there whole; else a column at its right, so that
    // no name is cut short in a narrowed window.
    const QFontMetrics fm(chart_->legend()->font());
    // Estimates the width of a one-row legend: each visible name plus two and a half font heights
    // for its symbol and gaps. A hidden stop line takes no room.
    qreal row = 0;
    for (const QLegendMarker* marker : chart_->legend()->markers()) {
        if (marker->isVisible()) row += fm.horizontalAdvance(marker->label()) + 2.5 * fm.height();
    }
    const Qt::Alignment wanted = row <= chart_->size().width() - 16 ? Qt::AlignBottom : Qt::AlignRight;
    if (chart_->legend()->alignment() != wanted) chart_->legend()->setAlignment(wanted);
}

// New rows drop any zoom and show the whole run.
void ChartWindow::SetRows(const std::vector<session::CoupRow>& rows) {
    history_->SetRows(rows);
    follow_ = true;
    Rebuild();
}

void ChartWindow::TruncateTo(std::size_t coups) {
    if (coups >= history_->size()) return;
    history_->TruncateTo(coups);
    // A zoomed range is clipped to what remains: with coups 50 to 80 shown, a cut to 60 leaves 50
    // to 60. A cut to 40 leaves nothing of it, so the view returns to the whole run, and `Rebuild`
    // then puts `first_` back to 0.
    last_ = std::min(last_, coups);
    if (first_ >= last_) follow_ = true;
    Rebuild();
}

void ChartWindow::SetLines(std::int32_t start_balance, std::optional<std::int32_t> stop_value) {
    start_balance_ = start_balance;
    stop_value_ = stop_value;
    // Without a stop the line is only hidden; its old points stay but count neither for the axes
    // nor for the picture.
    stop_line_->setVisible(stop_value.has_value());
    FitAxes();
}

void ChartWindow::SetColumns(int columns) {
    // The lower bound also keeps the column count positive, without which the doubling loop in
    // `Rebuild` would not end.
    columns_ = std::max(columns, kMinColumns);
    Rebuild();
}

void ChartWindow::ShowAll() {
    follow_ = true;
    Rebuild();
}

// The range is half open, [first, last), and is clipped to the history. One that covers everything
// turns following on again, so zooming all the way out lets new coups appear once more.
void ChartWindow::ShowRange(std::size_t first, std::size_t last) {
    const std::size_t n = history_->size();
    last_ = std::min(last, n);
    first_ = std::min(first, last_);
    follow_ = first_ == 0 && last_ == n;
    Rebuild();
}

void ChartWindow::Zoom(double x_value, int wheel_steps) {
    const std::size_t n = history_->size();
    if (n == 0) return;
    const double length = static_cast<double>(last_ - first_);
    // At least 10 coups stay visible, or all of them in a shorter run, and at most the whole run.
    // Taking the smaller of 10 and `n` keeps the bounds of the clamp in order.
    const double wanted = std::clamp(length * std::pow(kZoomPerStep, wheel_steps),
                                     static_cast<double>(std::min(kMinZoomCoups, n)), static_cast<double>(n));
    // The coup under the pointer stays where it is.
    const double pointer = std::clamp(x_value - 1.0, static_cast<double>(first_), static_cast<double>(last_));
    // Example: with coups 0 to 100 of 100 shown and the pointer at axis value 51, the index is 50
    // and the share 0.5. One step forward wants 80 coups, so the range starts at 50 - 40 = 10 and
    // ends at 90.
    const double share = length > 0 ? (pointer - static_cast<double>(first_)) / length : 0.0;
    const double first = std::clamp(pointer - share * wanted, 0.0, static_cast<double>(n) - wanted);
    const auto begin = static_cast<std::size_t>(std::llround(first));
    // Start and length are rounded separately, so the end can pass the history by one; `ShowRange`
    // clips it.
    ShowRange(begin, begin + static_cast<std::size_t>(std::llround(wanted)));
}

// Takes coups in ascending order, since `last` is simply overwritten. The strict comparisons keep
// the earliest of equal balances, and a hit once found stays.
void ChartWindow::AddToBucket(Bucket& b, std::size_t index) const {
    const std::int32_t v = history_->Balance(index);
    b.last = index;
    if (v < history_->Balance(b.low)) b.low = index;
    if (v > history_->Balance(b.high)) b.high = index;
    if (b.hit == kNone && history_->Hit(index)) b.hit = index;
    b.min_last = std::min(b.min_last, v);
    b.max_last = std::max(b.max_last, v);
}

void ChartWindow::Rebuild() {
    const std::size_t n = history_->size();
    if (follow_) {
        first_ = 0;
        last_ = n;
    }
    const std::size_t length = last_ - first_;
    const auto columns = static_cast<std::size_t>(columns_);
    // Doubles the coups per column until the range fits: 1000 coups in 300 columns give 1000, 500,
    // then 250 columns, so 4 coups each. An empty range stays at 1. Powers of two let `MergePairs`
    // coarsen the columns later without regrouping coups.
    bucket_ = 1;
    while ((length + bucket_ - 1) / bucket_ > columns) bucket_ *= 2;

    buckets_.clear();
    // False until some coup has been seen, so that the zeros in `low` and `high` are not taken for
    // balances.
    bool have_before = first_ > 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    // Coups left of a zoomed range still count for the running extremes, so the minimum and
    // maximum lines start at the values the run had reached by then.
    for (std::size_t i = 0; i < first_; ++i) {
        const std::int32_t v = history_->Balance(i);
        low = i == 0 ? v : std::min(low, v);
        high = i == 0 ? v : std::max(high, v);
    }
    min_before_ = low;
    max_before_ = high;
    for (std::size_t i = first_; i < last_; ++i) {
        if ((i - first_) % bucket_ == 0) {
            const std::int32_t v = history_->Balance(i);
            Bucket b;
            b.first = b.last = b.low = b.high = i;
            b.hit = history_->Hit(i) ? i : kNone;
            b.min_first = have_before ? std::min(low, v) : v;
            b.max_first = have_before ? std::max(high, v) : v;
            b.min_last = b.min_first;
            b.max_last = b.max_first;
            buckets_.push_back(b);
            have_before = true;
        } else {
            AddToBucket(buckets_.back(), i);
        }
        // Hands the extremes so far to the next column, which starts from them.
        low = buckets_.back().min_last;
        high = buckets_.back().max_last;
    }
    PublishAll();
    FitAxes();
}

void ChartWindow::Append(const session::CoupRow& row) {
    history_->Append(row);
    // In a zoomed view the new coup enters the history only; the picture and its range stay as
    // they are.
    if (!follow_) return;
    const std::size_t index = history_->size() - 1;
    last_ = index + 1;
    const std::int32_t v = row.balance;
    if (buckets_.empty() || (index - first_) % bucket_ == 0) {
        Bucket b;
        b.first = b.last = b.low = b.high = index;
        b.hit = row.win > 0 ? index : kNone;
        b.min_first = b.min_last = buckets_.empty() ? v : std::min(buckets_.back().min_last, v);
        b.max_first = b.max_last = buckets_.empty() ? v : std::max(buckets_.back().max_last, v);
        buckets_.push_back(b);
        // `Rebuild` leaves at most `columns_` columns; here they may grow to twice that before
        // pairs are merged. With 300 columns the 601st triggers it and leaves 301, so a full
        // publish is rare and most coups touch only the last points.
        if (buckets_.size() > 2 * static_cast<std::size_t>(columns_)) {
            MergePairs();
            PublishAll();
        } else {
            AppendBucketPoints(b);
        }
    } else {
        Bucket& b = buckets_.back();
        // The hit series has one point per column, so a point is added only when this coup brings
        // the column's first hit.
        const bool had_hit = b.hit != kNone;
        AddToBucket(b, index);
        ReplaceLastBucketPoints(b);
        if (!had_hit && b.hit != kNone) hits_->append(X(b.hit), history_->Balance(b.hit));
    }
    IncludeInYRange(v);
    // The axis has spare room while following: 400 coups reach to 420, so only coup 421 moves it,
    // then to 442.
    if (X(index) > x_axis_->max()) SetXRange();
}

// Works on the columns alone, without reading the run again. An odd last column stays single and
// goes on filling at the new width. The caller must publish afterwards, since the points in the
// series still belong to the old width.
void ChartWindow::MergePairs() {
    bucket_ *= 2;
    std::vector<Bucket> merged;
    merged.reserve(buckets_.size() / 2 + 1);
    for (std::size_t k = 0; k < buckets_.size(); k += 2) {
        Bucket m = buckets_[k];
        if (k + 1 < buckets_.size()) {
            const Bucket& b = buckets_[k + 1];
            m.last = b.last;
            if (history_->Balance(b.low) < history_->Balance(m.low)) m.low = b.low;
            if (history_->Balance(b.high) > history_->Balance(m.high)) m.high = b.high;
            // The first half's hit wins, being the earlier one.
            if (m.hit == kNone) m.hit = b.hit;
            // The start values stay those of the first half and the end values come from the
            // second, as the extremes already run on across both.
            m.min_last = b.min_last;
            m.max_last = b.max_last;
        }
        merged.push_back(m);
    }
    buckets_ = std::move(merged);
}

// The running extremes hold their value to the end of a column, so a coup that leaves them
// unchanged moves no point.
// A column still filling ends up to a column beyond the last coup.
double ChartWindow::ColumnEnd(const Bucket& b) const { return X(b.first + bucket_ - 1); }

void ChartWindow::PublishAll() {
    QList<QPointF> balance;
    QList<QPointF> low;
    QList<QPointF> high;
    QList<QPointF> hits;
    // Columns of one coup give one point per line, wider ones exactly two.
    // `ReplaceLastBucketPoints` finds the last column by this count.
    const std::size_t stride = bucket_ == 1 ? 1 : 2;
    for (QList<QPointF>* list : {&balance, &low, &high})
        list->reserve(static_cast<qsizetype>(buckets_.size() * stride));
    for (const Bucket& b : buckets_) {
        if (stride == 1) {
            balance.append(QPointF(X(b.first), history_->Balance(b.first)));
            low.append(QPointF(X(b.first), b.min_first));
            high.append(QPointF(X(b.first), b.max_first));
        } else {
            // The lowest and highest balance are drawn in the order they occurred, so no peak is
            // lost and the line never runs backwards. With the high at index 5 and the low at 7,
            // the points are 5, then 7. If both are the same coup, the point is doubled.
            const std::size_t a = std::min(b.low, b.high);
            const std::size_t z = std::max(b.low, b.high);
            balance.append({QPointF(X(a), history_->Balance(a)), QPointF(X(z), history_->Balance(z))});
            low.append({QPointF(X(b.first), b.min_first), QPointF(ColumnEnd(b), b.min_last)});
            high.append({QPointF(X(b.first), b.max_first), QPointF(ColumnEnd(b), b.max_last)});
        }
        if (b.hit != kNone) hits.append(QPointF(X(b.hit), history_->Balance(b.hit)));
    }
    // Replacing each list as a whole updates the series once instead of once per point.
    balance_->replace(balance);
    run_min_->replace(low);
    run_max_->replace(high);
    hits_->replace(hits);
}

// Expects a column that has just been opened with a single coup, and lays out its points as
// `PublishAll` would.
void ChartWindow::AppendBucketPoints(const Bucket& b) {
    if (bucket_ == 1) {
        balance_->append(X(b.first), history_->Balance(b.first));
        run_min_->append(X(b.first), b.min_first);
        run_max_->append(X(b.first), b.max_first);
    } else {
        // Lowest and highest are still the same coup, yet the point goes in twice so that later
        // coups can move the two apart.
        const QPointF p(X(b.first), history_->Balance(b.first));
        balance_->append({p, p});
        run_min_->append({QPointF(X(b.first), b.min_first), QPointF(ColumnEnd(b), b.min_last)});
        run_max_->append({QPointF(X(b.first), b.max_first), QPointF(ColumnEnd(b), b.max_last)});
    }
    if (b.hit != kNone) hits_->append(X(b.hit), history_->Balance(b.hit));
}

void ChartWindow::ReplaceLastBucketPoints(const Bucket& b) {
    // Only columns of two or more coups grow, so each series ends in this column's two points.
    const int end = balance_->count();
    const std::size_t a = std::min(b.low, b.high);
    const std::size_t z = std::max(b.low, b.high);
    // Leaves an unchanged point alone, which spares the chart an update. The first point of each
    // extreme line is not set at all, because the value at a column's start is fixed.
    const auto set = [](QLineSeries* s, int i, QPointF p) {
        if (s->at(i) != p) s->replace(i, p);
    };
    set(balance_, end - 2, QPointF(X(a), history_->Balance(a)));
    set(balance_, end - 1, QPointF(X(z), history_->Balance(z)));
    set(run_min_, end - 1, QPointF(ColumnEnd(b), b.min_last));
    set(run_max_, end - 1, QPointF(ColumnEnd(b), b.max_last));
}

// Starts from the opening balance and the stop so that both lines lie within the axis, then adds
// the visible columns only.
void ChartWindow::FitAxes() {
    std::int32_t low = start_balance_;
    std::int32_t high = start_balance_;
    if (stop_value_) {
        low = std::min(low, *stop_value_);
        high = std::max(high, *stop_value_);
    }
    for (const Bucket& b : buckets_) {
        low = std::min(low, history_->Balance(b.low));
        high = std::max(high, history_->Balance(b.high));
    }
    // The bounds are kept without margin or rounding, so `IncludeInYRange` can compare balances
    // with them directly.
    y_low_ = low;
    y_high_ = high;
    // A twentieth of the span, but at least 10: balances from 0 to 1000 get 50, those from 0 to
    // 100 get 10. The cast comes before the subtraction, so the span cannot overflow 32 bits.
    const double margin = std::max(10.0, (static_cast<double>(high) - low) / 20.0);
    y_axis_->setRange(low - margin, high + margin);
    y_axis_->applyNiceNumbers();
    SetXRange();
}

void ChartWindow::SetXRange() {
    const double left = static_cast<double>(first_);
    // The axis spans at least 10 coups, so a run that has just begun is not stretched over the
    // full width.
    double right = std::max(static_cast<double>(last_), left + static_cast<double>(kMinZoomCoups));
    // While following, room for the next twentieth of the run, so a coup rarely moves the axis.
    if (follow_) right = std::max(right, static_cast<double>(last_ + last_ / 20));
    x_axis_->setRange(left, right);
    x_axis_->setTickInterval(RoundStep(right - left, kCoupSteps, 1.0));
    // The level lines are two points at the axis ends, so they must be set again whenever the
    // range moves.
    start_line_->replace({QPointF(left, start_balance_), QPointF(right, start_balance_)});
    if (stop_value_) stop_line_->replace({QPointF(left, *stop_value_), QPointF(right, *stop_value_)});
}

void ChartWindow::IncludeInYRange(std::int32_t value) {
    // This range only widens; it shrinks again when `FitAxes` measures the columns anew. A balance
    // inside the bounds leaves the axis untouched, which is the usual case while coups come in.
    if (value >= y_low_ && value <= y_high_) return;
    y_low_ = std::min(y_low_, value);
    y_high_ = std::max(y_high_, value);
    const double margin = std::max(10.0, (static_cast<double>(y_high_) - y_low_) / 20.0);
    y_axis_->setRange(y_low_ - margin, y_high_ + margin);
    y_axis_->applyNiceNumbers();
}

// Saves the chart view, with its current zoom, whichever tab is in front. Returns the message to
// show on failure, and none on success.
std::optional<QString> ChartWindow::SaveImage(const QString& chosen) {
    return SaveWidgetImage(*view_, chosen, QStringLiteral("Saldo-Verlauf"));
}

void ChartWindow::SaveImageAsked() {
    const QString path = ask_path_ ? ask_path_(this)
                                   : QFileDialog::getSaveFileName(
                                         this, QStringLiteral("Bild speichern"), QStringLiteral("saldo-verlauf.png"),
                                         QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"));
    // An empty path means that the choice was cancelled.
    if (path.isEmpty()) return;
    // The question comes before anything is written; declining it leaves without saving.
    if (const auto question = ImageReplaceQuestion(path); question && !AskReplaceImage(this, *question)) return;
    if (const auto error = SaveImage(path)) QMessageBox::warning(this, QStringLiteral("Bild speichern"), *error);
}

void ChartWindow::RememberGeometry() const {
    // When no settings store can be opened, the geometry is silently not kept.
    if (const std::unique_ptr<QSettings> store = OpenSettingsStore()) {
        store->setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
    }
}

void ChartWindow::closeEvent(QCloseEvent* e) {
    // Stored on closing and read back by the constructor of the next window.
    RememberGeometry();
    QWidget::closeEvent(e);
}

}  // namespace tovelmark::desktop
