/*
 * Runs a backtest from a form and shows its outcome. The table's setting becomes a grid,
 * optionally varied by the form's fields; files and the table's own coups become permanences; a
 * worker thread plays the sweep on private copies of both and posts its end back to the window's
 * thread, where the rows are ranked and shown. Choosing a row starts a second thread that replays
 * two evenings for the pictures. Widgets are touched on the window's thread alone, and both
 * threads are joined before the window goes. Export, report, command and apply work from the last
 * completed run, not from the form's present state.
 */
#include "desktop/backtest_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <exception>

#include "backtest/comparison.h"
#include "backtest/csv_writer.h"
#include "backtest/html_report.h"
#include "backtest/json_writer.h"
#include "backtest/kept_grid.h"
#include "backtest/statistics.h"
#include "backtest/thread_pool.h"
#include "core/table_state.h"
#include "desktop/backtest_pictures.h"
#include "desktop/tables_text.h"
#include "output/html_report.h"
#include "output/sha256.h"
#include "platform/conversion.h"
#include "platform/safe_file.h"
#include "session/kept_settings.h"
#include "wheel/fair_wheel.h"

namespace tovelmark::desktop {

using backtest::Grid;
using backtest::Permanence;
using backtest::Row;

// One sweep with its own copies of grid and coups, so edits in the form do not reach a run under
// way. Worker, window and replay thread share it by shared_ptr, and it lives until the last of
// them lets go. During the sweep the two threads meet only in `progress`; `result` and `problem`
// are written by the worker and read after it was joined.
struct BacktestWindow::Run {
    Grid grid;
    // The files come first in list order, then the table's coups if they play, so permanences[i]
    // belongs to names[i] for each i below names.size(). Inputs and CommandText count on this
    // order.
    std::vector<Permanence> permanences;
    std::vector<std::string> names;  // the files as the command names them, the table's coups last
    // Fair-wheel repetitions for each setting; 0 means no comparison.
    std::uint64_t replicates = 0;
    std::uint64_t seed = wheel::FairWheel::kDefaultSeed;
    backtest::ShardWork work;
    double total = 0;  // spins to play: real and fair runs
    backtest::Progress progress;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    backtest::SweepResult result;
    QString problem;
    // True when the expected counts in use are those in the kept settings file, so that a command
    // can refer to the file for them.
    bool uses_kept_file = false;
};

namespace {

// The runs the window plays at most; more belong on the command line or a cluster.
constexpr std::uint64_t kMostRuns = 1'000'000;
// Above this many spins to play the command for a cluster is offered too.
constexpr double kClusterSpins = 5e10;
// Limits the field alone; kMostRuns still applies to the product. Ten settings with 100,000
// repetitions make 10 × 100,001 = 1,000,010 runs and are refused, nine make 900,009 and may start.
constexpr int kMostReplicates = 100'000;

const QString kTableCoups = QStringLiteral("die Coups dieses Tisches");

// The parser's message without the option it names: the field stands for it.
QString FieldMessage(const std::string& message) {
    // "--stop: text" becomes "text". A message that does not begin with "--" is left whole, even
    // when it contains ": ".
    const std::size_t colon = message.find(": ");
    if (message.starts_with("--") && colon != std::string::npos) return Text(message.substr(colon + 2));
    return Text(message);
}

QString Percent(double share) { return ShownDecimal(100 * share, 1) + QStringLiteral(" %"); }

// Rounds to whole seconds and shows minutes:seconds without hours: 125.6 gives 126 and "2:06",
// 3,725 gives "62:05".
QString Duration(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Takes the natural logarithm. Below a million the value itself is shown; from there on it is a
// power of ten, so a huge E never has to be computed and cannot overflow: 23.03 / ln 10 = 10.0 is
// shown as 10 to the power of 10,0.
QString ShownEvidence(double log_evidence) {
    if (log_evidence < std::log(1e6)) return ShownDecimal(std::exp(log_evidence), 2);
    return QStringLiteral("10^%1").arg(ShownDecimal(log_evidence / std::log(10.0), 1));
}

// The parts of a row's setting in words: stop, loss limit, gates, placement, game limits,
// evening, expected counts (the last only when not the standard ones).
QStringList SettingParts(const Row& r) {
    // The list has the same seven places for every row, since VariedParts and SettingWords compare
    // and pick by position. A new part needs its entry for every row too.
    QStringList parts;
    parts << (r.stop == "aus" ? QStringLiteral("ohne Stop") : QStringLiteral("Stop bei %1").arg(Text(r.stop)));
    parts << (r.loss_limit == "aus" ? QStringLiteral("ohne Verlustgrenze")
                                    : QStringLiteral("Grenze %1").arg(Text(r.loss_limit)));
    parts << QStringLiteral("Vergleich %1").arg(Text(r.gates));
    parts << QStringLiteral("setzt %1").arg(Text(r.placement));
    parts << QStringLiteral("Spiel %1–%2").arg(Text(r.game_start), Text(r.game_end));
    if (r.session == "datei") {
        parts << QStringLiteral("ein Abend je Datei");
    } else if (r.session == "regel") {
        parts << QStringLiteral("Abend bis Stop oder Grenze");
    } else {
        parts << QStringLiteral("Abend %1 Coups").arg(Text(r.session));
    }
    // The empty text holds the place of the standard counts; SettingWords leaves it out when
    // joining.
    parts << (r.expected == "standard" ? QString() : QStringLiteral("Erwartung %1").arg(Text(r.expected)));
    return parts;
}

// The setting of a row in words; with `varied` only the parts in which the rows differ.
QString SettingWords(const Row& r, const std::vector<bool>* varied = nullptr) {
    // `varied` must have one entry per part, as VariedParts gives for a non-empty table. If
    // nothing is left to show, as with a single row, the whole setting is named instead; that
    // second call has no filter and its first part is never empty, so it goes no deeper.
    const QStringList parts = SettingParts(r);
    QStringList shown;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].isEmpty() && (!varied || (*varied)[static_cast<std::size_t>(i)])) shown << parts[i];
    }
    return shown.isEmpty() ? SettingWords(r) : shown.join(QStringLiteral(", "));
}

// Which parts of the setting (SettingParts) differ between the rows.
std::vector<bool> VariedParts(const std::vector<Row>& rows) {
    // Comparing with the first row is enough: if two rows differ in a part, at least one of them
    // differs from the first. No rows give an empty vector.
    std::vector<bool> varied;
    if (rows.empty()) return varied;
    const QStringList first = SettingParts(rows.front());
    varied.assign(static_cast<std::size_t>(first.size()), false);
    for (const Row& r : rows) {
        const QStringList parts = SettingParts(r);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i] != first[i]) varied[static_cast<std::size_t>(i)] = true;
        }
    }
    return varied;
}

QString Verdict(const Row& r) {
    // Asked first, because a setting that never staked has nothing to judge.
    if (r.staked_coups == 0) return QStringLiteral("setzt nie");
    return r.significant ? QStringLiteral("schlägt den Hausvorteil") : QStringLiteral("kein Vorteil belegt");
}

// No fair evenings give nullopt rather than a division by zero, and ShowResults then writes a
// dash.
std::optional<double> FairMean(const Row& r) {
    if (r.baseline_sessions <= 0) return std::nullopt;
    return static_cast<double>(r.baseline_net) / static_cast<double>(r.baseline_sessions);
}

// A cell that sorts by a number rather than by its text.
class NumberItem final : public QTableWidgetItem {
public:
    NumberItem(const QString& text, double key) : QTableWidgetItem(text) {
        setData(Qt::UserRole, key);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // QTableWidget sorts through this operator. Comparing the shown texts would put "10" before
    // "9" and could not order intervals or dashes.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

struct Column {
    QString title;
    QString tip;
};

// The order here must match the order in which ShowResults pushes its cells, as title and value
// meet only by position. The two fair-wheel columns come last in both places.
const std::vector<Column>& Columns(bool baseline) {
    static const std::vector<Column> plain = {
        {QStringLiteral("Einstellung"), QStringLiteral("Die Einstellung dieses Laufs in Worten.")},
        {QStringLiteral("Abende"),
         QStringLiteral("Wie viele Abende gespielt wurden: ein Abend endet am Stoppwert (gewonnen), unter der "
                        "Verlustgrenze (verloren) oder nach seiner Länge in Coups (offen).")},
        {QStringLiteral("gewonnen"),
         QStringLiteral("Anteil der Abende, die am Stoppwert endeten, mit dem 95-%-Intervall (Wilson) in "
                        "Klammern.")},
        {QStringLiteral("Netto je Abend"), QStringLiteral("Mittleres Netto eines Abends in Stücken.")},
        {QStringLiteral("je 1.000 Coups"), QStringLiteral("Netto in Stücken je 1.000 gespielte Coups.")},
        {QStringLiteral("Urteil"),
         QStringLiteral("„schlägt den Hausvorteil“ nur, wenn der E-Wert die Schwelle des ganzen Rasters "
                        "erreicht (siehe E); sonst ist kein Vorteil belegt.")},
        {QStringLiteral("E"),
         QStringLiteral("E-Wert: das Vermögen eines Wettenden, der bei jedem Coup mit Einsatz einen Anteil "
                        "seines Vermögens zu fairen Quoten auf die Zahlen des Tisches setzt und aufhört, "
                        "sobald er die Schwelle des Rasters erreicht; gemessen am Ende des Laufs. Auf einem "
                        "fairen Kessel ist E im Mittel höchstens 1 und erreicht 1/α höchstens mit "
                        "Wahrscheinlichkeit α, unter jeder Stoppregel, Verlustgrenze und Abendregel.")},
    };
    // Copies `plain`, which therefore has to be initialised first. Both lists are built once and
    // live as long as the program, so returning a reference is fine.
    static const std::vector<Column> with_fair = [] {
        std::vector<Column> c = plain;
        c.push_back({QStringLiteral("fair gewonnen"),
                     QStringLiteral("Anteil gewonnener Abende derselben Einstellung auf dem fairen Kessel.")});
        c.push_back({QStringLiteral("fair Netto je Abend"),
                     QStringLiteral("Mittleres Netto eines Abends derselben Einstellung auf dem fairen Kessel.")});
        return c;
    }();
    return baseline ? with_fair : plain;
}

// Every figure of a row, one per line, for its tooltip and the detail pane.
QString FullRow(const Row& r) {
    QStringList lines;
    const auto add = [&lines](const QString& name, const QString& value) {
        lines << QStringLiteral("%1: %2").arg(name, value);
    };
    // A figure without a value is written as a dash, so it cannot be mistaken for 0.
    const auto optional_decimal = [](const std::optional<double>& v, int decimals) {
        return v ? ShownDecimal(*v, decimals) : QStringLiteral("–");
    };
    add(QStringLiteral("Lauf"), QString::number(r.run));
    add(QStringLiteral("Einstellung"), SettingWords(r));
    add(QStringLiteral("Coups"), ShownWhole(r.coups));
    add(QStringLiteral("Coups mit Einsatz"), ShownWhole(r.staked_coups));
    add(QStringLiteral("Einsatz / Gewinn / Netto"),
        QStringLiteral("%1 / %2 / %3").arg(ShownWhole(r.units_staked), ShownWhole(r.units_won), ShownWhole(r.net)));
    // The interval is given only along with a rate. The added words mark rows for which
    // meaningful() is false, where stop or limit distorts the rate per unit.
    add(QStringLiteral("Rendite je Stück"),
        r.rate ? QStringLiteral("%1 % (95 %: %2 bis %3 %)%4")
                     .arg(ShownDecimal(100 * *r.rate, 2), ShownDecimal(100 * r.low.value_or(0), 2),
                          ShownDecimal(100 * r.high.value_or(0), 2),
                          r.meaningful() ? QString() : QStringLiteral(" – durch Stop oder Grenze verzerrt"))
               : QStringLiteral("–"));
    add(QStringLiteral("Abende gewonnen / verloren / offen"), QStringLiteral("%1 / %2 / %3")
                                                                  .arg(ShownWhole(r.sessions_won))
                                                                  .arg(ShownWhole(r.sessions_lost))
                                                                  .arg(ShownWhole(r.sessions_open)));
    add(QStringLiteral("Netto je Abend"),
        r.session_mean ? QStringLiteral("%1 (95 %: %2 bis %3)")
                             .arg(ShownDecimal(*r.session_mean, 1), optional_decimal(r.session_low, 1),
                                  optional_decimal(r.session_high, 1))
                       : QStringLiteral("–"));
    if (r.session_median) {
        add(QStringLiteral("Abendnetto Median / 5 % / 95 %"), QStringLiteral("%1 / %2 / %3")
                                                                  .arg(ShownWhole(*r.session_median))
                                                                  .arg(ShownWhole(r.session_p5.value_or(0)))
                                                                  .arg(ShownWhole(r.session_p95.value_or(0))));
    }
    add(QStringLiteral("größter Rückgang (Drawdown)"), ShownWhole(r.max_drawdown));
    add(QStringLiteral("längste Serie ohne Gewinn"), ShownWhole(r.longest_dry) + QStringLiteral(" Coups mit Einsatz"));
    add(QStringLiteral("Stopps / Verlustgrenze erreicht"),
        QStringLiteral("%1 / %2").arg(ShownWhole(r.stops), ShownWhole(r.loss_limits)));
    add(QStringLiteral("E-Wert"), ShownEvidence(r.log_evidence) + QStringLiteral(" – ") + Verdict(r));
    // z and p appear only for rows that tested_p() admits; the E-value above them is shown for
    // every row.
    if (r.tested_p()) {
        add(QStringLiteral("z / p (Test fester Länge)"),
            QStringLiteral("%1 / %2").arg(optional_decimal(r.z, 2), optional_decimal(r.p, 4)));
    }
    if (r.baseline_runs > 0) {
        add(QStringLiteral("fairer Kessel"), QStringLiteral("%1 Wiederholungen, Anteil mit so hohem Netto %2 (Basis p)")
                                                 .arg(ShownWhole(r.baseline_runs), optional_decimal(r.baseline_p, 4)));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Makes one argument of a POSIX shell command. Texts of harmless characters stay bare; an empty
// text becomes two quotes, since it would otherwise vanish from the command. Bytes outside the
// list, such as blanks or those of an umlaut, cause quoting: a b.txt becomes 'a b.txt'.
std::string ShellQuoted(const std::string& argument) {
    const bool plain = !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./,:+=@%").find(c) != std::string_view::npos;
    });
    if (plain) return argument;
    std::string quoted = "'";
    for (char c : argument) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting opened again: it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

BacktestWindow::BacktestWindow(BacktestStart start, BacktestHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), start_(std::move(start)), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Backtest"));
    setAcceptDrops(true);
    // The grid must be ready before Build, which fills the form's fields from it. If the table's
    // settings cannot be turned into one, table_grid_ stays empty, the reason is shown in the form
    // and grid() returns nothing, so no run can start.
    try {
        Grid grid = backtest::KeptGrid(session::KeptSettings{
            start_.settings, session::LossLimitSetting{start_.loss_limit.has_value(), start_.loss_limit.value_or(0)}});
        // Stop and evening length come from the start values handed to the window and replace what
        // KeptGrid set.
        grid.stops = {start_.stop};
        grid.sessions = {backtest::SessionRule{backtest::SessionRule::Kind::Length, start_.evening_length}};
        // The command has no option for single expected counts; it can only point to the kept
        // settings. So the file is read, and it counts only when it reads without a problem and
        // holds the very counts the table uses.
        if (grid.expected.front().name != "standard" && start_.settings_file) {
            const session::KeptSettingsReading kept = session::LoadKeptSettings(*start_.settings_file);
            uses_kept_file_ = !kept.problem && kept.kept.settings.expected == start_.settings.expected;
        }
        table_grid_ = std::move(grid);
    } catch (const backtest::InputError& e) {
        table_problem_ = FieldMessage(e.what());
    } catch (const ConversionError& e) {
        table_problem_ = QStringLiteral("Eine Einstellung des Tisches ist keine ganze Zahl: %1").arg(Text(e.what()));
    }
    Build();
    AddFiles(start_.files);
    FormChanged();
}

// Cancels before joining, so that the wait need not last for the whole sweep. A std::thread
// destroyed while still joinable ends the program, so both threads must be joined here; a call
// still queued for the window is dropped by Qt along with it.
BacktestWindow::~BacktestWindow() {
    if (run_) run_->progress.cancel.store(true);
    if (worker_.joinable()) worker_.join();
    StopTraces();
}

void BacktestWindow::Build() {
    // Two pages, so that the window is usable on a small screen: what to play, and the result; each
    // scrolls on its own, and the run's row below them stays in view.
    const auto scrolled = [](QWidget* page, const QSize& least, const QString& name) {
        // The scroll area stretches its page to the window but not below this size; from there on
        // it shows scroll bars.
        page->setMinimumSize(least);
        auto* area = new QScrollArea;
        area->setAccessibleName(name);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(page);
        return area;
    };
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pages"));
    tabs_->setAccessibleName(QStringLiteral("Seiten des Backtests"));
    auto* setup = new QWidget;
    auto* setup_layout = new QVBoxLayout(setup);
    setup_layout->addWidget(BuildInputs(), 1);
    setup_layout->addWidget(BuildForm());
    tabs_->addTab(scrolled(setup, QSize(540, 480), QStringLiteral("Seite „Coups und Einstellungen“")),
                  QStringLiteral("Coups und Einstellungen"));
    tabs_->addTab(scrolled(BuildResults(), QSize(540, 420), QStringLiteral("Seite „Ergebnis“")),
                  QStringLiteral("Ergebnis"));

    auto* run_row = new QHBoxLayout;
    start_button_ = new QPushButton(QStringLiteral("&Starten"), this);
    start_button_->setObjectName(QStringLiteral("start"));
    start_button_->setDefault(true);
    connect(start_button_, &QPushButton::clicked, this, [this] { Start(); });
    cancel_button_ = new QPushButton(QStringLiteral("Abbrec&hen"), this);
    cancel_button_->setObjectName(QStringLiteral("cancel"));
    cancel_button_->setEnabled(false);
    connect(cancel_button_, &QPushButton::clicked, this, [this] { Cancel(); });
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    // Steps of a thousandth move the bar more smoothly than whole percents; "%p" still prints the
    // percentage of this range.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p %"));
    bar_->setAccessibleName(QStringLiteral("Fortschritt"));
    speed_ = new QLabel(this);
    speed_->setObjectName(QStringLiteral("speed"));
    run_row->addWidget(start_button_);
    run_row->addWidget(cancel_button_);
    run_row->addWidget(bar_, 1);
    run_row->addWidget(speed_);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { ShowProgress(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->addWidget(tabs_, 1);
    layout->addLayout(run_row);
    resize(760, 600);
}

QWidget* BacktestWindow::BuildInputs() {
    auto* box = new QGroupBox(QStringLiteral("Gespielte Coups"), this);
    auto* layout = new QVBoxLayout(box);
    files_ = new QListWidget(box);
    files_->setObjectName(QStringLiteral("files"));
    files_->setAccessibleName(QStringLiteral("Permanenzen"));
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    files_->setToolTip(
        QStringLiteral("Permanenzen, gespeicherte Sitzungen und Journale; Dateien lassen sich auch "
                       "aus dem Dateimanager hierher ziehen."));
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Dateien …"), box);
    add->setObjectName(QStringLiteral("addFiles"));
    connect(add, &QPushButton::clicked, this, [this] {
        // Each hook may be empty, and its button then does nothing.
        if (hooks_.ask_files) AddFiles(hooks_.ask_files(this));
    });
    auto* folder = new QPushButton(QStringLiteral("&Ordner …"), box);
    folder->setObjectName(QStringLiteral("addFolder"));
    connect(folder, &QPushButton::clicked, this, [this] {
        if (!hooks_.ask_folder) return;
        // A folder goes the same way as a file, since AddFiles expands folders itself. An empty
        // path means that nothing was chosen.
        if (const QString path = hooks_.ask_folder(this); !path.isEmpty()) AddFiles({path});
    });
    auto* remove = new QPushButton(QStringLiteral("Entfer&nen"), box);
    remove->setObjectName(QStringLiteral("removeFiles"));
    connect(remove, &QPushButton::clicked, this, [this] {
        std::vector<int> gone;
        for (const QListWidgetItem* item : files_->selectedItems()) gone.push_back(files_->row(item));
        // Removes from the highest row down, because each erase shifts the rows behind it. For
        // rows 1 and 3, erasing 1 first would make the later erase of 3 hit the former row 4. List
        // rows serve as indices of inputs_, as ListInputs adds one item per input in the same
        // order.
        std::sort(gone.rbegin(), gone.rend());
        for (int row : gone) inputs_.erase(inputs_.begin() + row);
        ListInputs();
        FormChanged();
    });
    buttons->addWidget(add);
    buttons->addWidget(folder);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    table_box_ = new QCheckBox(QStringLiteral("Auch %1 &mitspielen").arg(kTableCoups), box);
    table_box_->setObjectName(QStringLiteral("tableCoups"));
    // table_coups_ changes only through this signal, so the box and the value agree however the
    // box was switched.
    connect(table_box_, &QCheckBox::toggled, this, [this](bool on) {
        table_coups_ = on;
        FormChanged();
    });
    inputs_note_ = new QLabel(box);
    inputs_note_->setObjectName(QStringLiteral("inputsNote"));
    inputs_note_->setWordWrap(true);
    layout->addWidget(files_, 1);
    layout->addLayout(buttons);
    layout->addWidget(table_box_);
    layout->addWidget(inputs_note_);
    return box;
}

QWidget* BacktestWindow::BuildForm() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    setting_ = new QLabel(box);
    setting_->setObjectName(QStringLiteral("setting"));
    setting_->setWordWrap(true);
    layout->addWidget(setting_);

    variants_ = new QGroupBox(QStringLiteral("&Varianten"), box);
    variants_->setObjectName(QStringLiteral("variants"));
    variants_->setCheckable(true);
    variants_->setChecked(false);
    variants_->setToolTip(
        QStringLiteral("Listen wie auf der Kommandozeile: Werte und Bereiche durch Kommas getrennt, etwa „1050,1159“ "
                       "oder „20,25..35:5“ (von 25 bis 35 in Schritten von 5). Jede Kombination ist ein Lauf."));
    auto* form = new QGridLayout(variants_);
    // Without a usable table grid the fields get the fixed texts below; grid() still refuses, so
    // these never lead to a run.
    const Grid* g = table_grid_ ? &*table_grid_ : nullptr;
    struct VariantField {
        const char* name;
        QString label;
        std::string value;
        QString tip;
    };
    // The names are the keys by which grid() and SetField find a field, and the object names of
    // the editors as well. A renamed field that grid() does not know would silently have no
    // effect.
    const std::vector<VariantField> fields = {
        {"stop", QStringLiteral("Sto&ppwert:"), g ? backtest::StopName(g->stops.front()) : "1159",
         QStringLiteral("Stoppwert von „mit Stop bei“; „aus“ ohne Stopp.")},
        {"lossLimit", QStringLiteral("Verlust&grenze:"), g ? backtest::LossLimitName(g->loss_limits.front()) : "aus",
         QStringLiteral("Verlustgrenze: unter ihr setzt der Tisch bis zum Ende des Abends nicht mehr; „aus“ ohne.")},
        {"gates", QStringLiteral("Verglei&che:"), g ? backtest::GatesName(g->gates.front()) : "gleich",
         QStringLiteral("gleich, größer, kleiner mit „+“ verbunden, „keiner“ oder „alle“ für alle acht.")},
        {"placement", QStringLiteral("Sat&z:"), g ? backtest::PlacementName(g->placements.front()) : "favoriten",
         QStringLiteral("restanten, favoriten oder beide.")},
        {"gameStart", QStringLiteral("Spiels&tart:"), g ? std::to_string(g->game_starts.front()) : "2",
         QStringLiteral("Spielstart des Tisches.")},
        {"gameEnd", QStringLiteral("Spielend&e:"), g ? std::to_string(g->game_ends.front()) : "37",
         QStringLiteral("Spielende des Tisches.")},
        {"evening", QStringLiteral("&Abendlänge:"), std::to_string(start_.evening_length),
         QStringLiteral("Coups je Abend (ein Abend endet auch am Stoppwert oder unter der Verlustgrenze); "
                        "„regel“ ohne Länge, „datei“ für einen Abend je Datei.")},
    };
    for (const VariantField& given : fields) {
        Field field;
        field.edit = new QLineEdit(Text(given.value), variants_);
        field.edit->setObjectName(QString::fromLatin1(given.name));
        field.edit->setToolTip(given.tip);
        field.edit->setAccessibleName(QString(given.label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        field.message = new QLabel(variants_);
        field.message->setObjectName(QString::fromLatin1(given.name) + QStringLiteral("Message"));
        field.message->setWordWrap(true);
        QPalette red = field.message->palette();
        red.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
        field.message->setPalette(red);
        field.message->hide();
        // Connected after the editor has received its text, so filling the form does not call
        // FormChanged while it is still half built.
        connect(field.edit, &QLineEdit::textChanged, this, [this] { FormChanged(); });
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->addWidget(field.edit);
        column->addWidget(field.message);
        auto* label = new QLabel(given.label, variants_);
        label->setBuddy(field.edit);
        // Two fields to a grid row, each taking a column for the label and one for the editor with
        // its message: field 3 goes to row 1, columns 2 and 3. The position is the number of
        // fields so far, so it must be read before the field is added.
        const auto place = static_cast<int>(fields_.size());
        form->addWidget(label, place / 2, place % 2 * 2, Qt::AlignTop | Qt::AlignLeft);
        form->addLayout(column, place / 2, place % 2 * 2 + 1);
        fields_.emplace_back(QString::fromLatin1(given.name), field);
    }
    connect(variants_, &QGroupBox::toggled, this, [this] { FormChanged(); });
    layout->addWidget(variants_);

    auto* fair = new QHBoxLayout;
    baseline_box_ = new QCheckBox(QStringLiteral("Mit fairem &Kessel vergleichen:"), box);
    baseline_box_->setObjectName(QStringLiteral("baseline"));
    baseline_box_->setToolTip(
        QStringLiteral("Spielt jede Einstellung zusätzlich auf so vielen fairen Permanenzen gleicher Länge "
                       "(Zufallsbasis): so sieht man, was der Zufall allein ergibt. Kostet so viele Läufe mehr."));
    replicates_ = new QSpinBox(box);
    replicates_->setObjectName(QStringLiteral("replicates"));
    replicates_->setRange(1, kMostReplicates);
    replicates_->setValue(20);
    replicates_->setSuffix(QStringLiteral(" Wiederholungen"));
    replicates_->setAccessibleName(QStringLiteral("Wiederholungen auf dem fairen Kessel"));
    replicates_->setEnabled(false);
    // The number counts only while the box is ticked; it keeps its value when the box is cleared.
    connect(baseline_box_, &QCheckBox::toggled, this, [this](bool on) {
        replicates_->setEnabled(on);
        FormChanged();
    });
    connect(replicates_, &QSpinBox::valueChanged, this, [this] { FormChanged(); });
    fair->addWidget(baseline_box_);
    fair->addWidget(replicates_);
    fair->addStretch(1);
    layout->addLayout(fair);
    count_ = new QLabel(box);
    count_->setObjectName(QStringLiteral("count"));
    count_->setWordWrap(true);
    layout->addWidget(count_);
    layout->addStretch(1);
    return box;
}

QWidget* BacktestWindow::BuildResults() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    sentence_ = new QLabel(box);
    sentence_->setObjectName(QStringLiteral("sentence"));
    sentence_->setWordWrap(true);
    sentence_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sentence_);

    table_ = new QTableWidget(box);
    table_->setObjectName(QStringLiteral("results"));
    table_->setAccessibleName(QStringLiteral("Ergebnisse"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(false);
    // The user can sort the table, so a table row is no index into rows_; the first cell carries
    // that index under UserRole + 1. The comparison with chosen_ ends the round trip when
    // ChooseRow itself selects the row.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = table_->selectedItems();
        if (chosen.isEmpty()) return;
        const auto index =
            static_cast<std::size_t>(table_->item(chosen.front()->row(), 0)->data(Qt::UserRole + 1).toULongLong());
        if (chosen_ != index) ChooseRow(index);
    });

    // Created without a parent, because the scroll area takes it over in setWidget.
    detail_ = new QLabel;
    detail_->setObjectName(QStringLiteral("detail"));
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    detail_->setAccessibleName(QStringLiteral("Die gewählte Zeile im Einzelnen"));
    auto* detail_area = new QScrollArea(box);
    detail_area->setAccessibleName(QStringLiteral("Die gewählte Zeile, rollbar"));
    detail_area->setWidgetResizable(true);
    detail_area->setWidget(detail_);
    histogram_ = new EveningHistogram(box);
    traces_ = new EveningTracesView(box);
    auto* pictures = new QWidget(box);
    auto* pictures_row = new QHBoxLayout(pictures);
    pictures_row->setContentsMargins(0, 0, 0, 0);
    pictures_row->addWidget(histogram_, 1);
    pictures_row->addWidget(traces_, 1);

    auto* splitter = new QSplitter(Qt::Vertical, box);
    splitter->addWidget(table_);
    splitter->addWidget(pictures);
    splitter->addWidget(detail_area);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 1);
    layout->addWidget(splitter, 1);

    auto* actions = new QHBoxLayout;
    apply_button_ = new QPushButton(QStringLiteral("Einstellung ü&bernehmen"), box);
    apply_button_->setObjectName(QStringLiteral("apply"));
    apply_button_->setToolTip(
        QStringLiteral("Setzt die Einstellung der gewählten Zeile am Tisch, mit einem Reset, als ein Schritt, der sich "
                       "rückgängig machen lässt."));
    connect(apply_button_, &QPushButton::clicked, this, [this] { ApplyChosen(); });
    export_button_ = new QPushButton(QStringLiteral("E&xportieren"), box);
    export_button_->setObjectName(QStringLiteral("export"));
    export_button_->setToolTip(QStringLiteral("Schreibt das Ergebnis als CSV oder JSON, wie tovelmark-backtest."));
    connect(export_button_, &QPushButton::clicked, this, [this] { ExportFile(); });
    command_button_ = new QPushButton(QStringLiteral("Als Be&fehl kopieren"), box);
    command_button_->setObjectName(QStringLiteral("copyCommand"));
    command_button_->setToolTip(QStringLiteral(
        "Legt den gleichwertigen Aufruf von tovelmark-backtest in die Zwischenablage (bei einem großen Raster "
        "auch den für einen Slurm-Cluster)."));
    connect(command_button_, &QPushButton::clicked, this, [this] { CopyCommand(); });
    report_button_ = new QPushButton(QStringLiteral("Be&richt speichern …"), box);
    report_button_->setObjectName(QStringLiteral("saveReport"));
    report_button_->setToolTip(QStringLiteral(
        "Schreibt das Ergebnis als eine HTML-Seite mit Tabelle und Bildern, wie tovelmark-backtest --bericht."));
    connect(report_button_, &QPushButton::clicked, this, [this] { SaveReport(); });
    actions->addWidget(apply_button_);
    actions->addWidget(export_button_);
    actions->addWidget(report_button_);
    actions->addWidget(command_button_);
    actions->addStretch(1);
    layout->addLayout(actions);
    // Disabled until there is a result; ShowResults enables three of them and ShowChosen the apply
    // button.
    for (QPushButton* b : {apply_button_, export_button_, report_button_, command_button_}) b->setEnabled(false);
    return box;
}

// Returns how many files could be read, not how many were listed. A path given twice is listed
// twice and its coups are played twice.
int BacktestWindow::AddFiles(const QStringList& paths) {
    int read = 0;
    QStringList notes;
    for (const QString& given : paths) {
        const QFileInfo info(given);
        QStringList files;
        if (info.isDir()) {
            const QDir folder(given);
            // Takes the folder's own *.txt files in order of name, without going into subfolders.
            // A file given directly is tried whatever its ending.
            for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
                files << folder.filePath(name);
            }
            notes << QStringLiteral("Ordner „%1“: %2 %3")
                         .arg(info.fileName(), QString::number(files.size()),
                              files.size() == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"));
        } else {
            files << given;
        }
        for (const QString& path : files) {
            Input input;
            input.path = path;
            try {
                auto permanence =
                    std::make_shared<Permanence>(backtest::ReadPermanence(QFile::encodeName(path).toStdString()));
                input.permanence = std::move(permanence);
                ++read;
            } catch (const std::exception& e) {
                input.problem = Text(e.what());
            }
            inputs_.push_back(std::move(input));
        }
    }
    // Replaces the notes of the call before, so adding single files clears an earlier folder note.
    inputs_note_->setText(notes.join(QLatin1Char('\n')));
    ListInputs();
    FormChanged();
    return read;
}

// Rebuilds the whole list in the order of inputs_, unreadable ones included, because the remove
// button uses the row as an index.
void BacktestWindow::ListInputs() {
    files_->clear();
    for (const Input& input : inputs_) {
        auto* item = new QListWidgetItem(files_);
        const QString name = QFileInfo(input.path).fileName();
        if (input.permanence) {
            item->setText(QStringLiteral("%1 – %2 Spins")
                              .arg(name, ShownWhole(static_cast<std::int64_t>(input.permanence->spins.size()))));
            item->setToolTip(input.path);
        } else {
            item->setText(QStringLiteral("%1 – wird nicht gespielt: %2").arg(name, input.problem));
            item->setToolTip(input.problem);
            item->setForeground(QColor(0xc0, 0x10, 0x10));
        }
    }
}

// Goes through the box, so its signal updates table_coups_ and the form just as a click does.
// Setting the state it already has sends no signal and changes nothing.
void BacktestWindow::SetTableCoups(bool on) { table_box_->setChecked(on); }

void BacktestWindow::SetVariants(bool on) { variants_->setChecked(on); }

// Returns false for an unknown name. The text is kept even while the variants are switched off,
// but grid() reads it only once they are on.
bool BacktestWindow::SetField(const QString& name, const QString& text) {
    for (auto& [field_name, field] : fields_) {
        if (field_name == name) {
            field.edit->setText(text);
            return true;
        }
    }
    return false;
}

void BacktestWindow::SetBaseline(int replicates) {
    // 0 or less switches the comparison off and leaves the number in the field for next time; a
    // positive number is held to the field's range.
    if (replicates > 0) replicates_->setValue(replicates);
    baseline_box_->setChecked(replicates > 0);
}

// The grid to play, or nothing when the table's settings or a field cannot be used. Although
// const, it also shows and hides the messages below the fields, so a call refreshes what the user
// sees. With the variants off the texts are ignored and the table's own setting is returned.
std::optional<Grid> BacktestWindow::grid() const {
    if (!table_grid_) return std::nullopt;
    Grid grid = *table_grid_;
    if (!variants_->isChecked()) return grid;
    // Parsing goes on after an error, so all faulty fields are marked at once rather than one per
    // attempt.
    bool valid = true;
    for (const auto& [name, field] : fields_) {
        const std::string text = field.edit->text().trimmed().toStdString();
        try {
            if (name == QLatin1String("stop")) grid.stops = backtest::ParseStops(text);
            if (name == QLatin1String("lossLimit")) grid.loss_limits = backtest::ParseLossLimits(text);
            if (name == QLatin1String("gates")) grid.gates = backtest::ParseGates(text);
            if (name == QLatin1String("placement")) grid.placements = backtest::ParsePlacements(text);
            if (name == QLatin1String("gameStart")) grid.game_starts = backtest::ParseIntegers("--spielstart", text);
            if (name == QLatin1String("gameEnd")) grid.game_ends = backtest::ParseIntegers("--spielende", text);
            if (name == QLatin1String("evening")) grid.sessions = backtest::ParseSessions(text);
            // Reached only when parsing did not throw, so a corrected field loses its message at
            // the next change.
            field.message->hide();
        } catch (const backtest::InputError& e) {
            field.message->setText(FieldMessage(e.what()));
            field.message->show();
            valid = false;
        }
    }
    if (!valid) return std::nullopt;
    return grid;
}

// Gives copies, which the worker can read while files are added or removed. The table's coups are
// fetched at this moment and go last; a table without spins is left out.
std::vector<Permanence> BacktestWindow::Permanences() const {
    std::vector<Permanence> permanences;
    for (const Input& input : inputs_) {
        if (input.permanence) permanences.push_back(*input.permanence);
    }
    if (table_coups_ && hooks_.table_spins) {
        Permanence table{QStringLiteral("Coups dieses Tisches").toStdString(), hooks_.table_spins()};
        if (!table.spins.empty()) permanences.push_back(std::move(table));
    }
    return permanences;
}

// Called after each change of the form and at the end of a run. Brings the messages, the line with
// the number of runs and the start button into agreement with the present inputs.
void BacktestWindow::FormChanged() {
    for (auto& [name, field] : fields_) {
        field.edit->setEnabled(variants_->isChecked());
        if (!variants_->isChecked()) field.message->hide();
    }
    if (table_grid_) {
        // The row with empty figures serves only to carry the setting's names for SettingWords.
        const Row table = backtest::MakeRow(0, table_grid_->At(0), {});
        setting_->setText(QStringLiteral("Einstellung des Tisches: %1").arg(SettingWords(table)));
    } else {
        setting_->setText(QStringLiteral("Mit den Einstellungen dieses Tisches lässt sich kein Backtest spielen: %1")
                              .arg(table_problem_));
    }
    // Called even when there are no coups, as this is what refreshes the messages below the
    // fields.
    const std::optional<Grid> g = grid();
    std::uint64_t spins = 0;
    std::size_t files = 0;
    for (const Input& input : inputs_) {
        if (input.permanence) {
            spins += input.permanence->spins.size();
            ++files;
        }
    }
    const std::uint64_t table_spins = table_coups_ && hooks_.table_spins ? hooks_.table_spins().size() : 0;
    spins += table_spins;
    QString count;
    // Three conditions must hold: a valid grid, at least one spin and no run under way. The limit
    // on runs below can still withdraw it.
    bool startable = g.has_value() && spins > 0 && !running();
    if (g) {
        const std::uint64_t runs = g->size();
        const std::uint64_t replicates =
            baseline_box_->isChecked() ? static_cast<std::uint64_t>(replicates_->value()) : 0;
        count = runs == 1 ? QStringLiteral("1 Lauf")
                          : QStringLiteral("%1 Läufe").arg(ShownWhole(static_cast<std::int64_t>(runs)));
        if (replicates > 0) {
            count += QStringLiteral(" und %1 auf dem fairen Kessel")
                         .arg(ShownWhole(static_cast<std::int64_t>(runs * replicates)));
        }
        count += QStringLiteral(" über %1 Spins aus %2 %3")
                     .arg(ShownWhole(static_cast<std::int64_t>(spins)))
                     .arg(files + (table_spins > 0 ? 1 : 0))
                     .arg(files + (table_spins > 0 ? 1 : 0) == 1 ? QStringLiteral("Permanenz")
                                                                 : QStringLiteral("Permanenzen"));
        // The grid alone is tested first, so the product is formed only for at most a million
        // settings. Fair runs count too: 50,000 settings with 20 repetitions are 50,000 × 21 =
        // 1,050,000 and thus too many.
        if (runs > kMostRuns || runs * (1 + replicates) > kMostRuns) {
            count += QStringLiteral(
                         " – mehr als %1 Läufe: bitte auf der Kommandozeile oder einem Cluster rechnen "
                         "(„Als Befehl kopieren“).")
                         .arg(ShownWhole(static_cast<std::int64_t>(kMostRuns)));
            startable = false;
        }
    } else if (table_grid_) {
        count = QStringLiteral("Bitte die markierten Felder berichtigen.");
    }
    // Takes the place of the count, since a number of runs over 0 spins would say nothing.
    if (g && spins == 0) {
        count = QStringLiteral(
            "Noch keine Coups: Dateien oder einen Ordner wählen, Dateien hierher ziehen oder die "
            "Coups dieses Tisches mitspielen.");
    }
    count_->setText(count);
    start_button_->setEnabled(startable);
}

// Returns false without changing anything when a run is under way, a field is wrong, there are no
// coups or there are too many runs. These tests repeat those of FormChanged because the method can
// be called without the button.
bool BacktestWindow::Start() {
    if (running()) return false;
    const std::optional<Grid> g = grid();
    if (!g) return false;
    auto run = std::make_shared<Run>();
    run->grid = *g;
    run->permanences = Permanences();
    if (run->permanences.empty() || run->grid.size() > kMostRuns) return false;
    // The same inputs in the same order as in Permanences, which keeps names and permanences side
    // by side.
    for (const Input& input : inputs_) {
        if (input.permanence) run->names.push_back(QFile::encodeName(input.path).toStdString());
    }
    run->replicates = baseline_box_->isChecked() ? static_cast<std::uint64_t>(replicates_->value()) : 0;
    if (run->grid.size() * (1 + run->replicates) > kMostRuns) return false;
    run->uses_kept_file = uses_kept_file_;
    run->work = backtest::SplitWork(backtest::Shard{}, run->grid.size(), run->replicates);
    std::uint64_t spins = 0;
    for (const Permanence& p : run->permanences) spins += p.spins.size();
    // Each run, real or fair, plays all spins: 12 settings with 20 repetitions over 5,000 spins
    // make 12 × 21 × 5,000 = 1,260,000. The progress bar and the hint at a cluster measure against
    // this number.
    run->total = static_cast<double>(run->grid.size() * (1 + run->replicates)) * static_cast<double>(spins);
    if (hooks_.files_used) {
        QStringList used;
        for (const Input& input : inputs_) {
            if (input.permanence) used << input.path;
        }
        hooks_.files_used(used);
    }
    StopTraces();
    run_ = run;
    // The worker uses its captured `run` and not run_, which belongs to the window's thread.
    // Assigning over a thread that is still joinable would end the program; the one before was
    // joined by Finished, Cancel or Wait.
    worker_ = std::thread([this, run] {
        // Below the table's own thread, so that a spin typed meanwhile is shown at once; the pool's
        // threads inherit it.
        setpriority(PRIO_PROCESS, 0, std::min(19, getpriority(PRIO_PROCESS, 0) + 5));
        try {
            run->result = backtest::RunSweep(run->grid, run->work, run->permanences, run->seed, run->replicates,
                                             backtest::MachineThreads(), &run->progress, {}, run->replicates > 0);
        } catch (const std::exception& e) {
            run->problem = Text(e.what());
        }
        // Queued, so that Finished runs on the window's thread; the captured pointer keeps the run
        // alive until then. It is posted on failure and cancellation as well, since the form is
        // released only there.
        QMetaObject::invokeMethod(
            this, [this, run] { Finished(run); }, Qt::QueuedConnection);
    });
    // However fast the worker is, its Finished waits in the event queue until this method has
    // returned, so these lines cannot overwrite the state of a completed run.
    bar_->setValue(0);
    speed_->setText(QStringLiteral("läuft …"));
    cancel_button_->setEnabled(true);
    start_button_->setEnabled(false);
    timer_->start();
    return true;
}

// Estimates the rest from the mean speed since the start. With 315,000 of 1,260,000 spins after
// 0.5 s the bar stands at 250 of 1000, the speed is 630,000 per second and the remaining 945,000
// take 1.5 s, shown as 0:02. Before the first spin the rate is 0 and so is the rest.
void BacktestWindow::ShowProgress() {
    if (!run_ || !running()) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_->began).count();
    const auto spins = static_cast<double>(run_->progress.spins.load(std::memory_order_relaxed));
    bar_->setValue(run_->total > 0 ? static_cast<int>(1000 * std::min(1.0, spins / run_->total)) : 0);
    const double rate = seconds > 0 ? spins / seconds : 0;
    const double left = rate > 0 ? std::max(run_->total - spins, 0.0) / rate : 0;
    speed_->setText(QStringLiteral("%1 Mio. Coups/s, noch %2").arg(ShownDecimal(rate / 1e6, 1), Duration(left)));
}

// Blocks until the worker has seen the flag and ended. The worker posts Finished as its last act,
// so after the join that call is in the queue.
void BacktestWindow::Cancel() {
    if (!running()) return;
    run_->progress.cancel.store(true);
    worker_.join();
    // Delivers the queued Finished now instead of at the next turn of the event loop. On return
    // the window is free for another run.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Lets the sweep play to its end and returns with the result shown or the error reported; the
// window does not respond meanwhile.
void BacktestWindow::Wait() {
    if (!running()) return;
    worker_.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Leaves neither thread working for a closed window. The last result stays in memory.
void BacktestWindow::closeEvent(QCloseEvent* e) {
    Cancel();
    StopTraces();
    QWidget::closeEvent(e);
}

// Runs on the window's thread at the end of every run, whether complete, cancelled or failed. The
// thread is joined and run_ released before FormChanged decides whether another start is possible.
void BacktestWindow::Finished(std::shared_ptr<Run> run) {
    // Already joined when the call comes through Cancel or Wait; joining twice would throw.
    if (worker_.joinable()) worker_.join();
    timer_->stop();
    cancel_button_->setEnabled(false);
    run_.reset();
    // Asked before the problem and the result, so a run whose cancellation arrived just as it
    // completed still counts as cancelled.
    if (run->progress.cancel.load()) {
        speed_->setText(QStringLiteral("abgebrochen"));
        bar_->setValue(0);
        FormChanged();  // the result shown before, if any, stays
        return;
    }
    if (!run->problem.isEmpty()) {
        speed_->setText(QString());
        if (hooks_.error) hooks_.error(this, run->problem);
        FormChanged();
        return;
    }
    // Replaced only on success, so that after a failure or cancellation table, export and report
    // still belong to the earlier result.
    shown_ = run;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run->began).count();
    bar_->setValue(1000);
    speed_->setText(QStringLiteral("fertig in %1 s").arg(ShownDecimal(seconds, 1)));
    // A copy, because the rows are now adjusted and reordered. The figures in `result` keep their
    // order by run, and ShowChosen reaches them through the row's run number.
    rows_ = run->result.rows;
    // Holm's correction depends on how many tests there are and on their order, so it needs all
    // rows together and cannot be done row by row.
    backtest::AdjustHolm(rows_);
    backtest::Rank(rows_, backtest::SortKey::Evidence);
    // The old index refers to the rows before. If row 0 had been chosen and stayed so, selecting
    // row 0 of the new table would look like no change, and details and pictures would remain
    // those of the old run.
    chosen_.reset();
    ShowResults();
    tabs_->setCurrentIndex(1);
    FormChanged();
}

// Fills the table from rows_, one table row per entry in rank order, and selects the top one at
// the end.
void BacktestWindow::ShowResults() {
    const bool baseline = shown_ && shown_->replicates > 0;
    sentence_->setText(Text(backtest::ComparisonNote(rows_)).trimmed());
    const std::vector<Column>& columns = Columns(baseline);
    // With sorting on, a row could move as soon as its first cells are set, and the rest of its
    // cells would land in another row.
    table_->setSortingEnabled(false);
    table_->clear();
    table_->setColumnCount(static_cast<int>(columns.size()));
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto* head = new QTableWidgetItem(columns[c].title);
        head->setToolTip(columns[c].tip);
        table_->setHorizontalHeaderItem(static_cast<int>(c), head);
    }
    const std::vector<bool> varied = VariedParts(rows_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const backtest::Share won = backtest::WilsonShare(r.sessions_won, r.sessions());
        // A net of −54 over 2,000 coups gives −27 per 1,000. Without coups the cell shows a dash
        // and sorts as 0.
        const double per_thousand =
            r.coups > 0 ? 1000.0 * static_cast<double>(r.net) / static_cast<double>(r.coups) : 0;
        std::vector<QTableWidgetItem*> cells;
        // Sorted by run number, which restores the grid's order; the words would sort by alphabet.
        auto* setting = new NumberItem(SettingWords(r, &varied), static_cast<double>(r.run));
        setting->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The index into rows_, which stays with the cell when the table is sorted. The selection
        // handler and ChooseRow find the row through it.
        setting->setData(Qt::UserRole + 1, static_cast<qulonglong>(i));
        cells.push_back(setting);
        cells.push_back(new NumberItem(ShownWhole(r.sessions()), static_cast<double>(r.sessions())));
        cells.push_back(new NumberItem(
            won.share ? QStringLiteral("%1 (%2–%3)")
                            .arg(Percent(*won.share), ShownDecimal(100 * *won.low, 1), ShownDecimal(100 * *won.high, 1))
                      : QStringLiteral("–"),
            won.share.value_or(-1)));
        cells.push_back(new NumberItem(r.session_mean ? ShownDecimal(*r.session_mean, 1) : QStringLiteral("–"),
                                       r.session_mean.value_or(-1e300)));
        cells.push_back(
            new NumberItem(r.coups > 0 ? ShownDecimal(per_thousand, 1) : QStringLiteral("–"), per_thousand));
        cells.push_back(new NumberItem(Verdict(r), r.significant ? 1 : 0));
        cells.back()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The logarithm orders rows as E does and stays finite where E itself would be too large.
        cells.push_back(new NumberItem(ShownEvidence(r.log_evidence), r.log_evidence));
        if (baseline) {
            const backtest::Share fair = backtest::WilsonShare(r.baseline_won, r.baseline_sessions);
            cells.push_back(
                new NumberItem(fair.share ? Percent(*fair.share) : QStringLiteral("–"), fair.share.value_or(-1)));
            const std::optional<double> fair_mean = FairMean(r);
            cells.push_back(new NumberItem(fair_mean ? ShownDecimal(*fair_mean, 1) : QStringLiteral("–"),
                                           fair_mean.value_or(-1e300)));
        }
        const QString tip = FullRow(r);
        // The table takes ownership of each cell, and each cell carries the full figures, so the
        // tooltip appears anywhere in the row.
        for (std::size_t c = 0; c < cells.size(); ++c) {
            cells[c]->setToolTip(tip);
            table_->setItem(static_cast<int>(i), static_cast<int>(c), cells[c]);
        }
    }
    // Switching sorting on sorts at once by the column last chosen, so the top table row need not
    // be rows_[0]; the index in the first cell still leads to the right one.
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table_->resizeColumnToContents(0);
    table_->setColumnWidth(0, std::min(table_->columnWidth(0), 300));  // the whole setting is in the tooltip
    table_->horizontalHeader()->setStretchLastSection(true);
    const bool any = !rows_.empty();
    for (QPushButton* b : {export_button_, report_button_, command_button_}) b->setEnabled(any);
    apply_button_->setEnabled(false);
    // Sends the selection signal, which runs through ChooseRow to ShowChosen and thereby fills
    // details and pictures and starts the replay.
    if (any) table_->selectRow(0);
}

// Takes an index into rows_, that is a rank, not a table row. An index out of range or a call
// before the first result does nothing.
void BacktestWindow::ChooseRow(std::size_t index) {
    if (index >= rows_.size() || !shown_) return;
    // Set before the selection below: its signal comes back to the handler, finds the same index
    // and stops, where it would otherwise call this method again.
    chosen_ = index;
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->item(row, 0)->data(Qt::UserRole + 1).toULongLong() == index && table_->currentRow() != row) {
            table_->selectRow(row);
        }
    }
    ShowChosen();
}

// Needs chosen_ and shown_ to be set, which ChooseRow sees to.
void BacktestWindow::ShowChosen() {
    const Row& r = rows_[*chosen_];
    detail_->setText(FullRow(r));
    apply_button_->setEnabled(static_cast<bool>(hooks_.apply));
    // The figures are stored by run, counted from the first run of this work, while rows_ is
    // ordered by rank: with first_run 0, run 7 has its nets at place 7 whatever its rank. Without
    // a comparison fair_nets has no such place, and the histogram gets empty counts.
    const std::size_t k = r.run - shown_->work.first_run;
    histogram_->Show(shown_->result.figures[k].session_nets,
                     k < shown_->result.fair_nets.size() ? shown_->result.fair_nets[k] : backtest::SessionNetCounts{});
    // The two evenings are played again, on a thread of their own: a long evening takes a moment.
    StopTraces();
    traces_->Clear(QStringLiteral("Die Abende werden nachgespielt …"));
    // Each replay has its own flag. Reusing one and clearing it would revive a result of the row
    // before that is still waiting in the event queue, and it would appear under the new row.
    trace_cancel_ = std::make_shared<std::atomic<bool>>(false);
    const backtest::Settings settings = shown_->grid.At(r.run);
    // Holds the run itself, so a later sweep may replace shown_ while the evenings are still being
    // played.
    tracer_ = std::thread([this, run = shown_, settings, cancel = trace_cancel_] {
        backtest::EveningTraces traces = backtest::TraceEvenings(settings, run->permanences, cancel.get());
        if (cancel->load()) return;
        QMetaObject::invokeMethod(
            this,
            [this, traces = std::move(traces), cancel] {
                // Asked again on delivery, because the replay may have been stopped between
                // posting and now. Stopping happens on this same thread, so the answer cannot
                // change before the view is set.
                if (!cancel->load()) traces_->Show(traces, kStartUnits);
            },
            Qt::QueuedConnection);
    });
}

// Waits for the replay thread to end and has no effect when there is none. The flag stays set
// afterwards, which also discards a result already queued.
void BacktestWindow::StopTraces() {
    if (trace_cancel_) trace_cancel_->store(true);
    if (tracer_.joinable()) tracer_.join();
}

backtest::ResultInputs BacktestWindow::Inputs(const Run& run) const {
    backtest::ResultInputs inputs;
    inputs.files = run.names;
    // Runs over the names and not the permanences, so the table's coups, which have no file, are
    // left out. The first entries of both lists belong together.
    for (std::size_t i = 0; i < run.names.size(); ++i) inputs.spins.push_back(run.permanences[i].spins.size());
    // A seed is reported only when fair runs used it.
    if (run.replicates > 0) inputs.seed = run.seed;
    inputs.replicates = run.replicates;
    inputs.grid_runs = run.grid.size();
    if (run.uses_kept_file) inputs.kept_settings = start_.settings_file;
    return inputs;
}

// Writes rows_ in rank order, however the user has sorted the table. Before the first result the
// text is empty.
std::string BacktestWindow::ExportText(bool json) const {
    if (!shown_) return {};
    std::string text;
    if (json) {
        backtest::WriteJson(text, rows_, Inputs(*shown_));
    } else {
        backtest::WriteCsv(text, rows_);
    }
    return text;
}

void BacktestWindow::ExportFile() {
    if (!hooks_.ask_save_path || !shown_) return;
    const QString path = hooks_.ask_save_path(this, QStringLiteral("CSV-Datei (*.csv);;JSON-Datei (*.json)"),
                                              QStringLiteral("backtest.csv"));
    if (path.isEmpty()) return;
    // The ending alone decides, in capitals or not: .json gives JSON and anything else CSV,
    // whichever filter was picked in the dialog.
    const bool json = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    // An existing file of that name is replaced. A failure is reported through the hook and leaves
    // the result in the window as it was.
    if (const std::optional<FileWriteFailure> failure =
            WriteWholeFile(QFile::encodeName(path).toStdString(), ExportText(json), Existing::Replace)) {
        if (hooks_.error) hooks_.error(this, Text(failure->message));
    }
}

// Blocks while the curves are replayed on the calling thread's behalf, so it may take a moment.
// Settings, checksums and curves all come from the run shown, not from the form.
std::string BacktestWindow::ReportText() const {
    if (!shown_) return {};
    backtest::ReportContext context;
    context.program = "tovelmark " TOVELMARK_VERSION " (Fenster „Backtest“)";
    context.date = output::html::Now();
    context.settings = CommandText().toStdString();
    // One checksum per permanence in playing order, with the table's coups, if they played, as the
    // last.
    for (const backtest::Permanence& p : shown_->permanences) {
        context.checksums.push_back(output::Sha256Hex(backtest::PermanenceText(p)));
    }
    const backtest::ReportCurves curves =
        backtest::ReplayForReport(shown_->grid, shown_->work.first_run, shown_->result.figures, rows_,
                                  shown_->permanences, backtest::MachineThreads());
    std::string html;
    backtest::WriteHtmlReport(html, rows_, Inputs(*shown_), context, &curves);
    return html;
}

void BacktestWindow::SaveReport() {
    if (!hooks_.ask_save_path || !shown_) return;
    const QString path =
        hooks_.ask_save_path(this, QStringLiteral("HTML-Bericht (*.html)"), QStringLiteral("backtest.html"));
    if (path.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);  // the best settings are played once more
    const std::string html = ReportText();
    // Restored before a failure is reported, so the message does not appear under the waiting
    // cursor.
    QApplication::restoreOverrideCursor();
    if (const std::optional<FileWriteFailure> failure =
            WriteWholeFile(QFile::encodeName(path).toStdString(), html, Existing::Replace)) {
        if (hooks_.error) hooks_.error(this, Text(failure->message));
    }
}

// Turns the run's grid back into options, the reverse of grid(), with the file names at the end.
// `expressible` is set to false when the command would calculate with other expected counts than
// the run did.
std::vector<std::string> BacktestWindow::CommandArguments(const Run& run, bool& expressible) const {
    const Grid& g = run.grid;
    // Joins with commas as the form's fields are written: the stops 1050 and 1159 become
    // "1050,1159". A range entered as such comes out as its single values.
    const auto list = [](const auto& values, const auto& name) {
        std::string text;
        for (const auto& v : values) {
            if (!text.empty()) text += ',';
            text += name(v);
        }
        return text;
    };
    const auto number = [](std::int32_t v) { return std::to_string(v); };
    std::vector<std::string> args;
    expressible = true;
    if (g.expected.front().name != "standard") {
        if (run.uses_kept_file) {
            args.push_back("--einstellungen");
        } else {
            expressible = false;
        }
    }
    args.insert(args.end(),
                {"--spielstart", list(g.game_starts, number), "--spielende", list(g.game_ends, number), "--stop",
                 list(g.stops, backtest::StopName), "--verlustgrenze", list(g.loss_limits, backtest::LossLimitName),
                 "--vergleich", list(g.gates, backtest::GatesName), "--satz",
                 list(g.placements, backtest::PlacementName), "--sitzung", list(g.sessions, backtest::SessionName)});
    if (run.replicates > 0) args.insert(args.end(), {"--zufallsbasis", std::to_string(run.replicates)});
    args.insert(args.end(), run.names.begin(), run.names.end());
    return args;
}

// The text can be pasted into a shell as a whole, as the hints begin with # and count as comments
// there. Empty before the first result.
QString BacktestWindow::CommandText() const {
    if (!shown_) return {};
    bool expressible = true;
    const std::vector<std::string> args = CommandArguments(*shown_, expressible);
    std::string options;
    for (const std::string& a : args) options += ' ' + ShellQuoted(a);
    std::string text = "tovelmark-backtest" + options + "\n";
    // One more permanence than names means that the table's coups were played, which the command
    // cannot name.
    if (shown_->permanences.size() > shown_->names.size()) {
        text +=
            "# Die Coups dieses Tisches sind keine Datei: mit „Sitzung speichern unter …“ sichern und den "
            "Dateinamen anhängen.\n";
    }
    if (!expressible) {
        text +=
            "# Die erwarteten Restanten dieses Tisches sind nicht die gespeicherten Einstellungen: der Aufruf "
            "rechnet mit den Standardwerten.\n";
    }
    // 500,000 runs over 120,000 spins make 6e10 and add the second line; exactly 5e10 does not
    // yet. Both lines carry the same options.
    if (shown_->total > kClusterSpins) {
        text += "scripts/sweep-slurm --teile 20 --ausgabe backtest.csv --csv" + options + "\n";
    }
    return Text(text);
}

void BacktestWindow::CopyCommand() {
    // Without a result the clipboard keeps what it holds.
    if (const QString text = CommandText(); !text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void BacktestWindow::ApplyChosen() {
    if (!chosen_ || !hooks_.apply || !shown_) return;
    // The chosen index is a rank; the row found there names its run, and the grid gives the
    // setting of that run. Using the rank directly would apply another setting whenever ranking
    // changed the order.
    hooks_.apply(this, shown_->grid.At(rows_[*chosen_].run));
}

void BacktestWindow::dragEnterEvent(QDragEnterEvent* e) {
    // At this point any dragged addresses are accepted; which of them are local files is sorted
    // out on dropping.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void BacktestWindow::dropEvent(QDropEvent* e) {
    QStringList paths;
    // Entries that are not local are passed over, and a drop without any local one is left
    // unaccepted. Dropped folders are expanded by AddFiles like chosen ones.
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    if (paths.isEmpty()) return;
    e->acceptProposedAction();
    AddFiles(paths);
}

}  // namespace tovelmark::desktop
