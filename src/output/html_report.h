#pragma once

// A self-contained HTML report: one file with its CSS and its charts (SVG) inline, readable without
// scripts (a small inline script only makes the tables sortable), nothing loaded from elsewhere,
// readable on a phone and printable (each section on a page of its own). Every text is escaped
// here: callers pass plain text, also file names and settings as the user gave them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovelmark::output::html {

// `text` for HTML text or an attribute value: & < > " ' as references, control characters as
// U+FFFD, so that no byte of a file name can open a tag or end an attribute.
std::string Escape(std::string_view text);

// At most `most` characters of UTF-8 text (not bytes), the last of them "…" where it was longer.
std::string Shortened(std::string_view text, std::size_t most);

// The present moment for a report's "Erstellt": "2026-12-17 23:59 UTC".
std::string Now();

// A number as the report shows it: German decimal comma, thousands dots, the real minus sign.
std::string Number(double value, int decimals);

struct TableColumn {
    std::string heading;
    bool numeric = false;  // right-aligned, sorted by value
};
// A cell: its text and, for a numeric column, the value it sorts by (none sorts last).
struct TableCell {
    std::string text;
    std::optional<double> value;
};

class Document {
public:
    // `title`: the page's title and first heading; `lang` is German.
    explicit Document(std::string_view title);
    // Starts a section with this heading (a new page in print).
    void Section(std::string_view heading, std::string_view id);
    void Paragraph(std::string_view text);
    // A sentence that stands out: the plain summary.
    void Verdict(std::string_view text);
    // Name–value lines: the inputs.
    void Facts(const std::vector<std::pair<std::string, std::string>>& facts);
    // A table that scrolls sideways on a narrow screen; sortable by a click where scripts run.
    void Table(std::string_view id, const std::vector<TableColumn>& columns,
               const std::vector<std::vector<TableCell>>& rows);
    // A chart made by the functions below (already escaped markup), in a figure with a caption.
    void Figure(std::string_view svg, std::string_view caption);
    // The whole document.
    std::string Finish();

private:
    std::string body_;
    std::string title_;
    bool in_section_ = false;
};

// The charts. Each is an <svg> with a viewBox that scales to the page's width; its plot area
// carries its scale as data attributes (data-x0, data-x1, data-min, data-max for a horizontal
// axis; data-y0, data-y1, data-low, data-high for a vertical one), so that a reader of the SVG can
// turn a mark's geometry back into its number.

// Horizontal bars from 0 with an interval each and, where given, a band behind them (the fair
// wheel's): one row a bar, labelled; the axis from 0 to `most`, values as percent when `percent`.
struct IntervalBar {
    std::string label;
    std::string key;  // data-key of the bar: the run's number
    std::optional<double> value;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> band_low;
    std::optional<double> band_high;
};
std::string IntervalChart(const std::vector<IntervalBar>& bars, double most, bool percent);

// A histogram of one or more series over the same bins: bins [edges[i], edges[i + 1]).
struct HistogramSeries {
    std::string name;
    std::vector<double> counts;  // one per bin
};
std::string Histogram(const std::vector<double>& edges, const std::vector<HistogramSeries>& series,
                      std::string_view x_label);

// Curves over a common x axis (coups); a dashed horizontal line at `threshold` where given.
struct Curve {
    std::string name;
    std::string key;
    std::vector<std::pair<double, double>> points;  // (x, y)
};
std::string LineChart(const std::vector<Curve>& curves, std::optional<double> threshold,
                      std::string_view threshold_label, std::string_view x_label, std::string_view y_label);

// Vertical bars against an expectation with a band (counts of the numbers with the fair band).
struct ExpectedBar {
    std::string label;
    double value = 0;
};
std::string ExpectationChart(const std::vector<ExpectedBar>& bars, double expected, double band_low, double band_high);

// The wheel's 37 pockets in their order on the wheel, each shaded by its z (blue below,
// red above the expectation), with its number.
std::string WheelRing(const std::array<int, 37>& order, const std::array<double, 37>& z);

}  // namespace tovelmark::output::html
