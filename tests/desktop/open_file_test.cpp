/*
 * Runs Tables on real files in a temporary folder, with callbacks in place of the dialogs. A test
 * stores the file name or settings the player would choose and then calls Open, SaveAs or
 * EditSettings, which receive that choice through the presenters. Outcomes are read from the
 * windows' labels, the collected errors and the number of journal files. Where a file is played,
 * the figures in the window are also compared with those replay::Run gives for the same file, so
 * both ways of playing must agree.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "desktop/tables.h"
#include "replay/replay.h"
#include "session/settings.h"

namespace tovelmark::desktop {

// Opening files with Strg+O and saving sessions, as a player meets them.
class OpenFileTest : public QObject {
    Q_OBJECT

private:
    // Declared before tables_ and so destroyed after it: the sessions folder and the settings file
    // that Tables works with lie in this folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Tables> tables_;
    QStringList errors_;
    QString file_to_open_;
    QString file_to_save_;
    std::optional<SettingsChoice> settings_choice_;
    // What to do with the progress dialog once it is presented; empty lets it run undisturbed.
    std::function<void(QProgressDialog*)> progress_;
    int progress_shown_ = 0;

    std::filesystem::path Folder() const { return std::filesystem::path(dir_->path().toStdString()) / "sessions"; }
    // Counts the entries of the sessions folder. The folder may not exist before the first journal
    // is written, and directory_iterator throws on a missing folder, so that case is answered with
    // 0 first.
    std::size_t Journals() const {
        if (!std::filesystem::exists(Folder())) return 0;
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()));
    }

    std::unique_ptr<Tables> MakeTables() {
        Presenters p;
        p.error = [this](QWidget*, const QString& m) { errors_.append(m); };
        // Every question is answered with no, so nothing that needs the player's consent goes
        // ahead unnoticed.
        p.ask = [](QWidget*, const QString&) { return false; };
        p.open_file = [this](QWidget*, const QString&, const QString&) { return file_to_open_; };
        p.save_file = [this](QWidget*, const QString&, const QString&, const QString&) { return file_to_save_; };
        p.settings = [this](QWidget*, const session::Settings&, const session::LossLimitSetting&) {
            return settings_choice_;
        };
        p.progress = [this](QProgressDialog* dialog) {
            ++progress_shown_;
            if (progress_) progress_(dialog);
        };
        // The settings live in an INI file in the temporary folder, so a test neither reads nor
        // changes the user's own. A new folder for each test also means that it starts without
        // kept settings.
        return std::make_unique<Tables>(
            Folder(), [] { return std::string("15.12.2026"); }, p,
            std::make_unique<QSettings>(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat));
    }

    static void Type(MainView* view, const QString& text) {
        auto* edit1 = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // Several windows can be open in one test, so the focus is first moved to the field of the
        // view meant.
        edit1->setFocus();
        QTest::keyClicks(edit1, text);
        QTest::keyClick(edit1, Qt::Key_Return);
    }
    static QString Label(MainView* view, const char* name) {
        return view->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Coups, Saldo Neu, min and max as the window shows them.
    static QStringList Balances(MainView* view) {
        return {Label(view, "Label56"), Label(view, "Label66"), Label(view, "Label72"), Label(view, "Label73")};
    }
    // Returns the path, or an empty string when the file could not be written completely. The file
    // is flushed and closed as the function returns, so the caller can open it at once.
    QString WriteFile(const char* name, const QByteArray& bytes) const {
        const QString path = dir_->filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return path;
    }
    // The last coup's row as tovelmark-replay --csv writes it for the file at `path`.
    static QString ReplayLastRow(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        std::istringstream in(file.readAll().toStdString());
        std::ostringstream out;
        std::ostringstream err;
        replay::Options options;
        options.format = replay::Format::Csv;
        // A failed replay gives an empty row. CoupAndSaldo turns that into an empty string, which
        // matches no window, so the test fails instead of passing by accident.
        if (replay::Run(in, out, err, options) != replay::kExitOk) return {};
        // The output ends with a line break; without SkipEmptyParts the last part would be empty
        // instead of the last coup's row.
        const QStringList rows = QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return rows.back();
    }
    // The same row's coup, Saldo, min and max are not in the CSV; the window's coup and Saldo are.
    static QString CoupAndSaldo(const QString& row) {
        const QStringList f = row.split(QLatin1Char(';'));
        // Takes the first and the seventh field. The length check also covers the empty row of a
        // failed replay, which splits into a single empty field.
        return f.size() > 6 ? f[0] + QLatin1Char(';') + f[6] : QString();
    }
    MainView* StartActive() {
        MainView* view = tables_->Start();
        view->activateWindow();
        // Null when the window does not become active in time; each test checks this before it
        // types.
        if (!QTest::qWaitForWindowActive(view)) return nullptr;
        return view;
    }
    // A permanence of `spins` spins, each line a number.
    static QByteArray Spins(int spins) {
        QByteArray bytes;
        // Steps of 7 visit all 37 numbers once in each block of 37, and i / 37 shifts every block
        // so that the sequence does not simply repeat. It starts 0, 7, 14, 21, 28, 35, 5; spin 37
        // is (259 + 1) % 37 = 1, where the first block began with 0.
        for (int i = 0; i < spins; ++i) bytes += QByteArray::number((i * 7 + i / 37) % 37) + '\n';
        return bytes;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        errors_.clear();
        settings_choice_ = std::nullopt;
        progress_ = nullptr;
        progress_shown_ = 0;
        // Comes last, once the folder it takes its paths from exists.
        tables_ = MakeTables();
    }
    void cleanup() {
        // Tables goes first, while its folder is still there; the folder is removed with
        // everything in it afterwards.
        tables_.reset();
        dir_.reset();
    }

    // Settings changed during a session, saved, reopened: the same balances as the window that
    // played it and as tovelmark-replay of the saved file, though the kept settings now differ
    // from those the session began with.
    void aSavedSessionReopensAsItWasPlayed() {
        MainView* view = StartActive();
        QVERIFY(view);
        const QByteArray spins = Spins(160);
        // The split leaves an empty part after the last line break, 161 in all, so the loops count
        // to 160 and do not run over the list.
        const QList<QByteArray> lines = spins.split('\n');
        for (int i = 0; i < 80; ++i) Type(view, QString::fromLatin1(lines[i]));
        session::Settings changed = session::DefaultSettings();
        changed.game_end = "12";
        changed.bet_sleepers = !changed.bet_sleepers;
        // Changed after 80 of the 160 spins, so the first half is played with the old settings and
        // the second with the new ones. The saved file has to carry both to end at the same
        // balances.
        settings_choice_ = SettingsChoice{changed, false, {}};
        tables_->EditSettings(view);
        for (int i = 80; i < 160; ++i) Type(view, QString::fromLatin1(lines[i]));
        // The change is now kept for later sessions. Without that, the cross-check at the end
        // would have no differing settings to work with.
        QCOMPARE(tables_->KeptPrelude().empty(), false);

        file_to_save_ = dir_->filePath(QStringLiteral("sitzung.txt"));
        QVERIFY(tables_->SaveAs(view));
        file_to_open_ = file_to_save_;
        MainView* opened = tables_->Open(view);
        QVERIFY(opened);
        QCOMPARE(Balances(opened), Balances(view));
        const QString replayed = ReplayLastRow(file_to_save_);
        QCOMPARE(CoupAndSaldo(replayed), Label(view, "Label56") + QLatin1Char(';') + Label(view, "Label66"));

        // The same actions after the kept settings would end elsewhere: the case tells.
        session::Session kept([] { return std::string("15.12.2026"); }, nullptr);
        // The settings must be in place before the session is activated and the actions are
        // played, as they would be if Open put them in front. The Saldo then has to differ; if it
        // did not, the equal balances above would prove nothing about which settings were used.
        kept.SetPrelude(tables_->KeptPrelude());
        kept.Activate();
        kept.Load(opened->session().actions());
        QVERIFY(QString::fromStdString(kept.app().window().Text(tovelmark::Label(66))) != Label(view, "Label66"));
        QVERIFY(errors_.isEmpty());
    }

    // A plain permanence is played with the kept settings, and its journal begins with them.
    void aPermanenceIsPlayedWithTheKeptSettings() {
        MainView* view = StartActive();
        QVERIFY(view);
        session::Settings changed = session::DefaultSettings();
        changed.game_start = "1";
        settings_choice_ = SettingsChoice{changed, false, {}};
        tables_->EditSettings(view);
        // A "#" line alone does not make a file a saved session: this one is still a plain
        // permanence and gets the kept settings.
        file_to_open_ = WriteFile("permanenz.txt", "# Tisch 2\n" + Spins(40));
        MainView* opened = tables_->Open(view);
        QVERIFY(opened);
        QCOMPARE(opened->session().prelude(), tables_->KeptPrelude());
        QCOMPARE(session::ReadSettings(opened->app().window()).game_start, std::string("1"));
        QVERIFY(opened->session().journal());
        // Read back from the disk, so the settings must have reached the journal file and not only
        // the session in memory.
        QCOMPARE(session::ReadJournal(opened->session().journal()->path(), opened->app().window()).prelude,
                 tables_->KeptPrelude());

        // A journal or an older saved session (its header line) and a script (a command) are
        // played as they are, without the kept settings.
        const struct {
            const char* name;
            QByteArray bytes;
        } played_as_they_are[] = {
            {"journal.txt", "# tovelmark 0.1.0 Sitzung\n# begonnen 15.12.2026 20:15:00\n17\n5\n"},
            {"skript.txt", "17\n:click Button1\n5\n"},
        };
        for (const auto& c : played_as_they_are) {
            file_to_open_ = WriteFile(c.name, c.bytes);
            MainView* script = tables_->Open(view);
            QVERIFY(script);
            // The kept settings still have game_start "1" here, so an empty prelude and default
            // settings show that they were left out.
            QVERIFY(script->session().prelude().empty());
            QCOMPARE(session::ReadSettings(script->app().window()), session::DefaultSettings());
        }
    }

    // Only a regular file of at most the limit is read; nothing blocks, nothing opens otherwise.
    void onlyRegularFilesWithinTheLimitOpen() {
        MainView* view = StartActive();
        QVERIFY(view);
        const QString fifo = dir_->filePath(QStringLiteral("fifo"));
        // Nobody writes to this FIFO, so a plain open for reading would wait forever. Open must
        // recognise the kind of file without blocking.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString large = dir_->filePath(QStringLiteral("large.txt"));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit, the smallest size that has to be refused.
            QVERIFY(file.resize(kOpenLimitBytes + 1));  // sparse: no disk space taken
        }
        const struct {
            QString path;
            QString reason;
        } cases[] = {
            {fifo, QStringLiteral("sie ist eine Pipe, keine gewöhnliche Datei")},
            {QStringLiteral("/dev/zero"), QStringLiteral("sie ist ein Gerät, keine gewöhnliche Datei")},
            {dir_->path(), QStringLiteral("sie ist ein Verzeichnis, keine gewöhnliche Datei")},
            {large, QStringLiteral("sie ist größer als 200 MB")},
            {dir_->filePath(QStringLiteral("fehlt.txt")), QStringLiteral("No such file or directory")},
        };
        // The same view and Tables serve all cases. Clearing the list each time proves that a
        // refusal gives exactly one message and leaves the program able to try the next file.
        for (const auto& c : cases) {
            errors_.clear();
            file_to_open_ = c.path;
            QCOMPARE(tables_->Open(view), nullptr);
            QCOMPARE(
                errors_,
                QStringList{QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2.").arg(c.path, c.reason)});
        }
        // Only the window from StartActive is left; no refused file opened a second one.
        QCOMPARE(tables_->windows().size(), std::size_t{1});
    }

    // Content no session or permanence has is refused at once, in the words tovelmark-replay
    // uses, before any window or journal exists.
    void hostileContentOpensNothing() {
        MainView* view = StartActive();
        QVERIFY(view);
        const QString nul_line = dir_->filePath(QStringLiteral("nul.txt"));
        {
            QFile file(nul_line);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Below the size limit for files but far above the one for lines. The expected reason
            // is still the binary one, so the content is judged before the line length.
            QVERIFY(file.resize(60'000'000));  // one line of 60 MB of NUL bytes
        }
        // The length is given because the data contains NUL bytes; without it QByteArray would
        // stop at the first one.
        const QByteArray gzip("\x1F\x8B\x08\x08\x9A\x5C\x7A\x69\x00\x03perm.txt\x00\x33\xE4\x02\x00", 22);
        const QByteArray png("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00\x01\xE0", 20);
        const QString binary = QStringLiteral("sie ist eine Binärdatei, keine Aktionen und keine Permanenz");
        // The text cases come in three sizes, each caught by another rule. 5,000,000 bytes exceed
        // the 4 MB for a line. 2,000,000 fit in a line but exceed the 1,000,000 bytes for one
        // text. 100,000 pass both and fail only because the word is no spin, so the message quotes
        // 40 characters and the length.
        const struct {
            const char* name;
            QString path;
            QString reason;
        } cases[] = {
            {"gzip", WriteFile("perm.gz", gzip), binary},
            {"png", WriteFile("bild.png", png), binary},
            {"60 MB NUL line", nul_line, binary},
            {"5 MB line", WriteFile("zeile.txt", QByteArray(5'000'000, '7') + "\n17\n"),
             QStringLiteral("Zeile 1 ist zu lang (über 4 MB)")},
            {"2 MB entry", WriteFile("eintrag.txt", "17\n" + QByteArray(2'000'000, 'x') + "\n"),
             QStringLiteral("Zeile 2 ist zu lang (ein Text über 1.000.000 Bytes)")},
            {"long word", WriteFile("wort.txt", "17\n" + QByteArray(100'000, 'x') + "\n"),
             QStringLiteral("Zeile 2: '%1… (100000 Bytes)' ist kein Spin (keine Zahl von 0 bis 36)")
                 .arg(QString(40, QLatin1Char('x')))},
        };
        for (const auto& c : cases) {
            errors_.clear();
            file_to_open_ = c.path;
            // An empty path means that WriteFile failed; the case would then test the wrong thing.
            QVERIFY2(!file_to_open_.isEmpty(), c.name);
            QVERIFY2(tables_->Open(view) == nullptr, c.name);
            const QStringList expected{
                QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2.").arg(c.path, c.reason)};
            QVERIFY2(errors_ == expected, qPrintable(QString::fromLatin1(c.name) + ": " + errors_.join(u'|')));
            QCOMPARE(tables_->windows().size(), std::size_t{1});
            // The first window has not played a spin and has no journal yet, so any file found
            // here would come from the refused content.
            QCOMPARE(Journals(), std::size_t{0});
        }
    }

    // A large file plays in steps behind the progress dialog; Abbrechen leaves no window and no
    // journal behind.
    void aLargeFileShowsProgressAndCancelsCleanly() {
        MainView* view = StartActive();
        QVERIFY(view);
        file_to_open_ = WriteFile("lang.txt", Spins(120000));
        // The cancel is queued and not called directly, so it takes effect only if Open lets
        // events run between its steps. With the dialog as context the call is dropped if the
        // dialog is gone by then.
        progress_ = [](QProgressDialog* dialog) { QTimer::singleShot(0, dialog, &QProgressDialog::cancel); };
        QCOMPARE(tables_->Open(view), nullptr);
        QCOMPARE(progress_shown_, 1);
        QCOMPARE(tables_->windows().size(), std::size_t{1});
        // The cancelled session must not leave a partly played journal, which would look like a
        // real one later.
        QCOMPARE(Journals(), std::size_t{0});
        QVERIFY(errors_.isEmpty());

        // The same Tables must still open a file after a cancelled one, now with nobody pressing
        // Abbrechen.
        progress_ = nullptr;
        file_to_open_ = WriteFile("mittel.txt", Spins(45000));
        MainView* opened = tables_->Open(view);
        QVERIFY(opened);
        QCOMPARE(Label(opened, "Label56"), QStringLiteral("45000"));
        // This one journal belongs to the opened file; the first window still has none.
        QCOMPARE(Journals(), std::size_t{1});
        // The replay has to end at coup 45000 with the Saldo the window shows, so playing in steps
        // must not lose or repeat a spin.
        QCOMPARE(CoupAndSaldo(ReplayLastRow(file_to_open_)), QStringLiteral("45000;") + Label(opened, "Label66"));
    }
};

}  // namespace tovelmark::desktop

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication application(argc, argv);
    // Windows are closed while tests still need the event loop, so closing the last one must not
    // ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    tovelmark::desktop::OpenFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "open_file_test.moc"
