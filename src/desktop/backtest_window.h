#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backtest/grid.h"
#include "backtest/result.h"
#include "backtest/run_sweep.h"
#include "desktop/window_module.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tovelmark::desktop {

class EveningHistogram;
class EveningTracesView;

// "Backtest": plays recorded permanences evening after evening through the settings of its table,
// or through variants of them, as `tovelmark-backtest` does: the same grid and list syntax, the
// same kernel on the same thread pool, the same evening rule, rows, sentence and writers. It owns
// only the form, the progress and the pictures.
//
// The spins: files added by dialog, dropped onto the window or taken from a folder (its *.txt),
// and the coups the table has played. A file that cannot be read stays listed with the reader's
// reason and is not played. The run goes on threads of its own; closing the window (or its table,
// which destroys it) cancels it and waits for its threads.
class BacktestWindow : public QWidget {
public:
    BacktestWindow(BacktestStart start, BacktestHooks hooks, QWidget* parent = nullptr);
    ~BacktestWindow() override;

    // Adds permanence files (a folder: its *.txt); each is read at once and listed with its spins
    // or the reader's reason. Returns how many could be read.
    int AddFiles(const QStringList& paths);
    // Plays the table's own coups as one more permanence.
    void SetTableCoups(bool on);
    // Varies the settings with the command line's lists (on) or plays the table's one setting.
    void SetVariants(bool on);
    // The text of a variant field: "stop", "lossLimit", "gates", "placement", "gameStart",
    // "gameEnd", "evening"; false when no such field.
    bool SetField(const QString& name, const QString& text);
    // The fair-wheel baseline with `replicates` replicates; 0 for none.
    void SetBaseline(int replicates);

    // The grid the form describes; none while a field is invalid (its message is shown at it)
    // or the table's settings cannot be played.
    std::optional<backtest::Grid> grid() const;
    // Starts a run; false when the form is invalid, no spins are there or one runs.
    bool Start();
    // Cancels the run under way and waits until its threads have ended.
    void Cancel();
    bool running() const { return worker_.joinable(); }
    // Waits until the run under way has ended and its result is shown (tests).
    void Wait();

    // The rows of the last result, ranked as the command line ranks them (evidence), judged
    // over the grid; empty before the first.
    const std::vector<backtest::Row>& rows() const { return rows_; }
    // The result as `tovelmark-backtest --csv` / `--json` writes it for the same grid and files.
    std::string ExportText(bool json) const;
    // The result as `tovelmark-backtest --bericht` writes it: one self-contained HTML page, with
    // the courses of the best settings played once more.
    std::string ReportText() const;
    // The equivalent `tovelmark-backtest` command for a shell (and, for a large grid, the
    // `scripts/sweep-slurm` command on a second line).
    QString CommandText() const;
    // Chooses row `index` of rows(): the detail, the histogram and the two evenings.
    void ChooseRow(std::size_t index);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Input {
        QString path;  // empty for the table's coups
        std::shared_ptr<const backtest::Permanence> permanence;
        QString problem;
    };
    struct Field {
        QLineEdit* edit = nullptr;
        QLabel* message = nullptr;
    };
    struct Run;  // a run under way or done: its grid, inputs and result

    void Build();
    QWidget* BuildInputs();
    QWidget* BuildForm();
    QWidget* BuildResults();
    void ListInputs();
    void FormChanged();
    std::vector<backtest::Permanence> Permanences() const;
    void ShowProgress();
    void Finished(std::shared_ptr<Run> run);
    void ShowResults();
    void ShowChosen();
    void StopTraces();
    void ExportFile();
    void SaveReport();
    void CopyCommand();
    void ApplyChosen();
    // The command line's grid options for this grid: empty text plus a note when the table's
    // expected counts cannot be given on a command line.
    std::vector<std::string> CommandArguments(const Run& run, bool& expressible) const;
    backtest::ResultInputs Inputs(const Run& run) const;

    BacktestStart start_;
    BacktestHooks hooks_;
    std::optional<backtest::Grid> table_grid_;  // the table's one setting; none when unplayable
    QString table_problem_;
    bool uses_kept_file_ = false;  // the table's expected counts are those of the kept settings file
    std::vector<Input> inputs_;
    bool table_coups_ = false;

    std::shared_ptr<Run> run_;    // the run under way
    std::shared_ptr<Run> shown_;  // the run whose result is shown
    std::thread worker_;
    std::vector<backtest::Row> rows_;
    std::optional<std::size_t> chosen_;
    std::shared_ptr<std::atomic<bool>> trace_cancel_;
    std::thread tracer_;

    QTabWidget* tabs_ = nullptr;
    QListWidget* files_ = nullptr;
    QCheckBox* table_box_ = nullptr;
    QLabel* inputs_note_ = nullptr;
    QGroupBox* variants_ = nullptr;
    std::vector<std::pair<QString, Field>> fields_;
    QLabel* setting_ = nullptr;
    QCheckBox* baseline_box_ = nullptr;
    QSpinBox* replicates_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* speed_ = nullptr;
    QTimer* timer_ = nullptr;
    QLabel* sentence_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* detail_ = nullptr;
    EveningHistogram* histogram_ = nullptr;
    EveningTracesView* traces_ = nullptr;
    QPushButton* apply_button_ = nullptr;
    QPushButton* report_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* command_button_ = nullptr;
};

// The argument quoted for a POSIX shell where it needs it: kept as it is when it holds only
// letters, digits and "_-./,:+=@%", else in single quotes ('\'' for a quote in it).
std::string ShellQuoted(const std::string& argument);

}  // namespace tovelmark::desktop
