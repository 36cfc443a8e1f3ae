// Tables: opening, playing and saving files, and the folder the file dialogs start in.
#include "desktop/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>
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
#include "desktop/tables_text.h"
#include "platform/safe_echo.h"
#include "platform/safe_file.h"
#include "replay/replay.h"
#include "session/journal.h"
#include "session/permanence_file.h"

namespace tovelmark::desktop {

namespace {

constexpr const char* kScriptFilter = "Sitzungen und Permanenzen (*.txt);;Alle Dateien (*)";

// The settings store's key of the folder the file dialogs start in.
constexpr const char* kFolderKey = "files/folder";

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

}  // namespace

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
        Report(from, QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2.").arg(shown, *problem));
        return nullptr;
    }
    // As tovelmark-replay: a compressed file or a picture is refused before any table or journal.
    if (session::LooksBinary(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        Report(from, QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: sie %2.")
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
    QProgressDialog progress(QStringLiteral("„%1“ wird gelesen …").arg(shown), QStringLiteral("Abbrechen"), 0, kRange);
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
        Report(origin, QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2.").arg(shown, Text(e.what())));
        return nullptr;
    }
    bytes.clear();
    // The journal of the opened file holds its actions as the session writes them: a file that
    // would make a journal too large to be read back is not begun.
    std::uint64_t journal_bytes = kJournalHeaderRoom + session::PreludeLines(script.prelude).size();
    for (const session::Action& action : script.actions) journal_bytes += session::FormatAction(action).size() + 1;
    if (journal_bytes > session::kLargestJournal) {
        progress.close();
        Report(origin, QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: als Sitzung wäre sie größer als "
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
    progress.setLabelText(QStringLiteral("„%1“ wird gespielt …").arg(shown));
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
