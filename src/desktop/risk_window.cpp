/*
 * Shows how simulated evenings at a table end: shares, costs, a histogram of final balances, and a
 * report that can be saved. A change of table or length marks the figures dirty; a worker thread
 * then simulates and posts a first estimate and later the full result back to the window's thread,
 * where all members and widgets are touched. One run goes at a time: a change during a run cancels
 * it, and its end starts the next. While the window is hidden nothing starts by itself until it is
 * shown. Each state change ends in one method that rewrites every label.
 */
#include "desktop/risk_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "desktop/tables_text.h"
#include "output/html_report.h"
#include "platform/safe_file.h"
#include "platform/thread_pool.h"
#include "risk/html_report.h"

namespace tovelmark::desktop {

namespace {

// The first two colour both a share's column and the matching mark in the histogram, so the two
// read as one thing.
const QColor kWon{0x00, 0x80, 0x30};
const QColor kLost{0xc0, 0x10, 0x10};
const QColor kOpen{0x60, 0x60, 0x60};
const QColor kNow{0x20, 0x60, 0xd0};
const QColor kBars{0x90, 0x98, 0xa8};

// Takes a fraction, not a percentage: a share of 0.25 is handed to the formatter as 25.
QString PercentText(double share) { return Text(risk::GermanDecimal(100 * share, 1)) + QStringLiteral(" %"); }

QString Grouped(std::int64_t v) { return Text(risk::GroupedText(v)); }

QLabel* WrappedLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

FinalBalanceView::FinalBalanceView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("finalBalances"));
    setAccessibleName(QStringLiteral("Endsaldo der Abende als Balken"));
    // Up to three rows of marks can stand below the bars. With a line height of 16 they still
    // leave 170 - 36 - 6 - 64 = 64 pixels for the bars at this height.
    setMinimumSize(320, 170);
}

// Keeps the pointer, not a copy: the estimate must stay alive until the next call, and null
// empties the view. Call it again whenever the estimate is replaced.
void FinalBalanceView::Show(const risk::Estimate* e) {
    e_ = e;
    update();
}

// The area of the bars, with the title above it and, below it, one line for the axis' ends plus
// `rows` lines for the marks. With a line height of 16, a view 300 high and two rows, the top is
// 36, the height 300 - 36 - 6 - 48 = 210 and the bottom 246.
QRectF FinalBalanceView::Plot(int rows) const {
    const int line = fontMetrics().height();
    const double top = 4 + 2 * line;
    return QRectF(8, top, width() - 16, height() - top - 6 - (1 + rows) * line);
}

// Works in two passes: the first gives each mark its x and a row, the second sets the vertical
// places, since the height of the plot depends on how many rows came out. Empty without an
// estimate or without bars.
std::vector<FinalBalanceView::MarkLabel> FinalBalanceView::MarkLabels() const {
    std::vector<MarkLabel> labels;
    if (!e_ || e_->final_balance.counts.empty()) return labels;
    const risk::Histogram& h = e_->final_balance;
    const QFontMetrics fm = fontMetrics();
    const int line = fm.height();
    const QRectF plot = Plot(0);  // the rows change the height, never the x of a mark
    // The balances the bars cover together. With a first balance of -100 and 30 bars of width 10
    // it is 300, and a mark at 50 stands at 150.5 / 300 of the plot's width.
    const double span = static_cast<double>(h.counts.size()) * static_cast<double>(h.width);
    struct Mark {
        std::optional<std::int32_t> value;
        QColor colour;
        QString name;
    };
    // The order decides the rows: an earlier mark keeps the upper row and a later one gives way
    // downwards.
    const Mark marks[] = {{e_->balance, kNow, QStringLiteral("jetzt")},
                          {e_->stop_value, kWon, QStringLiteral("Ziel")},
                          {e_->loss_limit, kLost, QStringLiteral("Grenze")}};
    for (const Mark& m : marks) {
        // A stop value or loss limit that is switched off gets no mark.
        if (!m.value) continue;
        // A mark stands in the middle of its value's unit, so it meets the bar of the evenings ending there.
        const double x =
            plot.left() + (static_cast<double>(*m.value) + 0.5 - static_cast<double>(h.first)) / span * plot.width();
        const QString text = m.name + QLatin1Char(' ') + Grouped(*m.value);
        const double w = fm.horizontalAdvance(text) + 4;
        // Centred on the mark, but pushed inwards at the view's edges, so the text can stand
        // beside its dashed line while `x` stays exact.
        const double left = std::clamp(x - w / 2, 2.0, width() - w - 2);
        int row = 0;
        // Two labels in one row meet when less than 4 pixels lie between them. If the first spans
        // 100 to 160, one starting at 162 goes to the next row and one starting at 164 stays.
        const auto meets = [&](int r) {
            return std::any_of(labels.begin(), labels.end(), [&](const MarkLabel& o) {
                return o.row == r && left < o.place.right() + 4 && o.place.left() < left + w + 4;
            });
        };
        while (meets(row)) ++row;
        labels.push_back({text, m.colour, x, row, QRectF(left, 0, w, line)});
    }
    int rows = 0;
    for (const MarkLabel& l : labels) rows = std::max(rows, l.row + 1);
    const double below = Plot(rows).bottom() + 2;
    // The added line skips the axis' ends, so row 0 lies directly under them.
    for (MarkLabel& l : labels) l.place.moveTop(below + line * (1 + l.row));
    return labels;
}

void FinalBalanceView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    const int line = fontMetrics().height();
    p.setPen(palette().text().color());
    p.drawText(QRect(6, 2, width() - 12, line), Qt::AlignLeft, QStringLiteral("Endsaldo der Abende"));
    if (!e_ || e_->final_balance.counts.empty()) return;

    const risk::Histogram& h = e_->final_balance;
    // Below the bars: the axis' ends, then the marks' values on as many rows as they need.
    const std::vector<MarkLabel> labels = MarkLabels();
    // Counted as in MarkLabels, so that Plot gives the same bottom here as the one the labels were
    // placed by.
    int rows = 0;
    for (const MarkLabel& l : labels) rows = std::max(rows, l.row + 1);
    const QRectF plot = Plot(rows);
    // At least 1, so that a histogram with only zero counts does not divide by zero. The tallest
    // bar fills the whole height.
    const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(h.counts.begin(), h.counts.end()));
    const double span = static_cast<double>(h.counts.size()) * static_cast<double>(h.width);
    const auto x_of = [&](double balance) {
        return plot.left() + (balance - static_cast<double>(h.first)) / span * plot.width();
    };
    p.setPen(Qt::NoPen);
    p.setBrush(kBars);
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double from = static_cast<double>(h.first) + static_cast<double>(i) * static_cast<double>(h.width);
        const double bar = static_cast<double>(h.counts[i]) / static_cast<double>(most) * plot.height();
        // Half a pixel is taken off each side, which leaves a gap of one pixel between
        // neighbouring bars.
        p.drawRect(QRectF(x_of(from) + 0.5, plot.bottom() - bar,
                          x_of(from + static_cast<double>(h.width)) - x_of(from) - 1, bar));
    }
    p.setPen(palette().text().color());
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    p.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width() / 2, line), Qt::AlignLeft, Grouped(h.first));
    // The right end is the upper edge of the last bar, one past the last balance it counts: from
    // 0, with 20 bars of width 10, it reads 200 while that bar covers 190 to 199.
    p.drawText(QRectF(plot.center().x(), plot.bottom() + 2, plot.width() / 2, line), Qt::AlignRight,
               Grouped(h.first + static_cast<std::int64_t>(h.counts.size()) * h.width));
    for (const MarkLabel& l : labels) {
        p.setPen(QPen(l.colour, 2, Qt::DashLine));
        p.drawLine(QPointF(l.x, plot.top() - line / 2.0), QPointF(l.x, plot.bottom()));
        p.setPen(l.colour);
        p.drawText(l.place, Qt::AlignCenter, l.text);
    }
}

// The length is brought into the allowed range before anything reads it; `length_chosen` may be
// empty and is not called for this initial value.
RiskWindow::RiskWindow(std::int64_t length, std::function<void(std::int64_t)> length_chosen, QWidget* parent)
    : QWidget(parent, Qt::Window),
      length_(std::clamp<std::int64_t>(length, 1, risk::kLongestLength)),
      length_chosen_(std::move(length_chosen)) {
    setWindowTitle(QStringLiteral("Risiko"));
    ends_ = WrappedLabel(this, QStringLiteral("ends"));

    auto* shares = new QGridLayout;
    // `big` and `interval` are references to the member pointers, so each call fills in the two
    // labels that Present later writes to.
    const auto share_column = [this, shares](int column, const QString& title, const QColor& colour, QLabel*& big,
                                             QLabel*& interval, const QString& name) {
        auto* head = new QLabel(title, this);
        head->setAlignment(Qt::AlignCenter);
        big = new QLabel(QStringLiteral("–"), this);
        big->setObjectName(name);
        big->setAlignment(Qt::AlignCenter);
        QFont font = big->font();
        font.setPointSizeF(font.pointSizeF() * 2.2);
        font.setBold(true);
        big->setFont(font);
        QPalette palette = big->palette();
        palette.setColor(QPalette::WindowText, colour);
        big->setPalette(palette);
        head->setPalette(palette);
        interval = new QLabel(this);
        interval->setObjectName(name + QStringLiteral("Interval"));
        interval->setAlignment(Qt::AlignCenter);
        shares->addWidget(head, 0, column);
        shares->addWidget(big, 1, column);
        shares->addWidget(interval, 2, column);
    };
    share_column(0, QStringLiteral("am Ziel"), kWon, won_, won_interval_, QStringLiteral("won"));
    share_column(1, QStringLiteral("an der Verlustgrenze"), kLost, lost_, lost_interval_, QStringLiteral("lost"));
    share_column(2, QStringLiteral("offen"), kOpen, open_, open_interval_, QStringLiteral("open"));

    coups_ = WrappedLabel(this, QStringLiteral("coups"));
    cost_ = WrappedLabel(this, QStringLiteral("cost"));
    balances_ = new FinalBalanceView(this);
    sentence_ = WrappedLabel(this, QStringLiteral("sentence"));
    QFont bold = sentence_->font();
    bold.setBold(true);
    sentence_->setFont(bold);
    why_ = WrappedLabel(this, QStringLiteral("why"));
    why_->setText(Text(risk::StopExplanation()));

    length_box_ = new QSpinBox(this);
    length_box_->setObjectName(QStringLiteral("length"));
    length_box_->setRange(1, static_cast<int>(risk::kLongestLength));
    // Set before the signal is connected, so the initial value does not come back through
    // SetLength.
    length_box_->setValue(static_cast<int>(length_));
    length_box_->setSuffix(QStringLiteral(" Coups"));
    length_box_->setGroupSeparatorShown(true);
    length_box_->setKeyboardTracking(false);  // Enter, the arrows or leaving the field
    connect(length_box_, &QSpinBox::valueChanged, this, [this](int value) { SetLength(value); });
    status_ = WrappedLabel(this, QStringLiteral("status"));
    auto* bar = new QHBoxLayout;
    auto* length_label = new QLabel(QStringLiteral("&Abendlänge seit dem letzten Reset:"), this);
    length_label->setBuddy(length_box_);
    bar->addWidget(length_label);
    bar->addWidget(length_box_);
    bar->addStretch(1);
    auto* report = new QPushButton(QStringLiteral("Be&richt speichern …"), this);
    report->setObjectName(QStringLiteral("saveReport"));
    connect(report, &QPushButton::clicked, this, [this] { SaveReportAsked(); });
    bar->addWidget(report);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(ends_);
    layout->addLayout(shares);
    layout->addWidget(coups_);
    layout->addWidget(cost_);
    layout->addWidget(balances_, 1);
    layout->addWidget(sentence_);
    layout->addWidget(why_);
    layout->addWidget(rule);
    layout->addLayout(bar);
    layout->addWidget(status_);
    resize(560, 660);
    // Has to come last, as it writes to labels and to the view created above.
    Present();
}

// Returns the text of the failure, or nothing on success. It writes whatever estimate is held,
// which may be the first one while the full run is still going, and replaces an existing file.
std::optional<QString> RiskWindow::SaveReport(const QString& path) {
    if (!shown_) return QStringLiteral("Noch keine Abende zum Speichern.");
    const risk::ReportContext context{"dieser Tisch im Fenster", "",
                                      "tovelmark " TOVELMARK_VERSION " (Fenster „Risiko“)", output::html::Now()};
    if (const auto failure = WriteWholeFile(QFile::encodeName(path).toStdString(), risk::HtmlReport(*shown_, context),
                                            Existing::Replace)) {
        return QString::fromStdString(failure->message);
    }
    return std::nullopt;
}

void RiskWindow::SaveReportAsked() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Bericht speichern"), QStringLiteral("risiko.html"),
                                     QStringLiteral("HTML-Bericht (*.html)"));
    // An empty path means that the dialog was cancelled.
    if (path.isEmpty()) return;
    if (const auto error = SaveReport(path)) QMessageBox::warning(this, QStringLiteral("Bericht speichern"), *error);
}

// The worker posts to this window, so it has to end before the members go; destroying a thread
// that is still joinable would also end the program. Calls already queued for the window are
// dropped by Qt when the object dies.
RiskWindow::~RiskWindow() {
    if (cancel_) cancel_->store(true);
    if (worker_.joinable()) worker_.join();
}

void RiskWindow::SetTable(const TableApp& table, std::optional<std::int32_t> loss_limit) {
    // A new constant object for each change: a running worker holds its own reference to the
    // earlier one, so replacing the pointer here neither alters nor frees what it reads.
    table_ = std::make_shared<const TableApp>(table, nullptr);
    loss_limit_ = loss_limit;
    Changed();
}

void RiskWindow::SetLength(std::int64_t length) {
    length = std::clamp<std::int64_t>(length, 1, risk::kLongestLength);
    // When the box differs, its signal enters this method again, and the inner call stores the
    // length and reports it. The outer call then finds the length equal at the next line and
    // returns, so a change from 500 to 800 is reported and simulated once.
    if (length_box_->value() != length) length_box_->setValue(static_cast<int>(length));  // calls back
    if (length == length_) return;
    length_ = length;
    if (length_chosen_) length_chosen_(length);
    Changed();
}

// Every change of the input ends here. Dirty stays set until Start takes up the new input, and
// meanwhile marks results still on their way as outdated.
void RiskWindow::Changed() {
    dirty_ = true;
    if (running_) {
        cancel_->store(true);  // Finished starts anew
    } else if (isVisible()) {
        Start();
    }
    Present();
}

void RiskWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Catches up on changes made while the window was hidden. With a run still going, Finished
    // does it instead.
    if (dirty_ && !running_) Start();
}

// Does nothing during a run, without a change or without a table. When `running_` is false the
// earlier worker has been joined, which the assignment to `worker_` below relies on: assigning
// over a joinable thread ends the program.
void RiskWindow::Start() {
    if (running_ || !dirty_ || !table_) return;
    dirty_ = false;
    running_ = true;
    const std::uint64_t run = ++run_;
    // Each run gets its own flag, shared with its worker, so cancelling one run cannot carry over
    // to the next.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    risk::Options options;
    options.loss_limit = loss_limit_;
    options.length = length_;
    options.threads = MachineThreads();
    // The worker gets its input by value and uses `this` only as the target of queued calls, so it
    // needs no lock on the members.
    worker_ = std::thread([this, run, options, table = table_, cancel = cancel_] {
        std::optional<risk::Estimate> result;
        QString problem;
        // An exception that left the thread's function would end the program, so it is turned into
        // text and reported like a result.
        try {
            result = risk::Simulate(*table, options, cancel.get(), [this, run](const risk::Estimate& first) {
                QMetaObject::invokeMethod(
                    this, [this, run, first] { FirstArrived(run, first); }, Qt::QueuedConnection);
            });
        } catch (const risk::TableError& e) {
            problem = QStringLiteral("Der Tisch spielt keinen Coup: %1").arg(QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
        }
        // Posted even after a failure or a cancelled run, since only Finished clears `running_`.
        // It is queued after the first estimate and so arrives after it.
        QMetaObject::invokeMethod(
            this, [this, run, result, problem] { Finished(run, result, problem); }, Qt::QueuedConnection);
    });
    Present();
}

void RiskWindow::FirstArrived(std::uint64_t run, const risk::Estimate& e) {
    if (run != run_ || dirty_) return;  // of a table changed since
    shown_ = e;
    complete_ = false;
    problem_.clear();
    Present();
}

// Runs on the window's thread. The join is short, as posting this call was the worker's last act.
void RiskWindow::Finished(std::uint64_t run, std::optional<risk::Estimate> e, const QString& problem) {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    // The outcome of a run whose input has changed since is dropped, and the figures held before
    // stay until the next run delivers. A run with neither estimate nor problem also leaves them
    // as they are.
    if (run == run_ && !dirty_) {
        problem_ = problem;
        if (e) {
            shown_ = std::move(e);
            complete_ = true;
        } else if (!problem.isEmpty()) {
            shown_.reset();
        }
    }
    // Must follow the clearing of `running_`, or Start would return at once.
    if (dirty_ && isVisible()) Start();
    Present();
}

// Blocks until no run is going and none is due, even in a hidden window, where Changed would not
// start one. Call it on the window's thread.
void RiskWindow::Settle() {
    for (;;) {
        if (running_) {
            worker_.join();
            // Delivers the calls the worker queued without waiting for the event loop. Finished is
            // among them and clears `running_`; without it the loop would join the same thread
            // twice.
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        } else if (dirty_ && table_) {
            Start();
        } else {
            return;
        }
    }
}

// Rewrites everything from the current state, so it may be called at any time and as often as
// needed once the widgets exist.
void RiskWindow::Present() {
    const risk::Estimate* e = estimate();
    const QString seed = QStringLiteral("Seed %1").arg(e ? e->seed : wheel::FairWheel::kDefaultSeed);
    QString status;
    if (running_ || dirty_) {
        status = e && !complete_ && !dirty_
                     ? QStringLiteral("%1 · erste Schätzung aus %2 Abenden, %3 werden gerechnet …")
                           .arg(seed, Grouped(static_cast<std::int64_t>(e->evenings)),
                                Grouped(static_cast<std::int64_t>(risk::kEvenings)))
                     : QStringLiteral("%1 · %2 faire Abende werden gerechnet …")
                           .arg(seed, Grouped(static_cast<std::int64_t>(risk::kEvenings)));
    } else if (e) {
        status = QStringLiteral("%1 · %2 faire Abende").arg(seed, Grouped(static_cast<std::int64_t>(e->evenings)));
    } else {
        status = seed;
    }
    status_->setText(status);

    // A problem takes precedence over the text of an estimate.
    if (!problem_.isEmpty()) {
        ends_->setText(problem_);
    } else if (e) {
        ends_->setText(Text(risk::EndsText(*e)));
    } else {
        ends_->setText(QStringLiteral("Die Abende werden gespielt …"));
    }
    // A bound that is switched off is no share of 0 %: it reads "aus".
    // A screen reader says what a share means, not only its figure.
    const auto share = [](QLabel* big, QLabel* interval, const risk::Share* s, bool off, const QString& meaning) {
        big->setText(off ? QStringLiteral("aus") : s ? PercentText(s->share) : QStringLiteral("–"));
        interval->setText(off ? QStringLiteral("ausgeschaltet")
                          : s ? QStringLiteral("95 %: %1 bis %2").arg(PercentText(s->low), PercentText(s->high))
                              : QString());
        big->setAccessibleName(meaning + QStringLiteral(": ") +
                               (off ? QStringLiteral("aus")
                                : s ? PercentText(s->share)
                                    : QStringLiteral("noch offen")));
        big->setAccessibleDescription(off ? QString() : interval->text());
    };
    // Off is known only from an estimate; before there is one, the column shows a dash.
    share(won_, won_interval_, e ? &e->won : nullptr, e && !e->stop_value,
          QStringLiteral("Anteil der Abende, die am Ziel enden"));
    share(lost_, lost_interval_, e ? &e->lost : nullptr, e && !e->loss_limit,
          QStringLiteral("Anteil der Abende, die an der Verlustgrenze enden"));
    share(open_, open_interval_, e ? &e->open : nullptr, false,
          QStringLiteral("Anteil der Abende, die nach der Abendlänge offen enden"));
    // Why the stop value does not make the evening cheaper: said only while there is one.
    why_->setVisible(e && e->stop_value);
    // The texts and bars of an earlier estimate must not stay; the view in particular has to let
    // go of its pointer.
    if (!e) {
        coups_->clear();
        cost_->clear();
        sentence_->clear();
        balances_->Show(nullptr);
        return;
    }
    coups_->setText(Text(risk::CoupsText(*e)));
    cost_->setText(Text(risk::CostText(*e)));
    sentence_->setText(Text(risk::Sentence(*e)));
    balances_->Show(e);
}

}  // namespace tovelmark::desktop
