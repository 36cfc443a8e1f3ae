// Tables: making the table windows, their sessions and the settings kept for them. Files,
// placement, resumed journals and the windows beside a table are in tables_*.cpp.
#include "desktop/tables.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <chrono>

#include "app/main_window.h"
#include "desktop/help.h"
#include "desktop/settings_store.h"
#include "desktop/translations.h"
#include "desktop/window_loader.h"
#include "risk/risk.h"
#include "session/journal.h"

namespace tovelmark::desktop {

namespace {

// Built from pointer and length, so the text needs no terminating zero.
QString Caption() { return QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())); }

// `folder` gives the folder the file dialogs start in. Each dialog first makes sure of Qt's
// German texts: one may open before the program has loaded them after its first window.
Presenters WithDefaults(Presenters p, const std::function<QString()>& folder) {
    // A presenter the caller supplied stays as it is and an empty one gets its dialog. `error` and
    // `inform` must be filled before `windows`, whose default copies both: copied while empty,
    // they would throw std::bad_function_call when the module cannot be loaded.
    if (!p.error) {
        p.error = [](QWidget* parent, const QString& message) {
            EnsureQtTranslations();
            MakeErrorBox(parent, message)->exec();
        };
    }
    // True for a click on Ja or Return, its default button. Any other way out of the box, such as
    // Escape, compares unequal and counts as Nein.
    if (!p.ask) {
        p.ask = [](QWidget* parent, const QString& question) {
            EnsureQtTranslations();
            QMessageBox box(QMessageBox::Question, Caption(), question, QMessageBox::NoButton, parent);
            QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes;
        };
    }
    // `folder` is called when the dialog opens, not here, so each dialog starts from the folder
    // that is current then.
    if (!p.open_file) {
        p.open_file = [folder](QWidget* parent, const QString& title, const QString& filter) {
            EnsureQtTranslations();
            return QFileDialog::getOpenFileName(parent, title, folder(), filter);
        };
    }
    if (!p.settings) {
        p.settings = [](QWidget* parent, const session::Settings& current, const session::LossLimitSetting& limit) {
            EnsureQtTranslations();
            return AskSettings(current, limit, parent);
        };
    }
    // open() returns at once, so the box must outlive this call: it lives on the heap and deletes
    // itself when closed. A box on the stack, as in `ask`, would vanish immediately.
    if (!p.inform) {
        p.inform = [](QWidget* parent, const QString& message) {
            EnsureQtTranslations();
            auto* box = new QMessageBox(QMessageBox::Information, Caption(), message, QMessageBox::Ok, parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
    }
    // The suggested name is joined to the folder, so "abend.txt" in "/home/u/Dokumente" is offered
    // as "/home/u/Dokumente/abend.txt". Cancelling gives an empty string.
    if (!p.save_file) {
        p.save_file = [folder](QWidget* parent, const QString& title, const QString& filter, const QString& name) {
            EnsureQtTranslations();
            return QFileDialog::getSaveFileName(parent, title, QDir(folder()).filePath(name), filter);
        };
    }
    if (!p.windows) {
        p.windows = [error = p.error, inform = p.inform](QWidget* parent,
                                                           const QString& what) -> const WindowModule* {
            // Looked up again on every call, so a module that was still being built can be found
            // at the next try, without a restart.
            const LoadedModule loaded = LoadWindowModule(WindowModulePaths(QCoreApplication::applicationDirPath()));
            if (loaded.being_built) {
                inform(parent, QStringLiteral("„%1“ kann noch nicht geöffnet werden: Die Fenster neben dem Tisch "
                                              "werden gerade noch gebaut. Bitte in einer Minute noch einmal "
                                              "versuchen.")
                                   .arg(what));
            } else if (!loaded.module) {
                // Both texts go in with one arg() call. Chained calls would also replace a "%1" or
                // "%2" that happens to stand in the window's name.
                error(parent, QStringLiteral("„%1“ kann nicht geöffnet werden. %2 Bitte tovelmark neu installieren.")
                                  .arg(what, loaded.problem));
            }
            return loaded.module;
        };
    }
    return p;
}

// Meant for the moment the limit fires, when the session has one; the 0 only keeps the text well
// formed without a limit.
QString LossLimitMessage(const session::Session& s) {
    return QStringLiteral(
               "Verlustgrenze erreicht: Der Saldo von %1 Stücken liegt unter der Grenze von %2. Bis zum nächsten "
               "Reset zeigt dieser Tisch keinen Einsatz mehr.")
        .arg(s.app().state().Balance)
        .arg(s.loss_limit().value_or(0));
}

}  // namespace

// Members are initialised in the order the class declares them, so `store_` does not exist yet
// when the lambda with `this` is made. That holds because WithDefaults just stores the lambda;
// calling FileFolder there would read an unconstructed member.
Tables::Tables(std::filesystem::path sessions_folder, DateText date_text, Presenters presenters,
               std::unique_ptr<QSettings> store, std::optional<QString> store_problem)
    : folder_(std::move(sessions_folder)),
      date_text_(std::move(date_text)),
      presenters_(WithDefaults(std::move(presenters), [this] { return FileFolder(); })),
      store_(std::move(store)),
      kept_(session::DefaultSettings()),
      store_problem_(std::move(store_problem)),
      evening_length_(risk::kDefaultLength) {
    // A kept length above risk::kLongestLength counts as none, and the default stands.
    if (store_) evening_length_ = LoadEveningLength(*store_, risk::kDefaultLength, risk::kLongestLength);
    if (store_) {
        LoadedSettings loaded = LoadSettings(*store_);
        kept_ = std::move(loaded.settings);
        // Remembers that the file held something unusable, beyond the one message Start gives;
        // EditSettings clears it once a save succeeds.
        store_damaged_ = loaded.problem.has_value();
        kept_loss_limit_ = loaded.loss_limit;
        // With a store, the result of loading replaces the constructor's `store_problem`; without
        // one, the reason the caller gave stands until Start reports it.
        store_problem_ = std::move(loaded.problem);
    }
}

// Measured against a fresh window of the main design, because that is the state in which a new
// session begins; an open table may already have been changed.
std::vector<session::Action> Tables::KeptPrelude() const {
    return session::SettingsActions(Window(MainWindowDesign()), kept_);
}

// Table windows have no parent, so those still open are deleted here, while the members their
// callbacks reach through `this` still exist. A closed window has left a null QPointer, and
// deleting null does nothing.
Tables::~Tables() {
    for (const QPointer<MainView>& w : windows_) delete w.data();
}

void Tables::Report(QWidget* parent, const QString& message) const { presenters_.error(parent, message); }

// Closed tables stay in `windows_` as null entries and are skipped; since MakeView appends, the
// order is that of making.
std::vector<MainView*> Tables::windows() const {
    std::vector<MainView*> open;
    for (const QPointer<MainView>& w : windows_) {
        if (w) open.push_back(w.data());
    }
    return open;
}

// The folder is copied into the factory, and the clock is read when the factory runs, so a journal
// carries the time of its making and not that of the window.
session::Session::JournalFactory Tables::JournalFactory() const {
    return [folder = folder_](std::string_view pre) {
        return session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
    };
}

// Gives back the window not yet shown and without a prelude: the caller sets the prelude, if any,
// and then calls show(), since resumed and opened sessions bring their own.
MainView* Tables::MakeView(MainView* beside, const QString& title) {
    auto* view = new MainView(date_text_, presenters_.error);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->session().SetJournalFactory(JournalFactory());
    // An empty entry `{}` has no text and becomes a separator. The callbacks may hold the bare
    // `view`, as the menu's actions are its descendants and are deleted with it.
    const std::vector<TableMenu::Command> commands = {
        {QStringLiteral("&Neuer Tisch"),
         QStringLiteral("Strg+N"),
         {QKeySequence(Qt::CTRL | Qt::Key_N)},
         [this, view] { NewTable(view); },
         QStringLiteral("newTable")},
        {QStringLiteral("Sitzung ö&ffnen …"),
         QStringLiteral("Strg+O"),
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         [this, view] { Open(view); },
         QStringLiteral("open")},
        {QStringLiteral("Sitzung &speichern unter …"),
         QStringLiteral("Strg+Umschalt+S"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         [this, view] { SaveAs(view); },
         QStringLiteral("saveAs")},
        {QStringLiteral("Verlauf e&xportieren …"),
         QStringLiteral("Strg+E"),
         {QKeySequence(Qt::CTRL | Qt::Key_E)},
         [this, view] { Export(view); },
         QStringLiteral("export")},
        {},
        {QStringLiteral("Saldo-&Verlauf"),
         QStringLiteral("Strg+G"),
         {QKeySequence(Qt::CTRL | Qt::Key_G)},
         [this, view] { ShowChart(view); },
         QStringLiteral("chart")},
        {QStringLiteral("&Kesselanalyse"),
         QStringLiteral("Strg+K"),
         {QKeySequence(Qt::CTRL | Qt::Key_K)},
         [this, view] { ShowAnalysis(view); },
         QStringLiteral("analysis")},
        {QStringLiteral("R&isiko"),
         QStringLiteral("Strg+R"),
         {QKeySequence(Qt::CTRL | Qt::Key_R)},
         [this, view] { ShowRisk(view); },
         QStringLiteral("risk")},
        {QStringLiteral("&Backtest …"),
         QStringLiteral("Strg+B"),
         {QKeySequence(Qt::CTRL | Qt::Key_B)},
         [this, view] { ShowBacktest(view); },
         QStringLiteral("backtest")},
        {QStringLiteral("&Einstellungen …"),
         QStringLiteral("Strg+,"),
         {QKeySequence(Qt::CTRL | Qt::Key_Comma)},
         [this, view] { EditSettings(view); },
         QStringLiteral("settings")},
        {},
        {QStringLiteral("K&urzanleitung"),
         QStringLiteral("F1"),
         {QKeySequence(Qt::Key_F1)},
         [view] {
             // release() ends the smart pointer's ownership; from here the dialog deletes itself
             // when closed. show() does not block, so the table stays usable beside the guide.
             QDialog* guide = MakeShortGuide(view).release();
             guide->setAttribute(Qt::WA_DeleteOnClose);
             guide->show();
         },
         QStringLiteral("guide")},
        {QStringLiteral("Über &tovelmark"), {}, {}, [view] { MakeAboutBox(view)->exec(); }, QStringLiteral("about")},
    };
    // Not stored: the menu is a child of `view`, which deletes it.
    new TableMenu(view, commands);
    view->session().SetLossLimit(kept_loss_limit_.limit());
    view->AddObserver([this, view](const session::Change& change) {
        if (change.loss_limit_fired) presenters_.inform(view, LossLimitMessage(view->session()));
    });
    ApplyToolTips(view);
    // A screen reader's names follow the figures: the balances, the bets, the column.
    ApplyAccessibleNames(view, view->app().window());
    // The call before this covers the window as it starts; the observer renews the names after
    // each change.
    view->AddObserver([view](const session::Change&) { ApplyAccessibleNames(view, view->app().window()); });
    ++tables_made_;
    // The count never goes down here, so closing a table does not free its number. An untitled
    // first table keeps its caption and the next is "Tisch 2"; an opened file takes a number too,
    // so a new table after one file is also "Tisch 2".
    if (tables_made_ > 1 || !title.isEmpty()) {
        // The name alone: the table's title bar is narrow, and the name is what tells tables apart.
        view->setWindowTitle(title.isEmpty() ? QStringLiteral("Tisch %1").arg(tables_made_) : title);
    }
    // Placed before it joins `windows_`, so windows() lists just the other tables during the
    // placement.
    Place(view, beside);
    windows_.emplace_back(view);
    return view;
}

MainView* Tables::Start() {
    // The exchange empties the member, so a second Start would not repeat the message. There is no
    // table yet to serve as the parent.
    if (store_problem_) Report(nullptr, *std::exchange(store_problem_, std::nullopt));
    session::FoundJournals found = session::FindUnfinishedJournals(folder_, Window(MainWindowDesign()));
    if (const std::vector<MainView*> resumed = Resume(found); !resumed.empty()) return resumed.front();
    MainView* view = MakeView(nullptr);
    // The prelude must be set before show(), so that the kept settings are in place when the
    // session starts up.
    view->session().SetPrelude(KeptPrelude());
    view->show();
    return view;
}

// Only exactly one is singular: 0 gives "0 Coups".
QString CoupsText(std::size_t n) { return n == 1 ? QStringLiteral("1 Coup") : QStringLiteral("%1 Coups").arg(n); }

MainView* Tables::NewTable(MainView* beside) {
    MainView* view = MakeView(beside);
    view->session().SetPrelude(KeptPrelude());
    view->show();
    return view;
}

void Tables::EditSettings(MainView* view) {
    // The dialog starts from this table's own limit. Without one it is switched off but still
    // offers the kept number: with -500 kept, `limit` is {false, -500}.
    const std::optional<std::int32_t>& active = view->session().loss_limit();
    const session::LossLimitSetting limit{active.has_value(), active.value_or(kept_loss_limit_.value)};
    const std::optional<SettingsChoice> choice =
        presenters_.settings(view, session::ReadSettings(view->app().window()), limit);
    // Cancelling or an invalid choice leaves the session, the kept settings and the file
    // untouched.
    if (!choice || !session::ValidateSettings(choice->settings).empty()) return;
    std::vector<session::Action> actions = session::SettingsActions(view->app().window(), choice->settings);
    // Appended last, so the Reset click follows the new settings within the same step.
    if (choice->reset) actions.push_back({session::Action::Kind::Click, Button(1), false, {}});
    RunSettings(view, std::move(actions), choice->loss_limit.limit());
    // Kept in memory before and regardless of the save, so new tables in this run follow the
    // choice even without a store or when writing fails.
    kept_ = choice->settings;
    kept_loss_limit_ = choice->loss_limit;
    if (store_ && SaveSettings(*store_, kept_, kept_loss_limit_)) {
        store_damaged_ = false;
    } else if (store_) {
        Report(view,
               QStringLiteral("Die Einstellungen können nicht in „%1“ gespeichert werden.").arg(store_->fileName()));
    }
}

void Tables::RunSettings(MainView* view, std::vector<session::Action> actions, std::optional<std::int32_t> loss_limit) {
    // Compared before SetLossLimit overwrites the old value; afterwards the two would be equal and
    // the Risiko window would miss the change.
    const bool limit_changed = view->session().loss_limit() != loss_limit;
    // Set before the run, so the actions already play under the new limit.
    view->session().SetLossLimit(loss_limit);
    view->session().Run(std::move(actions));
    view->SessionChanged();
    // A new loss limit alone runs no action, so the table's observers hear nothing of it.
    if (TableWindow* risk = RiskOf(view); risk && limit_changed)
        risk->SetTable(view->app(), view->session().loss_limit());
}

}  // namespace tovelmark::desktop
