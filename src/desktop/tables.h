#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>

class QProgressDialog;

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "desktop/main_view.h"
#include "desktop/settings_dialog.h"
#include "desktop/table_menu.h"
#include "desktop/window_module.h"
#include "session/journal.h"
#include "session/settings.h"

namespace tovelmark::desktop {

// How the program asks and tells the user; the defaults are modal dialogs, tests put in their
// own so that nothing waits for a display.
struct Presenters {
    MainView::ErrorPresenter error;
    // A question with the buttons Ja (the default, answered by Return) and Nein.
    std::function<bool(QWidget* parent, const QString& question)> ask;
    // The path to open or to save to; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> open_file;
    std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& name)> save_file;
    // Called with the progress dialog of long work (opening a large file) before the work
    // begins; nothing by default (tests cancel it).
    std::function<void(QProgressDialog* dialog)> progress;
    // The settings dialog; nullopt when the user cancelled.
    std::function<std::optional<SettingsChoice>(QWidget* parent, const session::Settings& current,
                                                const session::LossLimitSetting& loss_limit)>
        settings;
    // A note with the information icon that does not wait for the user (the loss limit reached).
    std::function<void(QWidget* parent, const QString& message)> inform;
    // The maker of the windows beside a table (chart, analysis), asked when one is first opened;
    // `what` names the window. The default loads the window module and tells the user, over
    // `parent`, when it cannot; null then.
    std::function<const WindowModule*(QWidget* parent, const QString& what)> windows;
};

// "1 Coup", "2 Coups".
QString CoupsText(std::size_t n);

// The largest file Open plays: far more than any real permanence (a million spins take 4 MB).
inline constexpr qint64 kOpenLimitBytes = 200 * 1000 * 1000;

// The program's table windows, each with its own session journaled in `sessions_folder`: the
// first one, which offers to go on with an unfinished session, new tables, opened files, and
// saving a session; beside each its chart, the settings, the short guide. Closing the last
// window ends the program, as for any Qt program.
//
// The user's kept settings (`store`, none for the defaults) are given to every new window before
// its start-up, as its session's prelude; a resumed journal or an opened script with a prelude
// of its own brings that instead. `store_problem` says why the user's settings file was not
// opened (`store` is then null, and the defaults stand in); Start tells the user once.
class Tables : public QObject {
public:
    Tables(std::filesystem::path sessions_folder, DateText date_text, Presenters presenters = {},
           std::unique_ptr<QSettings> store = nullptr, std::optional<QString> store_problem = std::nullopt);
    ~Tables() override;

    // The first window, shown. Every journal in the sessions folder that was not ended and that
    // no other program holds is offered in one question (with its coups and start, and naming
    // the files that cannot be read); Ja plays each into a window of its own and journals on in
    // it, Nein closes them with an end line and opens a fresh table. Returns the first window.
    MainView* Start();
    // A new, independent table with its own session, shown.
    MainView* NewTable(MainView* beside = nullptr);
    // Asks for a session, script or permanence and plays it into a new window as a new session;
    // a file with a bad line is reported and nothing opens. Returns the new window.
    //
    // A saved session or a script plays exactly as tovelmark-replay plays it: its own prelude or
    // none, never the kept settings. A plain permanence (spins and comments only) is played with
    // the kept settings, as a new table starts, and its journal begins with them. Only a regular
    // file of at most kOpenLimitBytes is read (never a pipe or a device, which could block or
    // never end); a large one is read and played in steps behind a progress dialog whose
    // "Abbrechen" leaves no window and no journal.
    MainView* Open(MainView* from);
    // Plays the file at `path` into a new window beside `from` (any open table when null), titled
    // with the file's name, as Open does after its dialog; a file that cannot be read or played is
    // reported and opens nothing (null).
    MainView* OpenFile(const QString& path, MainView* from = nullptr);
    // The start with files named on the command line: each in a window of its own, beside the one
    // before; when none opens (or none is named), the first window as Start makes it.
    std::vector<MainView*> StartWith(const QStringList& files);
    // The folder the file dialogs start in: the one of the file last opened or saved through a
    // dialog (kept in the settings store across starts), else the user's documents folder, else
    // the home folder; never the working directory.
    QString FileFolder() const;
    // Asks for a path and writes the session there as a script. True when written.
    bool SaveAs(MainView* from);
    // "Verlauf exportieren …": one row per coup of the session as CSV, the rows that
    // `tovelmark-replay --csv` writes for the saved session. True when written.
    bool Export(MainView* from);
    // "Einstellungen": the dialog over `view`; what the user chose runs as one step of its
    // session (with a Reset when asked) and is kept for the next windows and starts.
    void EditSettings(MainView* view);
    // "Saldo-Verlauf" of `view`, made on first use; it follows the session from then on. Null
    // when the window module is not there (the user has been told).
    SessionWindow* ShowChart(MainView* view);
    // "Kesselanalyse" of `view`, made on first use, following the session like the chart.
    SessionWindow* ShowAnalysis(MainView* view);
    // "Risiko" of `view`, made on first use and titled with its table, following the table and its
    // loss limit after every change of the session. The evening's length chosen in it is kept in
    // the settings store for the next Risiko windows and starts.
    TableWindow* ShowRisk(MainView* view);
    // "Backtest" of `view`, made on first use and titled with its table: starts from the table's
    // settings as they are then, the evening length the table keeps and the permanences last
    // played (kept in the settings store). Null when the window module is not there.
    QWidget* ShowBacktest(MainView* view);
    // The kept settings as the prelude of a new session: nothing when they are the defaults.
    std::vector<session::Action> KeptPrelude() const;

    // The open windows, oldest first.
    std::vector<MainView*> windows() const;

private:
    // A new table window. A window with a `title` (an opened file's name) is titled with it, every
    // other window but the first "Tisch N" (the N-th table made); the first keeps the window's
    // caption. Each is placed so that it hides no other open table (Place).
    MainView* MakeView(MainView* beside, const QString& title = {});
    void Place(MainView* view, MainView* beside);
    void WaitForFrame(const QPointer<MainView>& view);
    void KeepFolderOf(const QString& path);
    // Makes a window's journal in the sessions folder at its first action.
    session::Session::JournalFactory JournalFactory() const;
    // The windows going on with the journals found, after the question; none when there were
    // none or the user said Nein.
    std::vector<MainView*> Resume(session::FoundJournals& found);
    void Report(QWidget* parent, const QString& message) const;
    // Asks for a path and writes `bytes` there whole or not at all.
    bool WriteFile(MainView* from, const QString& title, const QString& filter, const QString& name,
                   const std::string& bytes, const QString& what);

    // The window beside `view` named `name`, made by `make` (as a child of `view`) on first use
    // and then following the session; shown and raised. `what` is its title for a message.
    SessionWindow* ShowBeside(MainView* view, const QString& name, const QString& what,
                              const std::function<SessionWindow*(const WindowModule&, QWidget* parent)>& make);

    std::filesystem::path folder_;
    DateText date_text_;
    Presenters presenters_;
    std::vector<QPointer<MainView>> windows_;
    std::unique_ptr<QSettings> store_;
    session::Settings kept_;
    session::LossLimitSetting kept_loss_limit_;
    std::optional<QString> store_problem_;
    int tables_made_ = 0;
    bool store_damaged_ = false;
    // Puts `widget`, a window beside `view` not shown yet, next to the table: the one place that
    // decides where the windows beside a table go, titled "<its title> – <the table's name>".
    // Every window placed here counts for the placement of the next ones and of new tables.
    void PlaceBeside(MainView* view, QWidget* widget);
    // The visible windows placed by PlaceBeside, with the table each belongs to.
    std::vector<std::pair<QWidget*, MainView*>> BesideWindows() const;
    // Runs `actions` on `view` as one step of its session, with `loss_limit` set above the table.
    void RunSettings(MainView* view, std::vector<session::Action> actions, std::optional<std::int32_t> loss_limit);
    // "Einstellung übernehmen" of the Backtest window: asks, then sets `settings` with a Reset.
    bool ApplyBacktestSettings(MainView* view, QWidget* over, const backtest::Settings& settings);
    // The Risiko window of `view`; null when it has none.
    TableWindow* RiskOf(MainView* view) const;

    std::map<const QObject*, SessionWindow*> beside_;  // the windows beside the tables, by their widget
    std::map<const QObject*, TableWindow*> risk_;      // the Risiko windows, by their widget
    std::int64_t evening_length_;                      // of the Risiko windows, as last chosen
};

}  // namespace tovelmark::desktop
