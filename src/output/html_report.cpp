/*
 * Builds a report as one HTML page with its styles, script and SVG charts inline. A Document
 * collects escaped fragments in body_ in the order of the calls, and Finish wraps them in the
 * page. The chart functions are independent of it: each maps values to coordinates and returns
 * markup, which the caller hands to Figure. Numbers take three forms: rounded coordinates, exact
 * data attributes, and German text for the reader. Styles, script and builders are tied together
 * by class and attribute names, so a name must change in all of them at once.
 */
#include "output/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "output/german_number.h"

namespace tovelmark::output::html {

namespace {

constexpr const char* kPalette[] = {"#1b6ca8", "#d1495b", "#2e8540", "#b8860b", "#6a4c93", "#00798c"};
constexpr std::size_t kColours = std::size(kPalette);

// The selectors match classes written further down, among them "scroll", "chartbox", "n", "legend"
// and "wheel". Wide tables and charts scroll inside their own boxes instead of widening the page;
// the wheel is exempt from the minimum width, and print drops that width and the scrolling.
constexpr std::string_view kStyle = R"(
:root{color-scheme:light;--ink:#1d1d1f;--soft:#5b5b66;--line:#d0d0d8;--back:#fafafb}
*{box-sizing:border-box}
body{margin:0 auto;max-width:62rem;padding:1rem;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,
"Liberation Sans",sans-serif;color:var(--ink);background:#fff}
h1{font-size:1.6rem;margin:.2rem 0 1rem}
h2{font-size:1.25rem;margin:2rem 0 .6rem;border-bottom:1px solid var(--line);padding-bottom:.2rem}
p.verdict{font-size:1.1rem;background:var(--back);border-left:4px solid #1b6ca8;padding:.6rem .9rem}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:0}
dl.facts dt{color:var(--soft)}
dl.facts dd{margin:0;overflow-wrap:anywhere}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch;border:1px solid var(--line);border-radius:4px}
table{border-collapse:collapse;width:100%;font-size:.9rem}
th,td{padding:.3rem .5rem;border-bottom:1px solid var(--line);white-space:nowrap;text-align:left}
th{background:var(--back);position:sticky;top:0}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
th[aria-sort]{cursor:pointer}
figure{margin:1rem 0}
figure svg{width:100%;height:auto;display:block}
.chartbox{overflow-x:auto;-webkit-overflow-scrolling:touch}
.chartbox svg.chart:not(.wheel){min-width:640px}
figcaption{color:var(--soft);font-size:.9rem}
svg text{font:12px system-ui,sans-serif;fill:var(--ink)}
svg .axis{stroke:#888;stroke-width:1}
svg .grid{stroke:#e4e4ea;stroke-width:1}
.legend span{display:inline-block;margin-right:1rem}
.legend i{display:inline-block;width:.9rem;height:.9rem;margin-right:.3rem;vertical-align:-.1rem}
footer{color:var(--soft);font-size:.85rem;margin-top:2rem}
@media (max-width:40rem){body{padding:.6rem;font-size:15px}h1{font-size:1.3rem}
dl.facts{grid-template-columns:1fr}dl.facts dd{margin-bottom:.4rem}}
@media print{body{max-width:none;padding:0;font-size:11pt}.chartbox svg.chart:not(.wheel){min-width:0}section{break-before:page;page-break-before:always}
section:first-of-type{break-before:auto;page-break-before:auto}.scroll{overflow:visible;border:0}
th{position:static}figure{break-inside:avoid;page-break-inside:avoid}a{color:inherit}}
)";

// Sorting for readers with scripts: a click on a heading sorts the rows by that column.
constexpr std::string_view kScript = R"(
document.querySelectorAll('table.sortable').forEach(function (table) {
  var heads = table.querySelectorAll('th');
  heads.forEach(function (th, column) {
    th.setAttribute('aria-sort', 'none');
    th.title = 'Klicken zum Sortieren';
    th.addEventListener('click', function () {
      var down = th.getAttribute('aria-sort') !== 'descending';
      heads.forEach(function (h) { h.setAttribute('aria-sort', 'none'); });
      th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      var key = function (row) {
        var cell = row.cells[column];
        var v = cell.getAttribute('data-v');
        return v === null ? cell.textContent : (v === '' ? null : parseFloat(v));
      };
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        if (x === null || y === null) return (x === null) - (y === null);
        var order = typeof x === 'number' ? x - y : String(x).localeCompare(String(y), 'de');
        return down ? -order : order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
)";

// A coordinate for SVG: one decimal, a point (SVG is no German text).
std::string C(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A value for a data attribute: exact enough to compare with the JSON of the same run.
std::string D(double value) {
    // 17 significant digits are enough to read any double back unchanged, and the longest such
    // text, with sign and exponent, fits the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Wraps around after the last colour, so a seventh series looks like the first. Legend and the
// charts with several series pass the same index, which keeps swatch and series in step.
std::string Colour(std::size_t i) { return kPalette[i % kColours]; }

std::string Legend(const std::vector<std::string>& names) {
    // Figure searches for exactly this opening tag to part the legend from the chart; a change
    // here needs the same change there.
    std::string html = "<div class=\"legend\">";
    for (std::size_t i = 0; i < names.size(); ++i) {
        html += "<span><i style=\"background:" + Colour(i) + "\"></i>" + Escape(names[i]) + "</span>";
    }
    return html + "</div>";
}

// Round steps for an axis from `low` to `high`: 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> Ticks(double low, double high, int count) {
    std::vector<double> ticks;
    // An empty range, or one with a NaN, gives a single tick; it also keeps the logarithm below
    // from seeing zero or less. Callers take a lone tick as "no decimals".
    if (!(high > low)) return {low};
    // For 0 to 37 and a count of 5 the raw step is 7.4 and the power 1; 1, 2 and 5 are too small,
    // so the step is 10 and the ticks are 0, 10, 20 and 30. Rounding up means the ticks may be
    // fewer than asked for.
    const double raw = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) break;
    }
    // Starts at the first multiple of the step not below `low`. The small allowance at the end
    // keeps a last tick that summed rounding errors have pushed just past `high`.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

// Limit for the row labels of IntervalChart, which end at the left edge of the plot and would run
// out of the picture if longer.
constexpr std::size_t kLabelCharacters = 32;

// Decimals needed to tell neighbouring ticks apart: a step of 0.05 gives 1.3, rounded up to 2, and
// a step of 10 gives 0. The tiny deduction stops a step such as 0.01 from gaining a third decimal
// through an inexact logarithm.
int Decimals(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

}  // namespace

// Makes text fit for element content and for quoted attribute values alike, hence both kinds of
// quotes. It works byte by byte; the bytes of multibyte UTF-8 characters are all above 0x7F and
// pass unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters other than newline and tab, a carriage return included,
                // become U+FFFD, here as its three UTF-8 bytes. The cast matters where char is
                // signed: bytes from 0x80 up would otherwise be negative and count as control
                // characters.
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

// Cuts to at most `most` characters, the ellipsis included. Characters are counted as UTF-8 code
// points, so a cut never falls inside one; the input must be unescaped, or an entity could be
// split.
std::string Shortened(std::string_view text, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++characters == most) {
            // At character number `most` the text is cut only if more follow. With a limit of 4,
            // "abcde" has two characters left at "d" and becomes "abc…", while "abcd" has one left
            // and stays whole.
            std::size_t rest = 0;
            for (std::size_t j = i; j < text.size(); ++j) rest += (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80;
            if (rest > 1) return std::string(text.substr(0, i)) + "…";
        }
    }
    return std::string(text);
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The reentrant form fills the local struct instead of a shared static one. UTC makes the
    // stamp independent of the machine's time zone.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// For text a person reads: tick labels and tooltips. Coordinates and data attributes must not use
// it, since its comma and dots are no number to SVG or to the script.
std::string Number(double value, int decimals) {
    std::string text = GermanGrouped(value, decimals);
    if (!text.empty() && text[0] == '-') text.replace(0, 1, "\xE2\x88\x92");
    return text;
}

// The title is kept as given; Finish escapes it at both places where it is used.
Document::Document(std::string_view title) : title_(title) {}

// Sections do not nest: a new one closes the one before, and in_section_ remembers whether a
// closing tag is due. Content added before the first call stands directly in the body.
void Document::Section(std::string_view heading, std::string_view id) {
    if (in_section_) body_ += "</section>\n";
    body_ += "<section id=\"" + Escape(id) + "\"><h2>" + Escape(heading) + "</h2>\n";
    in_section_ = true;
}

void Document::Paragraph(std::string_view text) { body_ += "<p>" + Escape(text) + "</p>\n"; }

void Document::Verdict(std::string_view text) { body_ += "<p class=\"verdict\">" + Escape(text) + "</p>\n"; }

void Document::Facts(const std::vector<std::pair<std::string, std::string>>& facts) {
    body_ += "<dl class=\"facts\">";
    for (const auto& [name, value] : facts) body_ += "<dt>" + Escape(name) + "</dt><dd>" + Escape(value) + "</dd>";
    body_ += "</dl>\n";
}

// The table's class switches on sorting in the page's script, which reads data-v where a cell has
// it and the visible text otherwise. Numeric cells therefore sort by exact value, not by their
// German text.
void Document::Table(std::string_view id, const std::vector<TableColumn>& columns,
                     const std::vector<std::vector<TableCell>>& rows) {
    body_ += "<div class=\"scroll\"><table class=\"sortable\" id=\"" + Escape(id) + "\"><thead><tr>";
    for (const TableColumn& c : columns) {
        body_ += c.numeric ? "<th class=\"n\">" : "<th>";
        body_ += Escape(c.heading) + "</th>";
    }
    body_ += "</tr></thead><tbody>\n";
    for (const std::vector<TableCell>& row : rows) {
        body_ += "<tr>";
        // Cells beyond the last heading are dropped, because each cell needs its column to decide
        // how it is written.
        for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i) {
            if (columns[i].numeric) {
                // A numeric cell without a value still gets data-v, but empty: the script takes
                // that as missing and puts the row last in either direction.
                body_ += "<td class=\"n\" data-v=\"" + (row[i].value ? D(*row[i].value) : std::string()) + "\">";
            } else {
                body_ += "<td>";
            }
            body_ += Escape(row[i].text) + "</td>";
        }
        body_ += "</tr>\n";
    }
    body_ += "</tbody></table></div>\n";
}

// `svg` goes in as markup, unescaped, so any foreign text in it must have been escaped where it
// was built, as the chart functions do. The caption is plain text.
void Document::Figure(std::string_view svg, std::string_view caption) {
    body_ += "<figure><div class=\"chartbox\">";
    // The chart may scroll sideways in its box while the legend stays outside and in view. Without
    // a legend the search gives npos, and the first substr takes the whole chart.
    const std::size_t legend = svg.find("<div class=\"legend\">");
    body_ += svg.substr(0, legend);
    body_ += "</div>";
    if (legend != std::string_view::npos) body_ += svg.substr(legend);
    body_ += "<figcaption>" + Escape(caption) + "</figcaption></figure>\n";
}

std::string Document::Finish() {
    // Clearing the flag keeps a second call from closing the section twice. Body and title stay as
    // they are, so that call returns the same page if nothing was added in between.
    if (in_section_) body_ += "</section>\n";
    in_section_ = false;
    // The policy forbids every load except inline styles, inline scripts and data: images, so a
    // stylesheet, font or script from elsewhere would not work in the page.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n<title>" +
        Escape(title_) + "</title>\n<style>";
    html += kStyle;
    html += "</style></head>\n<body>\n<h1>" + Escape(title_) + "</h1>\n";
    html += body_;
    // The script stands at the end of the body so that the tables it looks up already exist when
    // it runs.
    html += "<script>";
    html += kScript;
    html += "</script>\n</body></html>\n";
    return html;
}

std::string IntervalChart(const std::vector<IntervalBar>& bars, double most, bool percent) {
    constexpr double kLabel = 210;
    constexpr double kRight = 700;
    constexpr double kRow = 24;
    constexpr double kTop = 10;
    // One row of 24 units for each bar, and 34 below for the tick labels: three bars make 10 + 72
    // + 34 = 116.
    const double height = kTop + kRow * static_cast<double>(bars.size()) + 34;
    // Written as a negation so that NaN is caught too; `most` is a divisor and the upper limit of
    // the clamps below.
    if (!(most > 0)) most = 1;
    // Maps 0 to `most` onto 210 to 700 and pins anything outside to the nearer edge. With `most`
    // at 0.5, the value 0.25 lies at 210 + 490 / 2 = 455.
    const auto x = [&](double v) { return kLabel + (kRight - kLabel) * std::clamp(v, 0.0, most) / most; };
    std::string svg = "<svg class=\"chart interval\" viewBox=\"0 0 720 " + C(height) +
                      "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\">";
    svg += "<g class=\"plot\" data-x0=\"" + C(kLabel) + "\" data-x1=\"" + C(kRight) + "\" data-min=\"0\" data-max=\"" +
           D(most) + "\">";
    const double bottom = kTop + kRow * static_cast<double>(bars.size());
    const std::vector<double> ticks = Ticks(0, most, 5);
    // The decimals follow the step as it is shown: 0.005 is half a percent and needs one decimal,
    // while without percent it needs three.
    const int decimals = ticks.size() > 1 ? Decimals((ticks[1] - ticks[0]) * (percent ? 100 : 1)) : 0;
    for (double t : ticks) {
        svg += "<line class=\"grid\" x1=\"" + C(x(t)) + "\" x2=\"" + C(x(t)) + "\" y1=\"" + C(kTop) + "\" y2=\"" +
               C(bottom) + "\"/>";
        svg += "<text x=\"" + C(x(t)) + "\" y=\"" + C(bottom + 16) + "\" text-anchor=\"middle\">" +
               Number(percent ? 100 * t : t, decimals) + (percent ? " %" : "") + "</text>";
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const IntervalBar& b = bars[i];
        const double y = kTop + kRow * static_cast<double>(i);
        svg += "<text x=\"" + C(kLabel - 6) + "\" y=\"" + C(y + 16) + "\" text-anchor=\"end\">" +
               Escape(Shortened(b.label, kLabelCharacters)) + "</text>";
        // Band, bar and whisker are each optional, and SVG paints in document order, so the bar
        // covers the band and the whisker lies over both. All three are centred on the middle of
        // the row.
        if (b.band_low && b.band_high) {
            // At least one unit wide, so that a band whose ends meet, or both lie past the same
            // edge, can still be seen.
            svg += "<rect class=\"band\" data-key=\"" + Escape(b.key) + "\" x=\"" + C(x(*b.band_low)) + "\" y=\"" +
                   C(y + 2) + "\" width=\"" + C(std::max(x(*b.band_high) - x(*b.band_low), 1.0)) + "\" height=\"" +
                   C(kRow - 4) + "\" fill=\"#9aa0a6\" fill-opacity=\"0.35\"/>";
        }
        if (b.value) {
            // The width carries the value exactly (not rounded to a tenth of a pixel).
            const double width = (kRight - kLabel) * std::clamp(*b.value, 0.0, most) / most;
            // The drawn width is clamped to the axis, but data-value and the tooltip carry the
            // value itself, and the tooltip also has the unshortened label.
            svg += "<rect class=\"bar\" data-key=\"" + Escape(b.key) + "\" data-value=\"" + D(*b.value) + "\" x=\"" +
                   C(kLabel) + "\" y=\"" + C(y + 6) + "\" width=\"" + D(width) + "\" height=\"" + C(kRow - 12) +
                   "\" fill=\"" + Colour(0) + "\"><title>" + Escape(b.label) + ": " +
                   Number(percent ? 100 * *b.value : *b.value, 1) + (percent ? " %" : "") + "</title></rect>";
        }
        if (b.low && b.high) {
            // The interval is a line through the middle of the row with an upright stroke of 10
            // units at each end; an end beyond the axis is drawn at the edge.
            const double ym = y + kRow / 2;
            svg += "<g class=\"whisker\" stroke=\"#1d1d1f\"><line x1=\"" + C(x(*b.low)) + "\" x2=\"" + C(x(*b.high)) +
                   "\" y1=\"" + C(ym) + "\" y2=\"" + C(ym) + "\"/><line x1=\"" + C(x(*b.low)) + "\" x2=\"" +
                   C(x(*b.low)) + "\" y1=\"" + C(ym - 5) + "\" y2=\"" + C(ym + 5) + "\"/><line x1=\"" + C(x(*b.high)) +
                   "\" x2=\"" + C(x(*b.high)) + "\" y1=\"" + C(ym - 5) + "\" y2=\"" + C(ym + 5) + "\"/></g>";
        }
    }
    svg += "<line class=\"axis\" x1=\"" + C(kLabel) + "\" x2=\"" + C(kLabel) + "\" y1=\"" + C(kTop) + "\" y2=\"" +
           C(bottom) + "\"/></g></svg>";
    return svg;
}

namespace {

// The frame of an x–y chart: plot area, grid, ticks with German numbers, labels.
struct Frame {
    // The plot area inside the fixed 720 by 290 picture; the margins hold tick labels and axis
    // titles. The value ranges below are defaults that a chart replaces before it maps anything.
    double left = 70, right = 700, top = 12, bottom = 250;
    double x_low = 0, x_high = 1, y_low = 0, y_high = 1;
    // Both maps divide by the width of their range, so low and high must differ.
    double X(double v) const { return left + (right - left) * (v - x_low) / (x_high - x_low); }
    // Subtracts from the bottom because y grows downwards in SVG: y_low lands on 250 and y_high on
    // 12.
    double Y(double v) const { return bottom - (bottom - top) * (v - y_low) / (y_high - y_low); }
    // Leaves the svg element and its plot group open: the caller appends its marks and then closes
    // both. The ranges must be final before the call, since grid, ticks and data attributes are
    // written from them here.
    std::string Open(std::string_view kind, std::string_view x_label, std::string_view y_label) const {
        std::string svg = "<svg class=\"chart " + std::string(kind) +
                          "\" viewBox=\"0 0 720 290\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\">";
        // Pixel edges and value ranges side by side let a program turn drawn coordinates back into
        // values.
        svg += "<g class=\"plot\" data-x0=\"" + C(left) + "\" data-x1=\"" + C(right) + "\" data-min=\"" + D(x_low) +
               "\" data-max=\"" + D(x_high) + "\" data-y0=\"" + C(bottom) + "\" data-y1=\"" + C(top) +
               "\" data-low=\"" + D(y_low) + "\" data-high=\"" + D(y_high) + "\">";
        const std::vector<double> yt = Ticks(y_low, y_high, 5);
        const int yd = yt.size() > 1 ? Decimals(yt[1] - yt[0]) : 0;
        for (double t : yt) {
            svg += "<line class=\"grid\" x1=\"" + C(left) + "\" x2=\"" + C(right) + "\" y1=\"" + C(Y(t)) + "\" y2=\"" +
                   C(Y(t)) + "\"/><text x=\"" + C(left - 6) + "\" y=\"" + C(Y(t) + 4) + "\" text-anchor=\"end\">" +
                   Number(t, yd) + "</text>";
        }
        const std::vector<double> xt = Ticks(x_low, x_high, 6);
        const int xd = xt.size() > 1 ? Decimals(xt[1] - xt[0]) : 0;
        for (double t : xt) {
            svg += "<text x=\"" + C(X(t)) + "\" y=\"" + C(bottom + 16) + "\" text-anchor=\"middle\">" + Number(t, xd) +
                   "</text>";
        }
        svg += "<line class=\"axis\" x1=\"" + C(left) + "\" x2=\"" + C(right) + "\" y1=\"" + C(bottom) + "\" y2=\"" +
               C(bottom) + "\"/><line class=\"axis\" x1=\"" + C(left) + "\" x2=\"" + C(left) + "\" y1=\"" + C(top) +
               "\" y2=\"" + C(bottom) + "\"/>";
        svg += "<text x=\"" + C((left + right) / 2) + "\" y=\"284\" text-anchor=\"middle\">" + Escape(x_label) +
               "</text><text x=\"14\" y=\"" + C((top + bottom) / 2) +
               "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " + C((top + bottom) / 2) + ")\">" +
               Escape(y_label) + "</text>";
        return svg;
    }
};

}  // namespace

// counts[i] belongs to the bin from edges[i] to edges[i + 1], so n + 1 edges make n bins. The
// edges must rise, as the first and last one span the x axis.
std::string Histogram(const std::vector<double>& edges, const std::vector<HistogramSeries>& series,
                      std::string_view x_label) {
    Frame f;
    // Without two edges there is no bin and no axis range; the result is empty, with no legend
    // either.
    if (edges.size() < 2) return {};
    f.x_low = edges.front();
    f.x_high = edges.back();
    // Starting at 1 keeps the y axis from collapsing when all counts are zero or there is no
    // series.
    double most = 1;
    for (const HistogramSeries& s : series) {
        for (double c : s.counts) most = std::max(most, c);
    }
    f.y_high = most * 1.05;
    std::string svg = f.Open("histogram", x_label, "Abende");
    // The series share each bin side by side: with three of them a bin 30 units wide gives each a
    // slot of 10, and series k starts k slots from the left edge. At least one group, to avoid a
    // division by zero.
    const double groups = static_cast<double>(std::max<std::size_t>(series.size(), 1));
    for (std::size_t k = 0; k < series.size(); ++k) {
        svg += "<g class=\"series\" data-name=\"" + Escape(series[k].name) + "\" fill=\"" + Colour(k) + "\">";
        // Stops at the shorter of bins and counts, so a series with too few counts leaves its last
        // bins empty.
        for (std::size_t i = 0; i + 1 < edges.size() && i < series[k].counts.size(); ++i) {
            const double x0 = f.X(edges[i]);
            const double w = (f.X(edges[i + 1]) - x0) / groups;
            const double count = series[k].counts[i];
            // Top and height are written in full precision so that the drawn bar matches its
            // count; the horizontal places are rounded. Each bar gives up half a unit as a gap to
            // its neighbour.
            svg += "<rect class=\"bin\" data-from=\"" + D(edges[i]) + "\" data-to=\"" + D(edges[i + 1]) +
                   "\" data-count=\"" + D(count) + "\" x=\"" + C(x0 + w * static_cast<double>(k)) + "\" y=\"" +
                   D(f.Y(count)) + "\" width=\"" + C(std::max(w - 0.5, 0.5)) + "\" height=\"" +
                   D(f.bottom - f.Y(count)) + "\"/>";
        }
        svg += "</g>";
    }
    svg += "</g></svg>";
    std::vector<std::string> names;
    for (const HistogramSeries& s : series) names.push_back(s.name);
    // The legend follows the closed svg as HTML; Figure takes the two apart again.
    return svg + Legend(names);
}

std::string LineChart(const std::vector<Curve>& curves, std::optional<double> threshold,
                      std::string_view threshold_label, std::string_view x_label, std::string_view y_label) {
    Frame f;
    bool any = false;
    // The x axis runs from 0, the frame's default, to at least 1, so a chart without points still
    // has a valid range.
    double x_high = 1;
    double y_low = 0;
    double y_high = 0;
    for (const Curve& c : curves) {
        for (const auto& [x, y] : c.points) {
            x_high = std::max(x_high, x);
            // The first point is compared with 0, later ones with the range so far; zero therefore
            // stays on the y axis even when all values lie on one side of it.
            y_low = any ? std::min(y_low, y) : std::min(0.0, y);
            y_high = any ? std::max(y_high, y) : std::max(0.0, y);
            any = true;
        }
    }
    // Widened before the padding is added, so that the threshold line falls inside the plot, not
    // on its border.
    if (threshold) {
        y_low = std::min(y_low, *threshold);
        y_high = std::max(y_high, *threshold);
    }
    // Happens when everything lies at zero; a range of no height would divide by zero in the
    // frame.
    if (!(y_high > y_low)) y_high = y_low + 1;
    // Five percent of air at both ends: values from -200 to 300 give an axis from -225 to 325.
    const double pad = (y_high - y_low) * 0.05;
    f.x_high = x_high;
    f.y_low = y_low - pad;
    f.y_high = y_high + pad;
    std::string svg = f.Open("lines", x_label, y_label);
    if (threshold) {
        svg += "<line class=\"threshold\" data-value=\"" + D(*threshold) + "\" x1=\"" + C(f.left) + "\" x2=\"" +
               C(f.right) + "\" y1=\"" + D(f.Y(*threshold)) + "\" y2=\"" + D(f.Y(*threshold)) +
               "\" stroke=\"#d1495b\" stroke-dasharray=\"6 4\" stroke-width=\"1.5\"/><text x=\"" + C(f.right) +
               "\" y=\"" + C(f.Y(*threshold) - 5) + "\" text-anchor=\"end\">" + Escape(threshold_label) + "</text>";
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        std::string points;
        // Each point is "x,y" followed by a blank; the last blank is removed below.
        for (const auto& [x, y] : curves[k].points) points += C(f.X(x)) + "," + C(f.Y(y)) + " ";
        if (!points.empty()) points.pop_back();
        // The final y value goes out unrounded as data-last. A curve without points gets 0 and an
        // empty line, but keeps its place, so colours and legend still agree.
        const double last = curves[k].points.empty() ? 0 : curves[k].points.back().second;
        svg += "<polyline class=\"curve\" data-key=\"" + Escape(curves[k].key) + "\" data-last=\"" + D(last) +
               "\" fill=\"none\" stroke=\"" + Colour(k) + "\" stroke-width=\"1.6\" points=\"" + points + "\"/>";
    }
    svg += "</g></svg>";
    std::vector<std::string> names;
    for (const Curve& c : curves) names.push_back(c.name);
    return svg + Legend(names);
}

std::string ExpectationChart(const std::vector<ExpectedBar>& bars, double expected, double band_low, double band_high) {
    Frame f;
    f.x_low = 0;
    // Each bar is one unit wide on the x axis; at least one unit, because the bar width below
    // divides by this.
    f.x_high = static_cast<double>(std::max<std::size_t>(bars.size(), 1));
    // The search for the extremes starts from the band, so the band is on the axis even if all
    // bars lie inside it.
    double most = band_high;
    double least = band_low;
    for (const ExpectedBar& b : bars) {
        most = std::max(most, b.value);
        least = std::min(least, b.value);
    }
    // The axis starts below the smallest count by the band's width (at 0 at most), so that the
    // band and the differences between the counts can be seen.
    f.y_low = std::max(0.0, least - (band_high - band_low));
    // With a band from 90 to 110 and counts from 85 to 112 the axis begins at 85 - 20 = 65 and
    // ends at 112 + 47 * 0.08 = 115.76.
    f.y_high = most + (most - f.y_low) * 0.08;
    // Writes its own opening instead of using the frame's, which would add number ticks and titles
    // to an x axis whose places are named by the bars.
    std::string svg =
        "<svg class=\"chart expectation\" viewBox=\"0 0 720 290\" role=\"img\" "
        "xmlns=\"http://www.w3.org/2000/svg\">";
    svg += "<g class=\"plot\" data-x0=\"" + C(f.left) + "\" data-x1=\"" + C(f.right) + "\" data-min=\"0\" data-max=\"" +
           D(f.x_high) + "\" data-y0=\"" + C(f.bottom) + "\" data-y1=\"" + C(f.top) + "\" data-low=\"" + D(f.y_low) +
           "\" data-high=\"" + D(f.y_high) + "\">";
    for (double t : Ticks(f.y_low, f.y_high, 5)) {
        svg += "<line class=\"grid\" x1=\"" + C(f.left) + "\" x2=\"" + C(f.right) + "\" y1=\"" + C(f.Y(t)) +
               "\" y2=\"" + C(f.Y(t)) + "\"/><text x=\"" + C(f.left - 6) + "\" y=\"" + C(f.Y(t) + 4) +
               "\" text-anchor=\"end\">" + Number(t, 0) + "</text>";
    }
    // Drawn before the bars, which cover it. A rectangle starts at its top, so the upper limit
    // gives y and the difference of the two mapped limits the height.
    svg += "<rect class=\"band\" data-low=\"" + D(band_low) + "\" data-high=\"" + D(band_high) + "\" x=\"" + C(f.left) +
           "\" y=\"" + D(f.Y(band_high)) + "\" width=\"" + C(f.right - f.left) + "\" height=\"" +
           D(f.Y(band_low) - f.Y(band_high)) + "\" fill=\"#9aa0a6\" fill-opacity=\"0.3\"/>";
    // 37 bars share 630 units, about 17 each; every bar is inset by one unit on both sides.
    const double w = (f.right - f.left) / f.x_high;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double v = bars[i].value;
        // A count exactly on a limit of the band is still inside and keeps the normal colour.
        const bool outside = v < band_low || v > band_high;
        svg += "<rect class=\"bar\" data-key=\"" + Escape(bars[i].label) + "\" data-value=\"" + D(v) + "\" x=\"" +
               C(f.left + w * static_cast<double>(i) + 1) + "\" y=\"" + D(f.Y(v)) + "\" width=\"" + C(w - 2) +
               "\" height=\"" + D(f.bottom - f.Y(v)) + "\" fill=\"" + (outside ? Colour(1) : Colour(0)) + "\"><title>" +
               Escape(bars[i].label) + ": " + Number(v, 0) + "</title></rect>";
        // At 40 bars a label has under 16 units of width. With more bars they are left out, and
        // the name remains in the tooltip and in data-key.
        if (bars.size() <= 40) {
            svg += "<text x=\"" + C(f.left + w * (static_cast<double>(i) + 0.5)) + "\" y=\"" + C(f.bottom + 14) +
                   "\" text-anchor=\"middle\" font-size=\"9\">" + Escape(bars[i].label) + "</text>";
        }
    }
    // Comes after the bars so that the dashed line stays visible across them.
    svg += "<line class=\"expected\" data-value=\"" + D(expected) + "\" x1=\"" + C(f.left) + "\" x2=\"" + C(f.right) +
           "\" y1=\"" + D(f.Y(expected)) + "\" y2=\"" + D(f.Y(expected)) +
           "\" stroke=\"#1d1d1f\" stroke-dasharray=\"5 3\"/>";
    svg += "<line class=\"axis\" x1=\"" + C(f.left) + "\" x2=\"" + C(f.right) + "\" y1=\"" + C(f.bottom) + "\" y2=\"" +
           C(f.bottom) + "\"/></g></svg>";
    return svg;
}

// `order` gives the numbers clockwise from the top, while `z` is indexed by the number itself, not
// by its place on the ring. Each entry of `order` must therefore lie between 0 and 36.
std::string WheelRing(const std::array<int, 37>& order, const std::array<double, 37>& z) {
    constexpr double kCentre = 160;
    constexpr double kOuter = 150;
    constexpr double kInner = 100;
    constexpr double kPi = 3.14159265358979323846;
    std::string svg =
        "<svg class=\"chart wheel\" viewBox=\"0 0 320 320\" role=\"img\" "
        "xmlns=\"http://www.w3.org/2000/svg\" style=\"max-width:22rem;margin:auto\"><g class=\"plot\">";
    // Angles are in radians, 0 at the top and growing clockwise, which is why sine serves x and
    // the subtracted cosine y.
    const auto point = [&](double radius, double angle) {
        return C(kCentre + radius * std::sin(angle)) + "," + C(kCentre - radius * std::cos(angle));
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Half a step back and half a step forward centre a pocket on its angle: the first spans
        // about -4.9 to 4.9 degrees, so it sits upright at the top.
        const double a0 = 2 * kPi * (static_cast<double>(i) - 0.5) / 37;
        const double a1 = 2 * kPi * (static_cast<double>(i) + 0.5) / 37;
        const int number = order[i];
        const double value = z[static_cast<std::size_t>(number)];
        // Shade: white at z = 0, full at |z| >= 3; red above the expectation, blue below.
        const double strength = std::min(std::abs(value) / 3, 1.0);
        // A z of 1.5 has strength 0.5, and 127.5 rounds to 128, giving "#ff8080"; -1.5 gives
        // "#8080ff". Beyond 3 the shade no longer changes, but data-z and the tooltip still tell
        // the value.
        const int fade = static_cast<int>(std::lround(255 * (1 - strength)));
        char colour[16];
        if (value >= 0) {
            std::snprintf(colour, sizeof colour, "#ff%02x%02x", fade, fade);
        } else {
            std::snprintf(colour, sizeof colour, "#%02x%02xff", fade, fade);
        }
        // The outline runs along the outer arc clockwise, straight in to the inner radius, back
        // along the inner arc the other way round (sweep flag 0) and closes.
        svg += "<path class=\"pocket\" data-number=\"" + std::to_string(number) + "\" data-z=\"" + D(value) +
               "\" d=\"M" + point(kOuter, a0) + " A" + C(kOuter) + "," + C(kOuter) + " 0 0 1 " + point(kOuter, a1) +
               " L" + point(kInner, a1) + " A" + C(kInner) + "," + C(kInner) + " 0 0 0 " + point(kInner, a0) +
               " Z\" fill=\"" + colour + "\" stroke=\"#888\" stroke-width=\"0.5\"><title>" + std::to_string(number) +
               ": z = " + Number(value, 2) + "</title></path>";
        // The number stands at the pocket's middle angle, at radius 125, halfway between the two
        // arcs. The 4 units added to y lower the baseline so that the digits look centred.
        const double am = 2 * kPi * static_cast<double>(i) / 37;
        svg += "<text x=\"" + C(kCentre + 125 * std::sin(am)) + "\" y=\"" + C(kCentre - 125 * std::cos(am) + 4) +
               "\" text-anchor=\"middle\" font-size=\"10\">" + std::to_string(number) + "</text>";
    }
    svg +=
        "<text x=\"160\" y=\"156\" text-anchor=\"middle\">rot: öfter</text>"
        "<text x=\"160\" y=\"174\" text-anchor=\"middle\">blau: seltener</text></g></svg>";
    return svg;
}

}  // namespace tovelmark::output::html
