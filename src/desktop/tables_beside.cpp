// Tables: the windows beside a table (Saldo-Verlauf, Kesselanalyse, Risiko, Backtest), made on
// first use; all but Backtest follow the table's session.
#include "desktop/tables.h"

#include <QFileDialog>
#include <QSettings>

#include "core/controls.h"
#include "desktop/settings_store.h"
#include "desktop/tables_text.h"
#include "desktop/translations.h"
#include "platform/conversion.h"
#include "risk/risk.h"
#include "session/kept_settings.h"

namespace tovelmark::desktop {

namespace {

// The stop value the chart draws: the field's number while the stop switch is on.
std::optional<std::int32_t> StopValue(const Window& w) {
    // An empty result stands for a stop that is switched off and also for a field that holds no
    // number; SetLines gets the same value in both cases.
    if (!w.Checked(controls::kStopSwitch)) return std::nullopt;
    try {
        return StrToInt(w.Text(controls::kStopValue));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Above this many new coups at once the chart takes the whole run anew.
constexpr std::size_t kAppendAtMost = 256;

}  // namespace

// The lambda that builds the chart runs when ShowBeside finds no chart at this table. The inner
// one goes into the window and is called later, when a picture is to be saved.
SessionWindow* Tables::ShowChart(MainView* view) {
    return ShowBeside(view, QStringLiteral("chartWindow"), QStringLiteral("Saldo-Verlauf"),
                      [this](const WindowModule& windows, QWidget* parent) {
                          return windows.MakeChart(
                              [this](QWidget* over) {
                                  const QString path =
                                      presenters_.save_file(over, QStringLiteral("Bild speichern"),
                                                            QStringLiteral("PNG-Bild (*.png);;SVG-Bild (*.svg)"),
                                                            QStringLiteral("saldo-verlauf.png"));
                                  // A cancelled dialog gives an empty path, which KeepFolderOf
                                  // ignores, so the path needs no check here.
                                  KeepFolderOf(path);
                                  return path;
                              },
                              parent);
                      });
}

// Takes the same route as the chart; the object name of its own lets both windows exist beside one
// table at the same time.
SessionWindow* Tables::ShowAnalysis(MainView* view) {
    return ShowBeside(view, QStringLiteral("analysisWindow"), QStringLiteral("Kesselanalyse"),
                      [this](const WindowModule& windows, QWidget* parent) {
                          return windows.MakeAnalysis(
                              [this](QWidget* over) {
                                  const QString path =
                                      presenters_.save_file(over, QStringLiteral("Bild speichern"),
                                                            QStringLiteral("PNG-Bild (*.png);;SVG-Bild (*.svg)"),
                                                            QStringLiteral("kesselanalyse.png"));
                                  KeepFolderOf(path);
                                  return path;
                              },
                              parent);
                      });
}

// Finds the window by its object name among the direct children of the view, or else makes,
// places, fills and registers it. The name must therefore differ for each kind of window. beside_
// leads from the found widget back to its SessionWindow, which findChild cannot give. Returns
// nullptr if no window module is to be had.
SessionWindow* Tables::ShowBeside(MainView* view, const QString& name, const QString& what,
                                  const std::function<SessionWindow*(const WindowModule&, QWidget*)>& make) {
    SessionWindow* window = nullptr;
    if (QWidget* made = view->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
        // A child with the right name but no entry in beside_ leaves window null, and a new one is
        // made.
        if (const auto found = beside_.find(made); found != beside_.end()) window = found->second;
    }
    if (!window) {
        const WindowModule* module = presenters_.windows(view, what);
        if (!module) return nullptr;
        window = make(*module, view);
        QWidget* widget = window->widget();
        widget->setObjectName(name);
        beside_.emplace(widget, window);
        // The entry has to go with the widget, or a later widget at the same address could be
        // taken for the old window. The pointer serves as a key here and is not dereferenced.
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { beside_.erase(gone); });
        PlaceBeside(view, widget);
        // The first fill hands over the coups played so far, since the observer below reports just
        // the changes after it.
        window->SetRows(view->session().coups());
        window->SetLines(view->app().state().StartBalance, StopValue(view->app().window()));
        // From now on the window follows the session: new coups are appended, undone ones cut.
        view->AddObserver([widget = QPointer<QWidget>(widget), window, view](const session::Change& change) {
            // The observer can still be called after the window is closed and destroyed. The
            // QPointer is null then, and the raw window pointer must not be touched.
            if (!widget) return;
            const std::vector<session::CoupRow>& rows = view->session().coups();
            // After an undo first_new_coup may lie beyond the end; without the min the unsigned
            // difference would wrap to a huge number. With 300 rows and a first new coup of 40,
            // 260 are new and the run is set whole; from 44 on it is 256 and they are appended.
            if (rows.size() - std::min(change.first_new_coup, rows.size()) > kAppendAtMost) {
                window->SetRows(rows);
            } else {
                // Cutting comes before appending, so replaced coups do not stay in the chart. With
                // 10 rows and a first new coup of 9, the window is cut to 9 and gets row 9 again;
                // after a plain undo the loop adds nothing.
                window->TruncateTo(change.first_new_coup);
                for (std::size_t i = change.first_new_coup; i < rows.size(); ++i) window->Append(rows[i]);
            }
            // Set on each change, even one without a new coup, because the start balance or the
            // stop field may be what changed.
            window->SetLines(view->app().state().StartBalance, StopValue(view->app().window()));
        });
    }
    window->widget()->show();
    window->widget()->raise();
    return window;
}

// Looks the risk window up without making one; nullptr means that this table has none at the
// moment.
TableWindow* Tables::RiskOf(MainView* view) const {
    if (QWidget* made = view->findChild<QWidget*>(QStringLiteral("riskWindow"), Qt::FindDirectChildrenOnly)) {
        if (const auto found = risk_.find(made); found != risk_.end()) return found->second;
    }
    return nullptr;
}

TableWindow* Tables::ShowRisk(MainView* view) {
    const QString name = QStringLiteral("riskWindow");
    TableWindow* window = RiskOf(view);
    if (!window) {
        const WindowModule* module = presenters_.windows(view, QStringLiteral("Risiko"));
        if (!module) return nullptr;
        window = module->MakeRisk(
            evening_length_,
            [this, view](std::int64_t length) {
                // The length is shared by all tables: risk and Backtest windows made later start
                // with it. It is kept in memory even when saving it fails.
                evening_length_ = length;
                // A settings file that could not be read stays as it is until the user chooses settings.
                if (store_ && !store_damaged_ && !SaveEveningLength(*store_, length, risk::kDefaultLength)) {
                    Report(view, QStringLiteral("Die Abendlänge kann nicht in „%1“ gespeichert werden.")
                                     .arg(store_->fileName()));
                }
            },
            view);
        QWidget* widget = window->widget();
        widget->setObjectName(name);
        // The title gets its " – " here, by which PlaceBeside sees that the table is already named
        // and does not add the name a second time.
        widget->setWindowTitle(QStringLiteral("Risiko – %1").arg(view->windowTitle().trimmed()));
        risk_.emplace(widget, window);
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { risk_.erase(gone); });
        PlaceBeside(view, widget);
        window->SetTable(view->app(), view->session().loss_limit());
        // From now on the window follows the table: every coup, undo, redo and change of a setting.
        view->AddObserver([widget = QPointer<QWidget>(widget), window, view](const session::Change&) {
            // The change itself is not looked at: the window is given the table's present state as
            // a whole.
            if (widget) window->SetTable(view->app(), view->session().loss_limit());
        });
    }
    window->widget()->show();
    window->widget()->raise();
    return window;
}

// The start values are copied once, when the window is made. A later call brings the existing
// window forward with what it holds, even if the table's settings have changed since.
QWidget* Tables::ShowBacktest(MainView* view) {
    const QString name = QStringLiteral("backtestWindow");
    QWidget* widget = view->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (!widget) {
        const WindowModule* module = presenters_.windows(view, QStringLiteral("Backtest"));
        if (!module) return nullptr;
        BacktestStart start;
        start.settings = session::ReadSettings(view->app().window());
        start.stop = StopValue(view->app().window());
        start.loss_limit = view->session().loss_limit();
        start.evening_length = evening_length_;
        if (store_) start.files = LoadBacktestFiles(*store_);
        start.settings_file = session::KeptSettingsPath();
        BacktestHooks hooks;
        // Reads the session at the time of the call, so coups played after the window was opened
        // are included.
        hooks.table_spins = [view] {
            std::vector<std::uint8_t> spins;
            for (const session::CoupRow& row : view->session().coups()) {
                spins.push_back(static_cast<std::uint8_t>(row.number));
            }
            return spins;
        };
        hooks.files_used = [this, view](const QStringList& files) {
            if (store_ && !store_damaged_ && !SaveBacktestFiles(*store_, files)) {
                Report(view, QStringLiteral("Die Liste der Permanenzen kann nicht in '%1' gespeichert werden.")
                                 .arg(store_->fileName()));
            }
        };
        hooks.ask_files = [this](QWidget* parent) {
            EnsureQtTranslations();
            const QStringList files = QFileDialog::getOpenFileNames(
                parent, QStringLiteral("Permanenzen hinzufügen"), FileFolder(),
                QStringLiteral("Permanenzen und Sitzungen (*.txt *.tovelmark);;Alle Dateien (*)"));
            if (!files.isEmpty()) KeepFolderOf(files.front());
            return files;
        };
        hooks.ask_folder = [this](QWidget* parent) {
            EnsureQtTranslations();
            const QString folder =
                QFileDialog::getExistingDirectory(parent, QStringLiteral("Ordner mit Permanenzen"), FileFolder());
            // KeepFolderOf keeps the folder that contains the path. The added slash makes that the
            // chosen folder itself: "/a/b" would keep "/a", while "/a/b/" keeps "/a/b".
            if (!folder.isEmpty()) KeepFolderOf(folder + QStringLiteral("/"));
            return folder;
        };
        hooks.ask_save_path = [this](QWidget* parent, const QString& filter, const QString& file) {
            const QString path = presenters_.save_file(parent, QStringLiteral("Ergebnis exportieren"), filter, file);
            KeepFolderOf(path);
            return path;
        };
        hooks.apply = [this, view](QWidget* over, const backtest::Settings& settings) {
            return ApplyBacktestSettings(view, over, settings);
        };
        hooks.error = presenters_.error;
        widget = module->MakeBacktest(std::move(start), std::move(hooks), view);
        widget->setObjectName(name);
        widget->setWindowTitle(QStringLiteral("Backtest – %1").arg(view->windowTitle().trimmed()));
        PlaceBeside(view, widget);
    }
    widget->show();
    widget->raise();
    widget->activateWindow();
    return widget;
}

// Turns the backtest's settings into the actions a user would take at the table and runs them
// together. False means that the user declined, and nothing has been changed then.
bool Tables::ApplyBacktestSettings(MainView* view, QWidget* over, const backtest::Settings& s) {
    const QString question = QStringLiteral(
        "Diese Einstellung am Tisch übernehmen? Dazu wird der Tisch zurückgesetzt (Reset): Saldo 1000, leere "
        "Permanenz. Rückgängig (Strg+Z) stellt alles wieder her.");
    if (!presenters_.ask(over, question)) return false;
    const Window& window = view->app().window();
    // Starting from the table's present settings leaves those that the backtest does not carry as
    // they are.
    session::Settings wanted = session::ReadSettings(window);
    wanted.game_start = IntToStr(s.game_start);
    wanted.game_end = IntToStr(s.game_end);
    wanted.gate_equal = (s.gates & backtest::kGateEqual) != 0;
    wanted.gate_greater = (s.gates & backtest::kGateGreater) != 0;
    wanted.gate_less = (s.gates & backtest::kGateLess) != 0;
    // Each switch is off just for the opposite placement: Sleepers gives true and false,
    // Favourites false and true, and a placement that is neither turns both on.
    wanted.bet_sleepers = s.placement != backtest::Placement::Favourites;
    wanted.bet_favourites = s.placement != backtest::Placement::Sleepers;
    if (s.expected) {
        for (std::size_t w = 0; w < wanted.expected.size(); ++w) wanted.expected[w] = IntToStr(s.expected->counts[w]);
    }
    std::vector<session::Action> actions = session::SettingsActions(window, wanted);
    // Without a stop in the backtest the field keeps its number and just the switch goes off. The
    // text is set before the switch, so the stop does not come on with the old number.
    if (s.stop && window.Text(controls::kStopValue) != IntToStr(*s.stop)) {
        actions.push_back({session::Action::Kind::Text, controls::kStopValue, false, IntToStr(*s.stop)});
    }
    if (window.Checked(controls::kStopSwitch) != s.stop.has_value()) {
        actions.push_back({session::Action::Kind::Check, controls::kStopSwitch, s.stop.has_value(), {}});
    }
    // The click has to be last, so that it happens with the new settings already in the fields.
    actions.push_back({session::Action::Kind::Click, Button(1), false, {}});
    // The loss limit belongs to the session and is no field among the actions, so it is passed
    // beside them.
    RunSettings(view, std::move(actions), s.loss_limit);
    return true;
}

}  // namespace tovelmark::desktop
