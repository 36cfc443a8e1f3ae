#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/window_module.h"
#include "session/coup_row.h"

class QChart;
class QLineSeries;
class QScatterSeries;
class QTabWidget;
class QTableView;
class QValueAxis;

namespace tovelmark::desktop {

class ChartView;
class HistoryModel;

// "Saldo-Verlauf": a resizable window with two tabs. "Saldo" charts the balance after every coup
// of the run the caller gives (x: the coup's place in the run, 1 first; y: "Stücke"), the running
// lowest and highest balance of the run, every hit (win > 0) as a marker, and the start balance
// and stop value as horizontal lines. "Verlauf" lists the coups (HistoryModel).
//
// Long runs are drawn with at most two points per pixel column: the coups of a column are
// reduced to their lowest and highest balance in the order they came, so no peak is lost, and to
// their first hit. While the whole run is shown, Append updates or adds the last column's points
// and never rebuilds the series; only when the run has grown to twice the columns are
// neighbouring columns merged. The mouse wheel zooms the coup axis around the pointer (the zoomed
// part is drawn in full detail; coups appended meanwhile are kept and shown after a double click),
// a double click shows the whole run again. Size and place are kept in the user's settings.
class ChartWindow : public QWidget, public SessionWindow {
public:
    // Asks where to save the picture; an empty result cancels.
    using SavePathPresenter = std::function<QString(QWidget* parent)>;

    explicit ChartWindow(SavePathPresenter ask_path = {}, QWidget* parent = nullptr);
    ~ChartWindow() override;

    // A whole new run (an opened file, a resumed session): replaces what is shown.
    void SetRows(const std::vector<session::CoupRow>& rows) override;
    // One more coup at the end of the run.
    void Append(const session::CoupRow& row) override;
    // Keeps the first `coups` coups (undo); more than there are changes nothing.
    void TruncateTo(std::size_t coups) override;
    // The horizontal lines; no stop value hides its line.
    void SetLines(std::int32_t start_balance, std::optional<std::int32_t> stop_value) override;
    QWidget* widget() override { return this; }

    // Shows the coups [first, last) of the run (0-based, clamped), as the wheel does.
    void ShowRange(std::size_t first, std::size_t last);
    // Shows the whole run and follows it again, as a double click does.
    void ShowAll();

    // Writes the chart as PNG, or as SVG when the path ends in ".svg"; a path without either
    // ending gets ".png". Returns the German message of a failure, nullopt on success.
    std::optional<QString> SaveImage(const QString& path);

    const HistoryModel& history() const { return *history_; }
    QChart* chart() const { return chart_; }
    QLineSeries* balance_series() const { return balance_; }
    QLineSeries* min_series() const { return run_min_; }
    QLineSeries* max_series() const { return run_max_; }
    QScatterSeries* hit_series() const { return hits_; }
    // Pixel columns the series are reduced to; at least 16. Follows the plot's width.
    int columns() const { return columns_; }
    void SetColumns(int columns);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct Bucket;

    void Rebuild();
    // The legend below the chart while its names fit there in one row, else at its right.
    void FitLegend();
    void MergePairs();
    void PublishAll();
    void AddToBucket(Bucket& b, std::size_t index) const;
    void AppendBucketPoints(const Bucket& b);
    void ReplaceLastBucketPoints(const Bucket& b);
    void FitAxes();
    void SetXRange();
    double ColumnEnd(const Bucket& b) const;
    void IncludeInYRange(std::int32_t value);
    void Zoom(double x_value, int wheel_steps);
    void SaveImageAsked();
    void RememberGeometry() const;

    HistoryModel* history_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ChartView* view_ = nullptr;
    QTableView* table_ = nullptr;
    QChart* chart_ = nullptr;
    QLineSeries* balance_ = nullptr;
    QLineSeries* run_min_ = nullptr;
    QLineSeries* run_max_ = nullptr;
    QLineSeries* start_line_ = nullptr;
    QLineSeries* stop_line_ = nullptr;
    QScatterSeries* hits_ = nullptr;
    QValueAxis* x_axis_ = nullptr;
    QValueAxis* y_axis_ = nullptr;
    SavePathPresenter ask_path_;

    std::int32_t start_balance_ = 1000;
    std::optional<std::int32_t> stop_value_;
    bool follow_ = true;     // the whole run is shown and appended coups join it
    std::size_t first_ = 0;  // shown coups [first_, last_)
    std::size_t last_ = 0;
    std::size_t bucket_ = 1;  // coups per pixel column, a power of 2
    std::vector<Bucket> buckets_;
    std::int32_t min_before_ = 0;  // running extremes of the coups before first_
    std::int32_t max_before_ = 0;
    std::int32_t y_low_ = 0;
    std::int32_t y_high_ = 0;
    int columns_ = 800;
};

}  // namespace tovelmark::desktop
