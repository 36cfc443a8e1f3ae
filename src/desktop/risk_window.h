#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "desktop/window_module.h"
#include "risk/risk.h"

class QLabel;
class QSpinBox;

namespace tovelmark::desktop {

// The final balances of the evenings as bars, with the balance now, the stop value and the loss
// limit marked as lines of their own colour.
class FinalBalanceView : public QWidget {
public:
    explicit FinalBalanceView(QWidget* parent = nullptr);
    void Show(const risk::Estimate* e);

    // A mark's value below the bars ("Grenze 960"), where it is drawn.
    struct MarkLabel {
        QString text;
        QColor colour;
        double x = 0;  // of the mark's line
        int row = 0;   // below the axis' ends, from 0
        QRectF place;  // of its text
    };
    // The marks' values as drawn now: each on the first row under the axis where it meets no
    // other, so that close marks never overprint.
    std::vector<MarkLabel> MarkLabels() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The bars' area, with room below for the axis' ends and `rows` rows of marks.
    QRectF Plot(int rows) const;

    const risk::Estimate* e_ = nullptr;
};

// "Risiko": how evenings that go on from this table end on a fair wheel (risk::Simulate, the same
// figures as `tovelmark-backtest --risiko`): the shares at the stop value (Ziel), at the loss limit
// and open after the evening's length, each with its 95 % interval in large type; the coups until
// the end; the cost beside the house edge; the final balances; one sentence; and, while a stop value is
// set, why it does not make the evening cheaper. A bound switched off shows "aus", no share.
//
// The evenings are played on threads of their own while the window is shown: a first estimate of
// risk::kFirstEstimate evenings, then all risk::kEvenings. Every change of the table (SetTable) or
// of the length cancels what runs and starts anew from a copy of the table, so typing at the table
// never waits for this window. The length is set here ("Abendlänge") and handed to whoever keeps it.
class RiskWindow : public QWidget, public TableWindow {
public:
    RiskWindow(std::int64_t length, std::function<void(std::int64_t)> length_chosen, QWidget* parent = nullptr);
    ~RiskWindow() override;

    QWidget* widget() override { return this; }
    void SetTable(const TableApp& table, std::optional<std::int32_t> loss_limit) override;

    // The evening's length as the user sets it in the window.
    void SetLength(std::int64_t length);
    std::int64_t length() const { return length_; }

    // The figures shown (null before the first), and whether they are the whole number of evenings
    // of the table as it stands (not a first estimate, not of a table since changed).
    const risk::Estimate* estimate() const { return shown_ ? &*shown_ : nullptr; }
    bool complete() const { return complete_ && !dirty_ && !running_; }
    // Writes the figures shown as a self-contained HTML report (risk/html_report.h) to `path`,
    // replacing a regular file there (the dialog asked). Returns the German message of a failure.
    std::optional<QString> SaveReport(const QString& path);
    // The table's error when it cannot play a coup; empty otherwise.
    const QString& problem() const { return problem_; }
    // Waits until the figures of the table as it stands are shown (for tests).
    void Settle();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SaveReportAsked();
    void Changed();
    void Start();
    void FirstArrived(std::uint64_t run, const risk::Estimate& e);
    void Finished(std::uint64_t run, std::optional<risk::Estimate> e, const QString& problem);
    void Present();

    std::int64_t length_;
    std::function<void(std::int64_t)> length_chosen_;
    std::shared_ptr<const TableApp> table_;
    std::optional<std::int32_t> loss_limit_;
    bool dirty_ = false;  // the table or the length changed since the run that runs or is shown began
    bool running_ = false;
    std::uint64_t run_ = 0;  // the run started last
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
    std::optional<risk::Estimate> shown_;
    bool complete_ = false;
    QString problem_;

    QLabel* ends_ = nullptr;
    QLabel* won_ = nullptr;
    QLabel* lost_ = nullptr;
    QLabel* open_ = nullptr;
    QLabel* won_interval_ = nullptr;
    QLabel* lost_interval_ = nullptr;
    QLabel* open_interval_ = nullptr;
    QLabel* coups_ = nullptr;
    QLabel* cost_ = nullptr;
    FinalBalanceView* balances_ = nullptr;
    QLabel* sentence_ = nullptr;
    QLabel* why_ = nullptr;
    QSpinBox* length_box_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace tovelmark::desktop
