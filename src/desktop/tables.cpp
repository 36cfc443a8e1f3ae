#include "desktop/tables.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <sstream>

#include "app/main_window.h"
#include "core/controls.h"
#include "desktop/help.h"
#include "desktop/placement.h"
#include "desktop/settings_store.h"
#include "desktop/window_loader.h"
#include "platform/conversion.h"
#include "platform/safe_echo.h"
#include "platform/safe_file.h"
#include "replay/replay.h"
#include "risk/risk.h"
#include "session/journal.h"
#include "session/permanence_file.h"

namespace tovelmark::desktop {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString Caption() { return QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())); }

constexpr const char* kScriptFilter = "Sitzungen und Permanenzen (*.txt);;Alle Dateien (*)";

// The settings store's key of the folder the file dialogs start in.
constexpr const char* kFolderKey = "files/folder";

// `folder` gives the folder the file dialogs start in.
Presenters WithDefaults(Presenters p, const std::function<QString()>& folder) {
    if (!p.error) p.error = [](QWidget* parent, const QString& message) { MakeErrorBox(parent, message)->exec(); };
    if (!p.ask) {
        p.ask = [](QWidget* parent, const QString& question) {
            QMessageBox box(QMessageBox::Question, Caption(), question, QMessageBox::NoButton, parent);
            QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes;
        };
    }
    if (!p.open_file) {
        p.open_file = [folder](QWidget* parent, const QString& title, const QString& filter) {
            return QFileDialog::getOpenFileName(parent, title, folder(), filter);
        };
    }
    if (!p.settings) {
        p.settings = [](QWidget* parent, const session::Settings& current, const session::LossLimitSetting& limit) {
            return AskSettings(current, limit, parent);
        };
    }
    if (!p.inform) {
        p.inform = [](QWidget* parent, const QString& message) {
            auto* box = new QMessageBox(QMessageBox::Information, Caption(), message, QMessageBox::Ok, parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
    }
    if (!p.save_file) {
        p.save_file = [folder](QWidget* parent, const QString& title, const QString& filter, const QString& name) {
            return QFileDialog::getSaveFileName(parent, title, QDir(folder()).filePath(name), filter);
        };
    }
    if (!p.windows) {
        p.windows = [error = p.error](QWidget* parent, const QString& what) -> const WindowModule* {
            const LoadedModule loaded = LoadWindowModule(WindowModulePaths(QCoreApplication::applicationDirPath()));
            if (!loaded.module) {
                error(parent, QStringLiteral("„%1“ kann nicht geöffnet werden. %2 Bitte tovelmark neu installieren.")
                                  .arg(what, loaded.problem));
            }
            return loaded.module;
        };
    }
    return p;
}

// The stop value the chart draws: the field's number while the stop switch is on.
std::optional<std::int32_t> StopValue(const Window& w) {
    if (!w.Checked(controls::kStopSwitch)) return std::nullopt;
    try {
        return StrToInt(w.Text(controls::kStopValue));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Room for a journal's header lines (program, start), a prelude of kept settings and its end line.
constexpr std::uint64_t kJournalHeaderRoom = 64 * 1024;

// The spins of a plain permanence (spins, comments, empty lines) as the entries that play them,
// read by the one permanence reader; a line that is no spin throws session::PermanenceError
// "Zeile N: …".
std::vector<session::Action> PermanenceEntries(std::string_view text) {
    std::vector<std::uint8_t> spins;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::uint64_t number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        session::TakePermanenceLine(text.substr(at, end - at), number, {}, spins);
        at = end + 1;
    }
    std::vector<session::Action> entries(spins.size());
    for (std::size_t i = 0; i < spins.size(); ++i) entries[i].text = std::to_string(spins[i]);
    return entries;
}

// Reads the regular file at `path` whole into `bytes`, at most `limit` bytes; otherwise the reason,
// in German. Never blocks: a pipe, a device or a socket is refused before any read, and the read
// stops after `limit` bytes even when the file grows meanwhile.
std::optional<QString> ReadRegularFile(const QString& path, qint64 limit, QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Text(std::strerror(errno));
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Text(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) {
        const char* what = S_ISDIR(info.st_mode)    ? "ein Verzeichnis"
                           : S_ISFIFO(info.st_mode) ? "eine Pipe"
                           : S_ISSOCK(info.st_mode) ? "ein Socket"
                                                    : "ein Gerät";
        return QStringLiteral("sie ist %1, keine gewöhnliche Datei").arg(QString::fromUtf8(what));
    }
    const auto too_large = [limit] { return QStringLiteral("sie ist größer als %1 MB").arg(limit / (1000 * 1000)); };
    if (info.st_size > limit) return too_large();
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);  // one more byte tells a file that grew
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit) return too_large();
            bytes.resize(std::min<qsizetype>(2 * got, limit + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Text(std::strerror(errno));
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(got);
    return std::nullopt;
}

QString LossLimitMessage(const session::Session& s) {
    return QStringLiteral(
               "Verlustgrenze erreicht: Der Saldo von %1 Stücken liegt unter der Grenze von %2. Bis zum nächsten "
               "Reset zeigt dieser Tisch keinen Einsatz mehr.")
        .arg(s.app().state().Balance)
        .arg(s.loss_limit().value_or(0));
}

// Above this many new coups at once the chart takes the whole run anew.
constexpr std::size_t kAppendAtMost = 256;

}  // namespace

Tables::Tables(std::filesystem::path sessions_folder, DateText date_text, Presenters presenters,
               std::unique_ptr<QSettings> store)
    : folder_(std::move(sessions_folder)),
      date_text_(std::move(date_text)),
      presenters_(WithDefaults(std::move(presenters), [this] { return FileFolder(); })),
      store_(std::move(store)),
      kept_(session::DefaultSettings()),
      evening_length_(risk::kDefaultLength) {
    if (store_) evening_length_ = LoadEveningLength(*store_, risk::kDefaultLength, risk::kLongestLength);
    if (store_) {
        LoadedSettings loaded = LoadSettings(*store_);
        kept_ = std::move(loaded.settings);
        store_damaged_ = loaded.problem.has_value();
        kept_loss_limit_ = loaded.loss_limit;
        store_problem_ = std::move(loaded.problem);
    }
}

std::vector<session::Action> Tables::KeptPrelude() const {
    return session::SettingsActions(Window(MainWindowDesign()), kept_);
}

Tables::~Tables() {
    for (const QPointer<MainView>& w : windows_) delete w.data();
}

void Tables::Report(QWidget* parent, const QString& message) const { presenters_.error(parent, message); }

QString Tables::FileFolder() const {
    if (store_) {
        const QString kept = store_->value(QString::fromLatin1(kFolderKey)).toString();
        if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void Tables::KeepFolderOf(const QString& path) {
    // A settings file that could not be read stays as it is until the user chooses settings.
    if (!store_ || store_damaged_ || path.isEmpty()) return;
    store_->setValue(QString::fromLatin1(kFolderKey), QFileInfo(path).absolutePath());
    store_->sync();  // a failure loses only the folder; the dialogs then start in the default one
}

std::vector<MainView*> Tables::windows() const {
    std::vector<MainView*> open;
    for (const QPointer<MainView>& w : windows_) {
        if (w) open.push_back(w.data());
    }
    return open;
}

session::Session::JournalFactory Tables::JournalFactory() const {
    return [folder = folder_](std::string_view pre) {
        return session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
    };
}

MainView* Tables::MakeView(MainView* beside, const QString& title) {
    auto* view = new MainView(date_text_, presenters_.error);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->session().SetJournalFactory(JournalFactory());
    const std::vector<TableMenu::Command> commands = {
        {QStringLiteral("Neuer Tisch"),
         QStringLiteral("Strg+N"),
         {QKeySequence(Qt::CTRL | Qt::Key_N)},
         [this, view] { NewTable(view); },
         QStringLiteral("newTable")},
        {QStringLiteral("Sitzung öffnen …"),
         QStringLiteral("Strg+O"),
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         [this, view] { Open(view); },
         QStringLiteral("open")},
        {QStringLiteral("Sitzung speichern unter …"),
         QStringLiteral("Strg+Umschalt+S"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         [this, view] { SaveAs(view); },
         QStringLiteral("saveAs")},
        {QStringLiteral("Verlauf exportieren …"), {}, {}, [this, view] { Export(view); }, QStringLiteral("export")},
        {},
        {QStringLiteral("Saldo-Verlauf"),
         QStringLiteral("Strg+G"),
         {QKeySequence(Qt::CTRL | Qt::Key_G)},
         [this, view] { ShowChart(view); },
         QStringLiteral("chart")},
        {QStringLiteral("Kesselanalyse"),
         QStringLiteral("Strg+K"),
         {QKeySequence(Qt::CTRL | Qt::Key_K)},
         [this, view] { ShowAnalysis(view); },
         QStringLiteral("analysis")},
        {QStringLiteral("Risiko"),
         QStringLiteral("Strg+R"),
         {QKeySequence(Qt::CTRL | Qt::Key_R)},
         [this, view] { ShowRisk(view); },
         QStringLiteral("risk")},
        {QStringLiteral("Einstellungen …"),
         QStringLiteral("Strg+,"),
         {QKeySequence(Qt::CTRL | Qt::Key_Comma)},
         [this, view] { EditSettings(view); },
         QStringLiteral("settings")},
        {},
        {QStringLiteral("Kurzanleitung"),
         QStringLiteral("F1"),
         {QKeySequence(Qt::Key_F1)},
         [view] {
             QDialog* guide = MakeShortGuide(view).release();
             guide->setAttribute(Qt::WA_DeleteOnClose);
             guide->show();
         },
         QStringLiteral("guide")},
        {QStringLiteral("Über tovelmark"), {}, {}, [view] { MakeAboutBox(view)->exec(); }, QStringLiteral("about")},
    };
    new TableMenu(view, commands);
    view->session().SetLossLimit(kept_loss_limit_.limit());
    view->AddObserver([this, view](const session::Change& change) {
        if (change.loss_limit_fired) presenters_.inform(view, LossLimitMessage(view->session()));
    });
    ApplyToolTips(view);
    ++tables_made_;
    if (tables_made_ > 1 || !title.isEmpty()) {
        // The name alone: the table's title bar is narrow, and the name is what tells tables apart.
        view->setWindowTitle(title.isEmpty() ? QStringLiteral("Tisch %1").arg(tables_made_) : title);
    }
    Place(view, beside);
    windows_.emplace_back(view);
    return view;
}

void Tables::WaitForFrame(const QPointer<MainView>& view) {
    // A window manager frames a new window a moment after it is shown; the next window, placed
    // level with that frame, waits for it, a moment at most (all of it without a window manager).
    constexpr int kFrameWaitMs = 400;
    QElapsedTimer waited;
    waited.start();
    while (view && view->isVisible() && view->frameGeometry() == view->geometry() && waited.elapsed() < kFrameWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void Tables::Place(MainView* view, MainView* beside) {
    std::vector<QRect> taken;
    QSize frame_extra;  // what the window manager's frame adds to a table's size
    QWidget* anchor = beside && beside->isVisible() ? beside : nullptr;
    for (MainView* w : windows()) {
        if (!w->isVisible()) continue;
        taken.push_back(w->frameGeometry());
        frame_extra = w->frameGeometry().size() - w->size();
        if (!anchor) anchor = w;
    }
    if (!anchor) return;  // the only window: the middle of the screen
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    std::vector<QRect> windows_beside;
    for (const auto& [window, owner] : BesideWindows()) windows_beside.push_back(window->frameGeometry());
    view->SetPlace(PlaceTable(anchor->frameGeometry(), view->size() + frame_extra, taken, screen->availableGeometry(),
                              windows_beside));
}

MainView* Tables::Start() {
    if (store_problem_) Report(nullptr, *std::exchange(store_problem_, std::nullopt));
    session::FoundJournals found = session::FindUnfinishedJournals(folder_, Window(MainWindowDesign()));
    if (const std::vector<MainView*> resumed = Resume(found); !resumed.empty()) return resumed.front();
    MainView* view = MakeView(nullptr);
    view->session().SetPrelude(KeptPrelude());
    view->show();
    return view;
}

QString CoupsText(std::size_t n) { return n == 1 ? QStringLiteral("1 Coup") : QStringLiteral("%1 Coups").arg(n); }

namespace {

QString StartText(const session::UnfinishedJournal& u) {
    if (u.start) return Text(session::LocalTimeText(*u.start));  // in the zone the program runs in now
    return u.file.started.empty() ? QStringLiteral("unbekannt") : Text(u.file.started);
}

QString Unreadable(const std::vector<std::string>& files) {
    QString text;
    for (const std::string& f : files) text += QStringLiteral("\n• ") + Text(f);
    return text;
}

}  // namespace

std::vector<MainView*> Tables::Resume(session::FoundJournals& found) {
    if (found.unfinished.empty()) {
        if (!found.unreadable.empty()) {
            Report(nullptr, QStringLiteral("Im Sitzungsordner ist nicht lesbar, was eine nicht beendete Sitzung sein "
                                           "kann; es wird nicht angeboten:") +
                                Unreadable(found.unreadable));
        }
        return {};
    }
    // Each is played into its window before the question, which counts the coups the window shows.
    std::vector<MainView*> views;
    for (session::UnfinishedJournal& u : found.unfinished) {
        MainView* view = MakeView(nullptr);
        view->session().SetJournalFactory(nullptr);  // the actions are in the file already
        view->session().SetPrelude(u.file.prelude);
        view->session().Load(u.file.actions);
        views.push_back(view);
    }
    const auto notes = [](const session::UnfinishedJournal& u, const QString& path) {
        QString text;
        if (u.file.stopped) {
            text += QStringLiteral(
                        " Das Protokoll%1 war nach einem Schreibfehler angehalten worden: %2. Angeboten "
                        "wird der Stand davor, spätere Coups fehlen.")
                        .arg(path, Text(*u.file.stopped));
        }
        if (u.file.damage) {
            text += QStringLiteral(" Die Sitzungsdatei%1 ist beschädigt (%2): angeboten wird ihr gültiger Teil davor.")
                        .arg(path, Text(*u.file.damage));
        }
        return text;
    };
    QString question;
    if (views.size() == 1) {
        const session::UnfinishedJournal& u = found.unfinished.front();
        question = QStringLiteral("Die letzte Sitzung wurde nicht beendet (%1, begonnen %2).")
                       .arg(CoupsText(views.front()->session().coups().size()), StartText(u));
        question += notes(u, QStringLiteral(" '%1'").arg(Text(u.journal->path().string())));
        if (!found.unreadable.empty()) {
            question += QStringLiteral("\n\nNicht lesbar und nicht angeboten:") + Unreadable(found.unreadable);
        }
        question += QStringLiteral(
            "\n\nFortsetzen? Bei Nein bleibt die Datei im Sitzungsordner und lässt sich mit "
            "Strg+O öffnen.");
    } else {
        question = QStringLiteral("%1 Sitzungen wurden nicht beendet:").arg(views.size());
        constexpr std::size_t kListed = 12;  // the question stays on the screen; Ja still brings back all
        for (std::size_t i = 0; i < views.size() && i < kListed; ++i) {
            const session::UnfinishedJournal& u = found.unfinished[i];
            question += QStringLiteral("\n• begonnen %1, %2.")
                            .arg(StartText(u), CoupsText(views[i]->session().coups().size())) +
                        notes(u, {});
        }
        if (views.size() > kListed) question += QStringLiteral("\n• … und %1 weitere.").arg(views.size() - kListed);
        if (!found.unreadable.empty()) {
            question += QStringLiteral("\n\nNicht lesbar und nicht angeboten:") + Unreadable(found.unreadable);
        }
        question += QStringLiteral(
            "\n\nAlle fortsetzen, jede in ihrem eigenen Fenster? Bei Nein bleiben die Dateien "
            "im Sitzungsordner und lassen sich mit Strg+O öffnen.");
    }
    const bool yes = presenters_.ask(nullptr, question);
    const auto now = std::chrono::system_clock::now();
    if (!yes) {
        // Not offered again at the next start; the files stay as they are, closed by an end line.
        for (session::UnfinishedJournal& u : found.unfinished) {
            try {
                u.journal->Close(now, " (nicht fortgesetzt)");
            } catch (const session::JournalError& e) {
                Report(nullptr, Text(e.what()) + QLatin1Char('.'));
            }
        }
        for (MainView* view : views) delete view;
        tables_made_ -= static_cast<int>(views.size());  // the fresh window that follows is the first
        return {};
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        MainView* view = views[i];
        session::UnfinishedJournal& u = found.unfinished[i];
        try {
            if (u.file.appendable) {
                u.journal->Resume(u.file.header_bytes, u.file.valid_bytes);
                view->session().SetJournal(std::move(u.journal));
            } else {  // the valid part goes on in a new file; the old one is closed, naming it
                view->session().SetJournal(session::Journal::Create(folder_, now, view->session().Preamble()));
                if (const session::Journal* fresh = view->session().journal()) {
                    u.journal->Close(now, ", fortgesetzt in " + fresh->path().filename().string());
                }
            }
        } catch (const session::JournalError& e) {
            Report(nullptr, Text(e.what()) + QLatin1Char('.'));
        }
        view->SessionChanged();
        if (i > 0) {  // each beside the one before, none hiding another
            WaitForFrame(views[i - 1]);
            Place(view, views[i - 1]);
        }
        view->show();
    }
    return views;
}

MainView* Tables::NewTable(MainView* beside) {
    MainView* view = MakeView(beside);
    view->session().SetPrelude(KeptPrelude());
    view->show();
    return view;
}

MainView* Tables::Open(MainView* from) {
    const QString path =
        presenters_.open_file(from, QStringLiteral("Sitzung öffnen"), QString::fromUtf8(kScriptFilter));
    if (path.isEmpty()) return nullptr;
    KeepFolderOf(path);
    return OpenFile(path, from);
}

std::vector<MainView*> Tables::StartWith(const QStringList& files) {
    // Events run while a window waits for its frame: a window may close (and go) meanwhile.
    std::vector<QPointer<MainView>> opened;
    for (const QString& path : files) {
        QPointer<MainView> previous = opened.empty() ? nullptr : opened.back();
        if (previous) WaitForFrame(previous);
        if (MainView* view = OpenFile(path, previous.data())) opened.emplace_back(view);
    }
    std::vector<MainView*> open;
    for (const QPointer<MainView>& view : opened) {
        if (view) open.push_back(view.data());
    }
    if (open.empty()) open.push_back(Start());
    return open;
}

MainView* Tables::OpenFile(const QString& path, MainView* from) {
    const QString shown = Text(SafeEcho(path.toStdString(), kArgumentEchoLimit));
    QByteArray bytes;
    if (const std::optional<QString> problem = ReadRegularFile(path, kOpenLimitBytes, bytes)) {
        Report(from, QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: %2.").arg(shown, *problem));
        return nullptr;
    }
    // As tovelmark-replay: a compressed file or a picture is refused before any table or journal.
    if (session::LooksBinary(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        Report(from, QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: sie %2.")
                         .arg(shown, QString::fromUtf8(session::kBinaryFile.data(),
                                                       static_cast<qsizetype>(session::kBinaryFile.size()))));
        return nullptr;
    }

    // Reading takes the first tenth of the progress, playing the rest.
    constexpr int kReadShare = 100;
    constexpr int kRange = 1000;
    constexpr std::size_t kLinesPerStep = 50000;
    constexpr std::size_t kActionsPerStep = 20000;
    // No parent: whatever happens to `from` meanwhile, the dialog is this function's alone.
    const QPointer<MainView> origin(from);
    QProgressDialog progress(QStringLiteral("'%1' wird gelesen …").arg(shown), QStringLiteral("Abbrechen"), 0, kRange);
    progress.setObjectName(QStringLiteral("openProgress"));
    progress.setWindowTitle(QStringLiteral("Sitzung öffnen"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    if (presenters_.progress) presenters_.progress(&progress);
    // Until the dialog shows (and blocks the windows) only paint and timers run between steps.
    const auto alive = [&progress](int value) {
        progress.setValue(value);
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    };

    const Window window(MainWindowDesign());
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    session::ScriptParser parser(text, window);
    session::Script script;
    try {
        while (parser.Step(kLinesPerStep)) {
            const auto share = static_cast<double>(parser.bytes_read()) / static_cast<double>(parser.bytes_total());
            if (!alive(static_cast<int>(share * kReadShare))) return nullptr;
        }
        script = parser.Finish();
        if (script.permanence) script.actions = PermanenceEntries(text);
    } catch (const std::runtime_error& e) {  // ScriptError, PermanenceError
        progress.close();
        Report(origin, QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: %2.").arg(shown, Text(e.what())));
        return nullptr;
    }
    bytes.clear();
    // The journal of the opened file holds its actions as the session writes them: a file that
    // would make a journal too large to be read back is not begun.
    std::uint64_t journal_bytes = kJournalHeaderRoom + session::PreludeLines(script.prelude).size();
    for (const session::Action& action : script.actions) journal_bytes += session::FormatAction(action).size() + 1;
    if (journal_bytes > session::kLargestJournal) {
        progress.close();
        Report(origin, QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: als Sitzung wäre sie größer als "
                                      "%2 MB.")
                           .arg(shown)
                           .arg(session::kLargestJournal >> 20));
        return nullptr;
    }

    // The window plays the file unseen and without a journal; only a whole file gets both.
    std::unique_ptr<MainView> view(MakeView(origin, Text(SafeEcho(QFileInfo(path).fileName().toStdString()))));
    session::Session& session = view->session();
    session.SetJournalFactory(nullptr);
    session.SetPrelude(script.permanence ? KeptPrelude() : std::move(script.prelude));
    progress.setLabelText(QStringLiteral("'%1' wird gespielt …").arg(shown));
    const std::span<const session::Action> actions(script.actions);
    for (std::size_t done = 0; done < actions.size();) {
        const std::size_t step = std::min(kActionsPerStep, actions.size() - done);
        session.Load(actions.subspan(done, step));
        done += step;
        const double share = static_cast<double>(done) / static_cast<double>(actions.size());
        if (!alive(kReadShare + static_cast<int>(share * (kRange - kReadShare)))) return nullptr;
    }
    progress.close();
    if (session.actions().empty()) {
        session.SetJournalFactory(JournalFactory());  // as for a new table: a file from the first action on
    } else {
        try {
            session.SetJournal(session::Journal::Create(folder_, std::chrono::system_clock::now(), session.Preamble()));
        } catch (const session::JournalError& e) {
            Report(origin, Text(e.what()) + QLatin1Char('.'));
        }
    }
    MainView* shown_view = view.release();
    shown_view->SessionChanged();
    shown_view->show();
    return shown_view;
}

bool Tables::WriteFile(MainView* from, const QString& title, const QString& filter, const QString& name,
                       const std::string& bytes, const QString& what) {
    const QString path = presenters_.save_file(from, title, filter, name);
    if (path.isEmpty()) return false;
    KeepFolderOf(path);
    // The dialog has asked before an existing file is replaced; anything but a regular file at
    // the path is refused here (platform/safe_file.h).
    if (const std::optional<FileWriteFailure> failure =
            WriteWholeFile(QFile::encodeName(path).toStdString(), bytes, Existing::Replace)) {
        Report(from, QStringLiteral("%1 wurde nicht gespeichert: %2.").arg(what, Text(failure->message)));
        return false;
    }
    return true;
}

bool Tables::SaveAs(MainView* from) {
    return WriteFile(from, QStringLiteral("Sitzung speichern unter"), QString::fromUtf8(kScriptFilter),
                     QStringLiteral("sitzung.txt"), from->session().SavedScript(), QStringLiteral("Die Sitzung"));
}

bool Tables::Export(MainView* from) {
    std::istringstream script(from->session().SavedScript());
    std::ostringstream rows;
    std::ostringstream messages;  // the lines without a coup; the window has shown them already
    replay::Options options;
    options.format = replay::Format::Csv;
    replay::Run(script, rows, messages, options);
    return WriteFile(from, QStringLiteral("Verlauf exportieren"),
                     QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"), QStringLiteral("verlauf.csv"), rows.str(),
                     QStringLiteral("Der Verlauf"));
}

}  // namespace tovelmark::desktop

namespace tovelmark::desktop {

void Tables::EditSettings(MainView* view) {
    const std::optional<std::int32_t>& active = view->session().loss_limit();
    const session::LossLimitSetting limit{active.has_value(), active.value_or(kept_loss_limit_.value)};
    const std::optional<SettingsChoice> choice =
        presenters_.settings(view, session::ReadSettings(view->app().window()), limit);
    if (!choice || !session::ValidateSettings(choice->settings).empty()) return;
    std::vector<session::Action> actions = session::SettingsActions(view->app().window(), choice->settings);
    if (choice->reset) actions.push_back({session::Action::Kind::Click, Button(1), false, {}});
    const bool limit_changed = view->session().loss_limit() != choice->loss_limit.limit();
    view->session().SetLossLimit(choice->loss_limit.limit());
    view->session().Run(std::move(actions));
    view->SessionChanged();
    // A new loss limit alone runs no action, so the table's observers hear nothing of it.
    if (TableWindow* risk = RiskOf(view); risk && limit_changed) risk->SetTable(view->app(), view->session().loss_limit());
    kept_ = choice->settings;
    kept_loss_limit_ = choice->loss_limit;
    if (store_ && SaveSettings(*store_, kept_, kept_loss_limit_)) {
        store_damaged_ = false;
    } else if (store_) {
        Report(view,
               QStringLiteral("Die Einstellungen können nicht in '%1' gespeichert werden.").arg(store_->fileName()));
    }
}

SessionWindow* Tables::ShowChart(MainView* view) {
    return ShowBeside(view, QStringLiteral("chartWindow"), QStringLiteral("Saldo-Verlauf"),
                      [this](const WindowModule& windows, QWidget* parent) {
                          return windows.MakeChart(
                              [this](QWidget* over) {
                                  const QString path =
                                      presenters_.save_file(over, QStringLiteral("Bild speichern"),
                                                            QStringLiteral("PNG-Bild (*.png);;SVG-Bild (*.svg)"),
                                                            QStringLiteral("saldo-verlauf.png"));
                                  KeepFolderOf(path);
                                  return path;
                              },
                              parent);
                      });
}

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

SessionWindow* Tables::ShowBeside(MainView* view, const QString& name, const QString& what,
                                  const std::function<SessionWindow*(const WindowModule&, QWidget*)>& make) {
    SessionWindow* window = nullptr;
    if (QWidget* made = view->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
        if (const auto found = beside_.find(made); found != beside_.end()) window = found->second;
    }
    if (!window) {
        const WindowModule* module = presenters_.windows(view, what);
        if (!module) return nullptr;
        window = make(*module, view);
        QWidget* widget = window->widget();
        widget->setObjectName(name);
        beside_.emplace(widget, window);
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { beside_.erase(gone); });
        PlaceBeside(view, widget);
        window->SetRows(view->session().coups());
        window->SetLines(view->app().state().StartBalance, StopValue(view->app().window()));
        // From now on the window follows the session: new coups are appended, undone ones cut.
        view->AddObserver([widget = QPointer<QWidget>(widget), window, view](const session::Change& change) {
            if (!widget) return;
            const std::vector<session::CoupRow>& rows = view->session().coups();
            if (rows.size() - std::min(change.first_new_coup, rows.size()) > kAppendAtMost) {
                window->SetRows(rows);
            } else {
                window->TruncateTo(change.first_new_coup);
                for (std::size_t i = change.first_new_coup; i < rows.size(); ++i) window->Append(rows[i]);
            }
            window->SetLines(view->app().state().StartBalance, StopValue(view->app().window()));
        });
    }
    window->widget()->show();
    window->widget()->raise();
    return window;
}

namespace {

// Marks the windows beside a table, so that every kind of them counts for placement alike.
constexpr const char* kBesideProperty = "tovelmarkBesideTable";

}  // namespace

std::vector<std::pair<QWidget*, MainView*>> Tables::BesideWindows() const {
    std::vector<std::pair<QWidget*, MainView*>> found;
    for (MainView* table : windows()) {
        for (QWidget* child : table->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() && child->isVisible() && child->property(kBesideProperty).toBool()) {
                found.emplace_back(child, table);
            }
        }
    }
    return found;
}

void Tables::PlaceBeside(MainView* view, QWidget* widget) {
    widget->setProperty(kBesideProperty, true);
    // "Saldo-Verlauf – Tisch 2": the windows of several tables tell which table they follow.
    if (!widget->windowTitle().contains(QStringLiteral(" – "))) {
        widget->setWindowTitle(QStringLiteral("%1 – %2").arg(widget->windowTitle(), view->windowTitle().trimmed()));
    }
    const QScreen* screen = view->screen();
    if (!screen) return;
    // Beside the table, never over its entry field and balances; the kept size stays where the
    // screen has room for it.
    const QRect table = view->frameGeometry();
    const QSize frame_extra = view->isVisible() ? table.size() - view->size() : QSize();
    std::vector<Occupied> occupied;
    for (MainView* w : windows()) {
        if (w != view && w->isVisible()) occupied.push_back({w->frameGeometry(), true, false});
    }
    for (const auto& [window, owner] : BesideWindows()) {
        if (window != widget) occupied.push_back({window->frameGeometry(), false, owner == view});
    }
    const QRect available = screen->availableGeometry();
    // Never narrower than the window can be: a narrower place would put it over what it spares.
    const int least_width =
        std::max(360, widget->minimumSizeHint().expandedTo(widget->minimumSize()).width() + frame_extra.width());
    const QRect place = desktop::PlaceBeside(table, widget->size() + frame_extra, occupied, available, least_width);
    widget->resize(place.size() - frame_extra);
    // A window that cannot be as narrow as the room beside the table stays inside the screen all
    // the same, over part of the table rather than out of sight.
    const int width = widget->width() + frame_extra.width();
    const int left = std::max(available.left(), std::min(place.left(), available.right() + 1 - width));
    widget->move(left, place.top());
}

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
                evening_length_ = length;
                // A settings file that could not be read stays as it is until the user chooses settings.
                if (store_ && !store_damaged_ && !SaveEveningLength(*store_, length, risk::kDefaultLength)) {
                    Report(view, QStringLiteral("Die Abendlänge kann nicht in '%1' gespeichert werden.")
                                     .arg(store_->fileName()));
                }
            },
            view);
        QWidget* widget = window->widget();
        widget->setObjectName(name);
        widget->setWindowTitle(QStringLiteral("Risiko – %1").arg(view->windowTitle().trimmed()));
        risk_.emplace(widget, window);
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) { risk_.erase(gone); });
        PlaceBeside(view, widget);
        window->SetTable(view->app(), view->session().loss_limit());
        // From now on the window follows the table: every coup, undo, redo and change of a setting.
        view->AddObserver([widget = QPointer<QWidget>(widget), window, view](const session::Change&) {
            if (widget) window->SetTable(view->app(), view->session().loss_limit());
        });
    }
    window->widget()->show();
    window->widget()->raise();
    return window;
}

}  // namespace tovelmark::desktop
