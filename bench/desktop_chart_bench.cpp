// Saldo-Verlauf figures: opening the chart on a long run (time, memory) and appending a coup with
// the chart open, each append followed by the repaint it causes. Needs a display or
// QT_QPA_PLATFORM=offscreen. Usage: desktop_chart_bench [coups] (default 1,000,000).
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QLineSeries>

#include "desktop/chart_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// VmRSS or VmHWM of this process in MiB.
double MemoryMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads the first word of each line as the key and drops the rest of the line when it differs,
    // so `field` must carry the colon, as in "VmRSS:". The kernel gives the value in kB: 204800
    // becomes 200 MiB. A file that can't be opened or a field that isn't there ends the loop and
    // gives 0.
    while (status >> key) {
        if (key == field) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

// The fixed seed makes each call start with the same rows: Run(2000) repeats the first 2,000 of a
// longer run, with the balance again counted from 1000.
std::vector<tovelmark::session::CoupRow> Run(std::size_t n) {
    std::mt19937 random(42);
    std::vector<tovelmark::session::CoupRow> rows(n);
    std::int32_t balance = 1000;
    for (std::size_t i = 0; i < n; ++i) {
        tovelmark::session::CoupRow& r = rows[i];
        r.coup = static_cast<std::int32_t>(i + 1);
        r.number = static_cast<std::int32_t>(random() % 37);
        r.game = std::to_string(2 + i % 36);
        r.stake = static_cast<std::int32_t>(random() % 20);
        // A win of 36 in one coup of six brings 6 on average against a mean stake of 9.5, so the
        // balance sinks by about 3.5 a coup, near -3.5 million after 1,000,000 coups, well inside
        // 32 bits.
        r.win = random() % 6 == 0 ? 36 : 0;
        balance += r.win - r.stake;
        r.balance = balance;
        r.end_balance = balance;
        r.bet = random() & ((std::uint64_t{1} << 37) - 1);
        // Every third row keeps the default value, so the chart also gets rows for which no
        // sleepers were set.
        if (i % 3 != 0) r.sleepers = static_cast<std::int32_t>(i % 30);
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir config;  // the window keeps its geometry; not in the user's settings
    // Has to come before the first ChartWindow is built; `config` is declared ahead of the windows
    // and so outlives them.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const std::size_t coups = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const auto rows = Run(coups);
    const auto more = Run(2000);

    {  // warm-up: fonts, plugins and the chart's first paint are not the chart's cost
        tovelmark::desktop::ChartWindow warm;
        warm.SetRows(Run(100));
        warm.show();
        QApplication::processEvents();
        warm.grab();
    }
    // Taken with `rows` and `more` already built, so the growth leaves out the input data.
    const double rss_before = MemoryMiB("VmRSS:");
    const auto start = Clock::now();
    tovelmark::desktop::ChartWindow window;
    window.resize(900, 560);
    window.SetLines(1000, 1159);
    window.SetRows(rows);
    const double set_rows_ms = Ms(Clock::now() - start);
    window.show();
    QApplication::processEvents();
    // grab() renders at once, so the first paint falls inside open_ms even if the event loop
    // delivered none.
    window.grab();  // painted once
    const double open_ms = Ms(Clock::now() - start);
    const double rss_after = MemoryMiB("VmRSS:");

    std::vector<double> appends;
    double append_only = 0;
    for (const auto& row : more) {
        auto r = row;
        // Joins the second run to the end of the first: if `rows` ends at -500, a balance of 990
        // becomes -510, still 10 below its start.
        r.balance += rows.back().balance - 1000;
        const auto t = Clock::now();
        window.Append(r);
        append_only += Ms(Clock::now() - t);
        QApplication::processEvents();  // the repaint the coup causes
        appends.push_back(Ms(Clock::now() - t));
    }
    // The quantiles below are read by index: of 2,000 sorted times, 1000 is the median, 1980 the
    // 99th percentile and the last the maximum.
    std::sort(appends.begin(), appends.end());
    double total = 0;
    for (double a : appends) total += a;
    std::printf("coups: %zu, columns: %d, points in the balance series: %d\n", coups, window.columns(),
                static_cast<int>(window.balance_series() ? window.balance_series()->count() : 0));
    std::printf("open (SetRows, show, first paint): %.1f ms, of that SetRows %.1f ms\n", open_ms, set_rows_ms);
    std::printf("memory of the open chart (RSS growth): %.1f MiB; peak RSS of the process: %.1f MiB\n",
                rss_after - rss_before, MemoryMiB("VmHWM:"));
    std::printf("append with repaint: mean %.3f ms, median %.3f ms, 99th %.3f ms, max %.3f ms\n",
                total / static_cast<double>(appends.size()), appends[appends.size() / 2],
                appends[appends.size() * 99 / 100], appends.back());
    std::printf("of that in Append itself: mean %.3f ms\n", append_only / static_cast<double>(appends.size()));
    return 0;
}
