#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/anytime.h"
#include "desktop/window_module.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tovelmark::desktop {

// The wheel as a ring of its 37 pockets in wheel order: the outer band in the pocket's colour with
// its number, the inner band shaded by the number's z-score (blue below the expectation, red
// above, white at it; full colour at |z| ≥ 3), the marked sector as an orange arc outside, and a
// legend below.
class WheelView : public QWidget {
public:
    explicit WheelView(QWidget* parent = nullptr);
    void Show(const analysis::Analysis* a, const analysis::SectorStat* marked);
    // The inner band's colour for a z-score.
    static QColor Shade(double z);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const analysis::Analysis* a_ = nullptr;
    const analysis::SectorStat* marked_ = nullptr;
};

// The counts of 0 … 36 as bars in the pockets' colours, with the expected count as a line and the
// band a fair wheel keeps 95 % of the counts in (expected ± 1.96 standard deviations).
class CountsView : public QWidget {
public:
    explicit CountsView(QWidget* parent = nullptr);
    void Show(const analysis::Analysis* a);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const analysis::Analysis* a_ = nullptr;
};

// "Kesselanalyse": the analysis of the table's spins (analysis::Analyse, the same figures as
// `tovelmark-analyse`). Tab "Kessel": the wheel and the counts, the best sector of a chosen width
// marked (at first the width with the most evidence). Tab "Tests": every test with its p-value
// and a verdict in plain German, "Spielbar?" and why few spins prove little. Tab "Zahlen": the
// table of the 37 numbers.
//
// The spins follow the session as they come (SetRows, Append, TruncateTo); the analysis runs on a
// thread of its own a moment after the last change and only while the window is shown, so that a
// million spins or fast typing never stop the table window. What is shown is always one whole
// analysis of the spins named in the status line.
//
// Above the tabs stand two verdicts: the anytime verdict (analysis::AnytimeEvidence, brought up to
// date with every spin as it comes, at once), which a player may watch after every spin, and the
// fixed-sample "Gesamturteil" of the analysis, labelled as valid for a single look.
class AnalysisWindow : public QWidget, public SessionWindow {
public:
    explicit AnalysisWindow(SavePathPresenter ask_path = {}, QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    QWidget* widget() override { return this; }
    void SetRows(const std::vector<session::CoupRow>& rows) override;
    void Append(const session::CoupRow& row) override;
    void TruncateTo(std::size_t coups) override;
    void SetLines(std::int32_t, std::optional<std::int32_t>) override {}

    // The spins of the run, oldest first.
    const std::vector<int>& spins() const { return spins_; }
    // The analysis shown, of shown_spins() spins; null before the first.
    const analysis::Analysis* analysis() const { return shown_.get(); }
    std::size_t shown_spins() const { return shown_spins_; }
    // The anytime verdict of spins() as shown.
    analysis::AnytimeVerdict anytime() const { return evidence_.Verdict(); }
    // The width of the marked sector.
    int marked_width() const;
    // Waits for the analysis of the current spins and shows it (for tests).
    void Settle();

    // Writes the "Kessel" tab as PNG, or SVG when the path ends in ".svg"; a path without either
    // ending gets ".png". Returns the German message of a failure, nullopt on success.
    std::optional<QString> SaveImage(const QString& path);
    // Writes the analysis shown as a self-contained HTML report (analysis/html_report.h) to `path`,
    // replacing a regular file there (the dialog asked). Returns the German message of a failure.
    std::optional<QString> SaveReport(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Changed();
    void Start();
    void Finished(std::shared_ptr<const analysis::Analysis> result, std::size_t spins);
    void Present();
    void PresentAnytime();
    void MarkWidth(int width);
    void SaveImageAsked();
    void SaveReportAsked();

    SavePathPresenter ask_path_;
    std::vector<int> spins_;
    analysis::AnytimeEvidence evidence_;  // of spins_, always
    std::shared_ptr<const analysis::Analysis> shown_;
    std::size_t shown_spins_ = 0;
    bool dirty_ = true;       // spins_ changed since the analysis that runs or is shown began
    bool running_ = false;
    bool width_chosen_ = false;  // the user chose the sector width; else the one with the most evidence
    std::thread worker_;

    QTimer* delay_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* picture_ = nullptr;
    WheelView* wheel_ = nullptr;
    CountsView* counts_ = nullptr;
    QComboBox* width_ = nullptr;
    QLabel* sector_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* tests_ = nullptr;
    QLabel* spielbar_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* anytime_ = nullptr;       // the anytime verdict, heading the window
    QLabel* anytime_note_ = nullptr;  // what it means, in plain German
    QLabel* overall_ = nullptr;       // the fixed-sample verdict over all tests, above the tabs
    QTableWidget* numbers_ = nullptr;
};

}  // namespace tovelmark::desktop
