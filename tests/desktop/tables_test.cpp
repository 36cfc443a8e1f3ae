/*
 * Runs whole tables as a user would, by typing spins, pressing shortcuts and triggering menu
 * entries, and checks the labels, the journals on disk and the messages shown. MakeTables builds a
 * Tables whose dialogs are replaced by lambdas: they record what they are told and answer from the
 * fixture's members, so a test sets an answer first and then calls the action. Calling MakeTables
 * again on the same temporary folder stands for the next start of the program, with the same
 * journals and settings file. A crash is played by detaching the journal before the windows go,
 * which leaves it without its end line. init gives each test a new folder, so no test sees the
 * sessions of another.
 */
#include "desktop/tables.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "desktop/analysis_window.h"
#include "desktop/chart_window.h"
#include "desktop/history_model.h"
#include "desktop/image_export.h"
#include "desktop/windows.h"
#include "session/journal.h"

namespace tovelmark::desktop {

// The keys of one Strg+N as a window system delivers them to whichever table has the focus:
// a press or release at a time (0 for a synthetic event, which carries none), marked as a
// repeat or not. A key the X server takes for held down (its release was sent as a synthetic
// event, past the server) repeats every 40 ms as a release and a press of the same time, to the
// newest table, each looking like a fresh Strg+N.
struct Key {
    // True for a press, false for a release.
    bool press;
    ulong time;
    // Defaults to false, so a row can leave it out for events that are not marked as repeats.
    bool repeat = false;
};

}  // namespace tovelmark::desktop

// Declared before the data table's first use, so std::vector<Key> is a metatype through it.
Q_DECLARE_METATYPE(tovelmark::desktop::Key)

namespace tovelmark::desktop {

// The windows with their sessions as a user meets them: shortcuts, the context menu, the
// question after a crash, and opening and saving through the injected dialogs.
class TablesTest : public QObject {
    Q_OBJECT

private:
    // Declared before tables_, so the windows are destroyed ahead of the folder their journals lie
    // in.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Tables> tables_;
    // These three lists collect the error boxes, questions and notices in order. They grow until a
    // test clears them, so an index like errors_[1] counts from the last clear.
    QStringList errors_;
    QStringList questions_;
    QStringList notes_;
    // The reply to whatever question comes up; it is read when the question is asked, so it can be
    // set after MakeTables.
    bool answer_ = true;
    // What the open dialog returns. init leaves this and the save path alone, so a test sets them
    // before it opens or saves.
    QString file_to_open_;
    QString file_to_save_;
    // Without a value the settings dialog counts as cancelled.
    std::optional<SettingsChoice> settings_choice_;

    std::filesystem::path Folder() const { return std::filesystem::path(dir_->path().toStdString()) / "sessions"; }

    // The lambdas hold this fixture by pointer and the date is fixed, so results do not depend on
    // the day. In tables_ = MakeTables() the new object is constructed before the old one is
    // destroyed; the tests call Start only after the assignment, when the old windows have let go
    // of their journals.
    std::unique_ptr<Tables> MakeTables() {
        Presenters p;
        p.error = [this](QWidget*, const QString& m) { errors_.append(m); };
        p.ask = [this](QWidget*, const QString& q) {
            questions_.append(q);
            return answer_;
        };
        p.open_file = [this](QWidget*, const QString&, const QString&) { return file_to_open_; };
        p.save_file = [this](QWidget*, const QString&, const QString&, const QString&) { return file_to_save_; };
        p.settings = [this](QWidget*, const session::Settings&, const session::LossLimitSetting&) {
            return settings_choice_;
        };
        p.inform = [this](QWidget*, const QString& m) { notes_.append(m); };
        p.windows = [](QWidget*, const QString&) { return &ModuleWindows(); };
        return std::make_unique<Tables>(
            Folder(), [] { return std::string("15.12.2026"); }, p,
            std::make_unique<QSettings>(dir_->filePath(QStringLiteral("tovelmark.conf")), QSettings::IniFormat));
    }

    // Plays one entry through Edit1 the way a user does, with Return to submit it. A text that is
    // no spin, such as "x", goes the same way and adds no coup.
    static void Type(MainView* view, const QString& text) {
        auto* edit1 = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        edit1->setFocus();
        QTest::keyClicks(edit1, text);
        QTest::keyClick(edit1, Qt::Key_Return);
    }
    // The label must exist, as the result of the lookup is used unchecked.
    static QString Label(MainView* view, const char* name) {
        return view->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Returns null also for an action that exists but is absent from the context menu, so each use
    // checks in passing that a user can reach the entry there.
    static QAction* Entry(MainView* view, const char* name) {
        QAction* action = view->findChild<QAction*>(QString::fromLatin1(name));
        if (action && !view->findChild<QMenu*>(QStringLiteral("TableMenu"))->actions().contains(action)) return nullptr;
        return action;
    }
    // Returns the full path, or an empty string when the file could not be written in full. The
    // parent folder has to exist already, and an existing file is replaced.
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        const QString path = dir_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return path;
    }
    // Compares the frames with their decoration, not just the contents; frames that merely touch
    // do not count as overlapping.
    static bool Overlap(MainView* a, MainView* b) { return a->frameGeometry().intersects(b->frameGeometry()); }
    // Shortcuts reach only the active window, so tests that press keys need this instead of a bare
    // Start. Gives null when the window does not become active in time.
    MainView* StartActive() {
        MainView* view = tables_->Start();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view)) return nullptr;
        return view;
    }

private slots:
    // The folder has to be renewed before MakeTables, which derives the sessions folder and the
    // settings file from it.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        errors_.clear();
        questions_.clear();
        notes_.clear();
        answer_ = true;
        settings_choice_ = std::nullopt;
        tables_ = MakeTables();
    }
    // The windows go first, while the folder with their journals still exists.
    void cleanup() {
        tables_.reset();
        dir_.reset();
    }

    // The session, the history and a picture are written only as a new or a regular file:
    // whatever else lies at the chosen path is refused with an error box and stays as it was.
    void savingWritesOnlyRegularFiles() {
        MainView* view = StartActive();
        QVERIFY(view);
        Type(view, QStringLiteral("17"));
        const auto path = [this](const char* name) { return dir_->filePath(QString::fromLatin1(name)); };
        QVERIFY(QDir().mkdir(path("ordner")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        {
            // The block closes the file, so its content is on disk before the link to it is tried.
            QFile target(path("ziel.txt"));
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write("alt\n");
        }
        QVERIFY(QFile::link(path("ziel.txt"), path("link.txt")));
        // A device node of our own as root; the machine's /dev/null is never put at risk.
        QString device = QStringLiteral("/dev/null");
        // Creating a device node takes root, who could also damage the real /dev/null; an ordinary
        // user cannot replace that one and may test against it directly. When mknod fails, the
        // real one is used as well.
        if (::geteuid() == 0 &&
            ::mknod(QFile::encodeName(path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            device = path("null");
        }
        // Each reason is the part of the message after the colon; the program puts what was to be
        // saved in front and a full stop behind.
        const struct {
            const char* name;
            QString target;
            QString reason;
        } cases[] = {
            {"device", device, QStringLiteral("'%1' ist ein Gerät, keine Datei").arg(device)},
            {"fifo", path("fifo"), QStringLiteral("'%1' ist eine benannte Pipe (FIFO), keine Datei").arg(path("fifo"))},
            {"directory", path("ordner"), QStringLiteral("'%1' ist ein Verzeichnis, keine Datei").arg(path("ordner"))},
            {"symbolic link", path("link.txt"),
             QStringLiteral("'%1' ist eine symbolische Verknüpfung; bitte die Datei selbst angeben")
                 .arg(path("link.txt"))},
            {"missing folder", path("fehlt/s.txt"),
             QStringLiteral("'%1' kann nicht geschrieben werden: den Ordner '%2' gibt es nicht")
                 .arg(path("fehlt/s.txt"), path("fehlt"))},
        };
        for (const auto& c : cases) {
            QFileInfo before(c.target);
            file_to_save_ = c.target;
            // Saving the session and exporting the history have to refuse the same targets with
            // the same reasons. std::function gives the two lambdas a common type, which the list
            // needs.
            for (const auto& [what, save] : {std::pair{QStringLiteral("Die Sitzung"),
                                                       std::function<bool()>([&] { return tables_->SaveAs(view); })},
                                             std::pair{QStringLiteral("Der Verlauf"),
                                                       std::function<bool()>([&] { return tables_->Export(view); })}}) {
                errors_.clear();
                QVERIFY2(!save(), c.name);
                // Comparing the whole list makes sure that there is exactly one box for each
                // refusal.
                const QStringList expected{QStringLiteral("%1 wurde nicht gespeichert: %2.").arg(what, c.reason)};
                QVERIFY2(errors_ == expected, qPrintable(QString::fromLatin1(c.name) + ": " + errors_.join(u'|')));
            }
            QFileInfo after(c.target);
            QCOMPARE(after.exists(), before.exists());
            QCOMPARE(after.isSymLink(), before.isSymLink());
            QCOMPARE(after.isFile(), before.isFile());
        }
        // The picture of the chart or the analysis, to names that end in ".png".
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
        QVERIFY(QDir().mkdir(path("ordner.png")));
        QVERIFY(QFile::link(path("ziel.txt"), path("link.png")));
        QWidget picture;
        picture.resize(40, 30);
        // SaveWidgetImage returns the problem instead of showing it. The comparison stops after
        // "ist ", since the three targets differ only in what follows.
        for (const char* name : {"fifo.png", "ordner.png", "link.png"}) {
            const std::optional<QString> problem = SaveWidgetImage(picture, path(name), QStringLiteral("Bild"));
            QVERIFY2(problem && problem->startsWith(
                                    QStringLiteral("Das Bild wurde nicht gespeichert: '%1' ist ").arg(path(name))),
                     name);
        }
        // Existing but no plain file means the FIFO was not swapped for a picture.
        QVERIFY(QFileInfo(path("fifo.png")).exists() && !QFileInfo(path("fifo.png")).isFile());
        QVERIFY(QFileInfo(path("link.png")).isSymLink());

        // Both links lead to this file, so its old content shows that nothing was written through
        // them.
        QFile target(path("ziel.txt"));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("alt\n"));
        QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists());
    }

    // Label56 shows the number of coups and Label38 the latest number. After 17, 5 and 8 they read
    // 3 and 8; undo makes that 2 and 5, and redo brings back 3 and 8.
    void undoAndRedoByKeysInTheEntryField() {
        MainView* view = StartActive();
        QVERIFY(view);
        QVERIFY(!Entry(view, "undo")->isEnabled());
        for (const char* spin : {"17", "5", "8"}) Type(view, QString::fromLatin1(spin));
        QCOMPARE(Label(view, "Label56"), QStringLiteral("3"));
        // The entry names the step it would take back; the tab separates the text from the
        // shortcut column of the menu.
        QCOMPARE(Entry(view, "undo")->text(), QStringLiteral("&Rückgängig: Zahl 8\tStrg+Z"));

        auto* edit1 = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // The key goes to the entry field on purpose: a line edit has an undo of its own on
        // Strg+Z, and the session's undo has to win over it.
        QTest::keyClick(edit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Label(view, "Label56"), QStringLiteral("2"));
        QCOMPARE(Label(view, "Label38"), QStringLiteral("5"));
        QVERIFY(Entry(view, "redo")->isEnabled());
        QTest::keyClick(edit1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Label(view, "Label38"), QStringLiteral("8"));
        QTest::keyClick(edit1, Qt::Key_Z, Qt::ControlModifier);
        // Strg+Shift+Z is the second key for redo, beside Strg+Y.
        QTest::keyClick(edit1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Label(view, "Label56"), QStringLiteral("3"));
        QVERIFY(!Entry(view, "redo")->isEnabled());

        // A key press the window's shortcuts did not take (the window not yet active again after
        // a message box) still undoes the session's step, not the field's typing.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        // sendEvent hands the key straight to the field, without the shortcut lookup that
        // QTest::keyClick makes first.
        QApplication::sendEvent(edit1, &press);
        QCOMPARE(Label(view, "Label56"), QStringLiteral("2"));
    }

    void undoOfVordergrundTakesTheWindowOffTheTop() {
        MainView* view = StartActive();
        QVERIFY(view);
        QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("Button2")), Qt::LeftButton);
        QVERIFY(view->windowFlags() & Qt::WindowStaysOnTopHint);
        Entry(view, "undo")->trigger();
        QVERIFY(!(view->windowFlags() & Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags are changed, so undo has to show it again after
        // clearing the flag.
        QVERIFY(view->isVisible());
    }

    void aCrashedSessionIsOfferedAndGoesOnInTheSameFile() {
        MainView* view = StartActive();
        QVERIFY(view);
        // The entry "5a" is no spin: it is reported at once and does not count in the 3 coups of
        // the question below.
        for (const char* spin : {"17", "5", "5a", "8"}) Type(view, QString::fromLatin1(spin));
        QVERIFY(questions_.isEmpty());  // a clean start asks nothing
        errors_.clear();
        // The three labels run from the newest number down, here 8, 5 and 17, so the joined text
        // is "8517".
        const QString column = Label(view, "Label38") + Label(view, "Label39") + Label(view, "Label40");
        // Copied now, because the journal object is gone after the next step.
        const std::filesystem::path journal = view->session().journal()->path();

        // A crash: the window's journal is never ended; its lock goes with the process.
        view->session().SetJournal(nullptr);
        tables_.reset();
        tables_ = MakeTables();
        MainView* resumed = StartActive();
        QVERIFY(resumed);
        QCOMPARE(questions_.size(), 1);
        QVERIFY2(questions_[0].startsWith(QStringLiteral("Die letzte Sitzung wurde nicht beendet (3 Coups, begonnen ")),
                 qPrintable(questions_[0]));
        QVERIFY(questions_[0].contains(QStringLiteral(").\n\nFortsetzen? Bei Nein ")));
        QVERIFY(errors_.isEmpty());  // "5a" is not reported again
        QCOMPARE(Label(resumed, "Label38") + Label(resumed, "Label39") + Label(resumed, "Label40"), column);
        QCOMPARE(resumed->session().journal()->path(), journal);
        // Counts the folder's entries; a resumed session that started a second journal would make
        // it 2.
        const auto files =
            std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator());
        QCOMPARE(files, 1);  // no second journal of the same actions
        Type(resumed, QStringLiteral("23"));
        // The earlier end came with a detached journal; this close has it attached and so marks
        // the session as ended.
        resumed->close();  // a clean close: the end line

        const session::JournalFile file = session::ReadJournal(journal, resumed->app().window());
        QVERIFY(file.ended);
        // Five actions for four coups: 17, 5, 5a, 8 and 23. The rejected entry is kept in the
        // journal too, so a replay goes through the same steps.
        QCOMPARE(file.actions.size(), std::size_t{5});
        // A third start, now with nothing unfinished in the folder.
        tables_ = MakeTables();
        questions_.clear();
        QVERIFY(StartActive());
        QVERIFY2(questions_.isEmpty(),
                 qPrintable(questions_.join(QLatin1Char('|'))));  // ended sessions are not offered
    }

    // Declining must neither lose the old session nor bring the question back at each start, so
    // its file has to be marked as ended while its one action stays in it.
    void neinStartsAFreshSessionAndKeepsTheOldFile() {
        MainView* view = StartActive();
        QVERIFY(view);
        Type(view, QStringLiteral("17"));
        const std::filesystem::path journal = view->session().journal()->path();
        view->session().SetJournal(nullptr);
        tables_ = MakeTables();
        answer_ = false;
        MainView* fresh = StartActive();
        QVERIFY(fresh);
        QCOMPARE(questions_.size(), 1);
        // The singular "1 Coup" is part of the check.
        QVERIFY2(questions_[0].startsWith(QStringLiteral("Die letzte Sitzung wurde nicht beendet (1 Coup, begonnen ")),
                 qPrintable(questions_[0]));
        QCOMPARE(Label(fresh, "Label56"), QStringLiteral("0"));
        // The declined session must not get a window beside the fresh one.
        QCOMPARE(tables_->windows().size(), std::size_t{1});
        // The file stays, closed: it opens with Strg+O and is not asked about again.
        const session::JournalFile file = session::ReadJournal(journal, fresh->app().window());
        QVERIFY(file.ended);
        QCOMPARE(file.actions.size(), std::size_t{1});
        tables_ = MakeTables();
        questions_.clear();
        QVERIFY(StartActive());
        QVERIFY(questions_.isEmpty());
    }

    // Two tables open at a crash, a saved session and a file that cannot be read in the folder.
    void everyUnfinishedTableComesBackInItsOwnWindow() {
        MainView* first = StartActive();
        QVERIFY(first);
        for (const char* spin : {"17", "5"}) Type(first, QString::fromLatin1(spin));
        MainView* second = tables_->NewTable(first);
        QVERIFY(QTest::qWaitForWindowActive(second));
        Type(second, QStringLiteral("8"));
        const std::filesystem::path first_journal = first->session().journal()->path();
        const std::filesystem::path second_journal = second->session().journal()->path();
        // The saved session lies in the journals' own folder on purpose, where the search for
        // unfinished sessions comes across it.
        file_to_save_ = QString::fromStdString((Folder() / "sitzung.txt").string());
        QVERIFY(tables_->SaveAs(first));  // sorts after the journals' names, is no journal
        QFile garbage(QString::fromStdString((Folder() / "2099-01-01_00-00-00.txt").string()));
        // A name in the journals' form with unreadable content might be a lost session, so the
        // question names it, unlike sitzung.txt.
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The length is given because the data begins with a zero byte, at which a C string would
        // end.
        garbage.write(QByteArray("\x00\xff\x13 kaputt\n", 10));
        garbage.close();
        first->session().SetJournal(nullptr);  // the crash
        second->session().SetJournal(nullptr);
        tables_ = MakeTables();

        QVERIFY(StartActive());
        QCOMPARE(questions_.size(), 1);
        const QString q = questions_[0];
        QVERIFY2(q.startsWith(QStringLiteral("2 Sitzungen wurden nicht beendet:\n• begonnen ")), qPrintable(q));
        // The sessions are listed in the order in which they were begun: the first table with 2
        // coups, then the second with 1. The windows come back in the same order.
        QVERIFY2(q.contains(QStringLiteral(", 2 Coups.\n• begonnen ")) && q.contains(QStringLiteral(", 1 Coup.\n")),
                 qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("Nicht lesbar und nicht angeboten:\n• ")) &&
                     q.contains(QStringLiteral("2099-01-01_00-00-00.txt")) &&
                     !q.contains(QStringLiteral("sitzung.txt")),
                 qPrintable(q));
        QVERIFY(
            q.endsWith(QStringLiteral("Alle fortsetzen, jede in ihrem eigenen Fenster? Bei Nein bleiben die "
                                      "Dateien im Sitzungsordner und lassen sich mit Strg+O öffnen.")));
        const std::vector<MainView*> windows = tables_->windows();
        QCOMPARE(windows.size(), std::size_t{2});
        // The newest number 5 in Label38 and the 17 before it in Label39 join to "517".
        QCOMPARE(Label(windows[0], "Label38") + Label(windows[0], "Label39"), QStringLiteral("517"));
        QCOMPARE(Label(windows[1], "Label38"), QStringLiteral("8"));
        QCOMPARE(windows[0]->session().journal()->path(), first_journal);  // each goes on in its own file
        QCOMPARE(windows[1]->session().journal()->path(), second_journal);
        QVERIFY(windows[0]->isVisible() && windows[1]->isVisible());

        // A second program started meanwhile finds both held: it asks nothing and opens a fresh table.
        questions_.clear();
        // Lives beside tables_ on the same folder, so the journals are both unfinished and in use
        // at this moment.
        auto other = MakeTables();
        MainView* fresh = other->Start();
        QVERIFY(questions_.isEmpty());
        QCOMPARE(other->windows().size(), std::size_t{1});
        QCOMPARE(Label(fresh, "Label56"), QStringLiteral("0"));
        // This second program has to be gone before the next crash is played.
        other.reset();
        errors_.clear();
        for (MainView* w : tables_->windows()) w->session().SetJournal(nullptr);  // the crash again
        tables_.reset();
        tables_ = MakeTables();
        StartActive();
        // The sessions were resumed and then left unfinished again, so they are offered once more,
        // in a single question.
        QCOMPARE(questions_.size(), 1);
    }

    // Journaling stopped by a write error; a damaged journal goes on in a new file.
    void theQuestionSaysWhatTheFileCannotHold() {
        // The files are laid down before the first Start, so the folder may not exist yet.
        QDir().mkpath(QString::fromStdString(Folder().string()));
        // Has to return void, because QVERIFY leaves the function with a plain return on failure.
        const auto write = [this](const char* name, const QByteArray& bytes) {
            QFile f(QString::fromStdString((Folder() / name).string()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The length is given because the data ends in a zero byte, which a C string would drop.
        write("2026-12-15_05-00-00.txt", QByteArray("\177ELF\x02\x01\x01\x00", 8));
        // With no session to resume there is no question that could mention the file, so it is
        // reported in an error box instead.
        QVERIFY(tables_->Start());  // nothing to offer, but a file that may be a lost session is named
        QVERIFY(questions_.isEmpty());
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(QStringLiteral("2026-12-15_05-00-00.txt': keine Sitzung dieses Programms")),
                 qPrintable(errors_[0]));
        // A journal written by hand: header, start time, two spins and the remark that recording
        // stopped. It has no end line, so it counts as unfinished.
        write("2026-12-15_06-00-00.txt",
              "# tovelmark 0.1.0 Sitzung\n# begonnen 15.12.2026 06:00:00 +0100\n17\n5\n"
              "# Protokoll angehalten: Platte voll\n");
        tables_ = MakeTables();
        QVERIFY(StartActive());
        QCOMPARE(questions_.size(), 1);
        QVERIFY2(
            questions_[0].contains(QStringLiteral("(2 Coups, begonnen ")) &&
                questions_[0].contains(QStringLiteral("war nach einem Schreibfehler angehalten worden: Platte "
                                                      "voll. Angeboten wird der Stand davor, spätere Coups fehlen.")),
            qPrintable(questions_[0]));
        MainView* view = tables_->windows().front();
        const std::filesystem::path fresh = view->session().journal()->path();
        // Recording in the old file had stopped, so going on there would leave a gap between its 2
        // coups and the next one.
        QVERIFY(fresh.filename() != "2026-12-15_06-00-00.txt");
        Type(view, QStringLiteral("8"));
        view->session().SetJournal(nullptr);  // a crash: only the new file is offered

        tables_ = MakeTables();
        questions_.clear();
        QVERIFY(StartActive());
        // One question about one session: the old file has been replaced by the new one and must
        // not be offered beside it.
        QCOMPARE(questions_.size(), 1);
        // The new file must hold the two coups taken over as well as the 8 typed since, or it
        // would offer only 1 coup.
        QVERIFY2(questions_[0].contains(QStringLiteral("(3 Coups, begonnen ")), qPrintable(questions_[0]));
        QCOMPARE(tables_->windows().front()->session().journal()->path(), fresh);
        QCOMPARE(Label(tables_->windows().front(), "Label38"), QStringLiteral("8"));
    }

    void openPlaysAFileIntoANewWindowAndABadOneOpensNothing() {
        MainView* view = StartActive();
        QVERIFY(view);
        Type(view, QStringLiteral("17"));

        file_to_open_ = dir_->filePath(QStringLiteral("bad.txt"));
        QFile bad(file_to_open_);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The first two lines are valid and only the third names an unknown control. A file is
        // taken whole or not at all, so no window with two coups may appear.
        bad.write("17\n5\n:click Button99\n");
        bad.close();
        QCOMPARE(tables_->Open(view), nullptr);
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(QStringLiteral("Zeile 3: unbekanntes Steuerelement 'Button99'")),
                 qPrintable(errors_[0]));
        QCOMPARE(tables_->windows().size(), std::size_t{1});
        // The table from which the file was opened keeps its single coup.
        QCOMPARE(Label(view, "Label56"), QStringLiteral("1"));

        // A permanence is read as every program reads one: a line that is no spin is named.
        file_to_open_ = dir_->filePath(QStringLiteral("permanence.txt"));
        QFile no_spin(file_to_open_);
        QVERIFY(no_spin.open(QIODevice::WriteOnly));
        // Lines end in CR and LF here; the message must quote 'x' without the carriage return.
        no_spin.write("17\r\n5\r\n8\r\nx\r\n23");
        no_spin.close();
        QCOMPARE(tables_->Open(view), nullptr);
        // The list was not cleared since the first bad file, so this message is the second one.
        QCOMPARE(errors_.size(), 2);
        QVERIFY2(errors_[1].contains(QStringLiteral("Zeile 4: 'x' ist kein Spin (keine Zahl von 0 bis 36)")),
                 qPrintable(errors_[1]));
        QCOMPARE(tables_->windows().size(), std::size_t{1});

        QFile good(file_to_open_);
        QVERIFY(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The byte order mark stands in a literal of its own because a hexadecimal escape takes
        // all the hex digits that follow: joined, \xBF would swallow the 17. The last line has no
        // line end and must still be played.
        good.write(
            "\xEF\xBB\xBF"
            "17\r\n5\r\n# Tisch 2\r\n\r\n8\r\n23");
        good.close();
        MainView* opened = tables_->Open(view);
        QVERIFY(opened);
        QCOMPARE(tables_->windows().size(), std::size_t{2});
        // Six lines, of which one is a comment and one is empty, leave 4 coups: 17, 5, 8 and 23.
        QCOMPARE(Label(opened, "Label56"), QStringLiteral("4"));
        QCOMPARE(Label(opened, "Label38"), QStringLiteral("23"));
        QCOMPARE(errors_.size(), 2);  // the comment and the empty line play nothing
        QVERIFY(opened->session().journal());
        QCOMPARE(opened->session().actions().size(), std::size_t{4});

        file_to_save_ = dir_->filePath(QStringLiteral("saved.txt"));
        QVERIFY(tables_->SaveAs(opened));
        QFile saved(file_to_save_);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray saved_text = saved.readAll();
        // The marker "\n:start\n" is 8 characters long, so the text compared begins right behind
        // it. The actions are saved without the comment, the empty line and the carriage returns
        // of the file they came from.
        QCOMPARE(saved_text.mid(saved_text.indexOf("\n:start\n") + 8), QByteArray("17\n5\n8\n23\n"));

        file_to_save_ = dir_->filePath(QStringLiteral("verlauf.csv"));
        QVERIFY(tables_->Export(opened));
        QFile csv(file_to_save_);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        // Splitting after the last line end gives an empty sixth piece.
        QCOMPARE(rows.size(), 6);  // the header, four coups, the final line end
        QCOMPARE(rows[0], QByteArray("Coup;Zahl;Spiel;Restanten;Einsatz;Gewinn;Saldo;Endsaldo;Satz"));
        // Row 0 is the header, so row 4 is the fourth coup, with its number 23.
        QVERIFY2(rows[4].startsWith("4;23;"), rows[4].constData());
    }

    // Changing the settings together with a reset is one step: a single undo brings back the old
    // values and the coup that the reset had removed.
    void settingsAreOneStepAndKeptForTheNextWindows() {
        MainView* view = StartActive();
        QVERIFY(view);
        Type(view, QStringLiteral("17"));
        session::Settings wanted = session::DefaultSettings();
        wanted.game_start = "1";
        wanted.bet_sleepers = true;
        wanted.bet_favourites = false;
        settings_choice_ = SettingsChoice{wanted, true, {}};
        tables_->EditSettings(view);
        QCOMPARE(Label(view, "Label56"), QStringLiteral("0"));  // "Übernehmen und Reset"
        QCOMPARE(view->session().UndoName(), std::string("Einstellungen"));
        QCOMPARE(session::ReadSettings(view->app().window()), wanted);
        Entry(view, "undo")->trigger();
        QCOMPARE(Label(view, "Label56"), QStringLiteral("1"));
        QCOMPARE(session::ReadSettings(view->app().window()), session::DefaultSettings());

        // Kept: the next window starts with them, and so does the next start of the program.
        MainView* next = tables_->NewTable(view);
        // Undo worked on the session of the first window only; what was kept for later windows is
        // still the user's last choice.
        QCOMPARE(session::ReadSettings(next->app().window()), wanted);
        QVERIFY(!next->session().prelude().empty());
        QVERIFY(QTest::qWaitForWindowActive(next));
        QCOMPARE(next->app().state().GameStart, 1);  // read by the start-up
        // The same settings file is opened again, so the values must have reached the disk and not
        // just the old object.
        tables_ = MakeTables();
        MainView* restarted = tables_->NewTable();
        QCOMPARE(session::ReadSettings(restarted->app().window()), wanted);
    }

    void theLossLimitEmptiesTheBoardSaysSoOnceAndIsKept() {
        MainView* view = StartActive();
        QVERIFY(view);
        // 1001 lies above the start balance: the limit takes effect with the first coup.
        settings_choice_ = SettingsChoice{session::DefaultSettings(), false, {true, 1001}};
        tables_->EditSettings(view);
        QCOMPARE(view->session().loss_limit(), std::optional<std::int32_t>(1001));
        for (const char* spin : {"17", "5", "8"}) Type(view, QString::fromLatin1(spin));
        // Three coups are played below the limit, but the notice comes once and not with each
        // coup.
        QCOMPARE(notes_.size(), 1);
        QCOMPARE(notes_[0],
                 QStringLiteral("Verlustgrenze erreicht: Der Saldo von 1000 Stücken liegt unter der Grenze von 1001. "
                                "Bis zum nächsten Reset zeigt dieser Tisch keinen Einsatz mehr."));
        QCOMPARE(Label(view, "Label64"), QStringLiteral("0"));
        QCOMPARE(view->app().state().GameCounter, 0);

        // The journal holds the clicks; played without the rule it gives the same window.
        const session::JournalFile file = session::ReadJournal(view->session().journal()->path(), view->app().window());
        // Each of the 3 coups is followed by a click on the restart button, made by the rule and
        // recorded like one made by hand.
        QVERIFY(std::count(file.actions.begin(), file.actions.end(),
                           session::Action{session::Action::Kind::Click, session::kRestartCounterButton, false, {}}) ==
                3);
        // A bare session without journal or window. No loss limit is set on it, so an equal board
        // can come only from the recorded clicks.
        session::Session replayed([] { return std::string("15.12.2026"); }, nullptr);
        // The prelude goes in before activation and the actions after it, so that the start-up
        // already finds the initial values.
        replayed.SetPrelude(file.prelude);
        replayed.Activate();
        replayed.Load(file.actions);
        const auto& shown = view->app().window().controls();
        const auto& played = replayed.app().window().controls();
        QCOMPARE(played.size(), shown.size());
        // Text and visibility are compared control by control; the size check before this keeps
        // the index valid in both lists.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QVERIFY(played[i].text() == shown[i].text() && played[i].visible == shown[i].visible);
        }
        QCOMPARE(replayed.app().state().CoupStake, view->app().state().CoupStake);
        QCOMPARE(replayed.app().state().GameCounter, view->app().state().GameCounter);

        // Undo takes a coup back with its click.
        Entry(view, "undo")->trigger();
        // The coup of the 8 and the click that followed it disappear together, so the list is two
        // shorter and now ends with the click belonging to the 5. Taking back only the click would
        // leave a coup on the board that the rule had already answered.
        QCOMPARE(view->session().actions().size(), file.actions.size() - 2);
        QCOMPARE(view->session().actions().back().control, session::kRestartCounterButton);

        // Kept for the next window and the next start.
        QCOMPARE(tables_->NewTable(view)->session().loss_limit(), std::optional<std::int32_t>(1001));
        tables_ = MakeTables();
        // Read through a new Tables, so the limit comes from the settings file.
        QCOMPARE(tables_->NewTable()->session().loss_limit(), std::optional<std::int32_t>(1001));
    }

    void theChartFollowsCoupsAndUndo() {
        MainView* view = StartActive();
        QVERIFY(view);
        // The "x" is no spin, so the history holds 3 coups and not 4.
        for (const char* spin : {"17", "5", "8", "x"}) Type(view, QString::fromLatin1(spin));
        auto* chart = dynamic_cast<ChartWindow*>(tables_->ShowChart(view));
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->history().size(), std::size_t{3});
        Type(view, QStringLiteral("23"));
        // The chart is not asked for again: an open one has to follow the table by itself.
        QCOMPARE(chart->history().size(), std::size_t{4});
        view->Undo();
        view->Undo();
        // Two undos lead from 4 coups to 2. The rejected "x" between 8 and 23 is no step of its
        // own, otherwise 3 would remain.
        QCOMPARE(chart->history().size(), std::size_t{2});
        view->Redo();
        QCOMPARE(chart->history().size(), std::size_t{3});
        // Asking again returns the existing window, which the comparison of pointers shows.
        QCOMPARE(tables_->ShowChart(view), static_cast<SessionWindow*>(chart));  // one chart per window
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("Label56"))->toolTip().isEmpty());
    }

    void theAnalysisFollowsCoupsUndoAndOpen() {
        MainView* view = StartActive();
        QVERIFY(view);
        for (const char* spin : {"17", "5", "8", "x"}) Type(view, QString::fromLatin1(spin));
        QVERIFY(!Entry(view, "analysis")->text().isEmpty());
        // Opens the window from the menu; the call after it must find that one instead of making
        // another.
        Entry(view, "analysis")->trigger();
        auto* analysis = dynamic_cast<AnalysisWindow*>(tables_->ShowAnalysis(view));
        QVERIFY(analysis);
        QVERIFY(analysis->isVisible());
        // The table owns its analysis as a child object, so the window cannot outlive the data it
        // shows.
        QCOMPARE(analysis->parent(), static_cast<QObject*>(view));
        QCOMPARE(analysis->spins(), std::vector<int>({17, 5, 8}));
        Type(view, QStringLiteral("23"));
        view->Undo();
        view->Undo();
        // Three changes came in quick succession; Settle stands before the first look at the
        // results, so that they are compared in their final state.
        analysis->Settle();
        QCOMPARE(analysis->spins(), std::vector<int>({17, 5}));
        QCOMPARE(analysis->analysis()->spins, std::int64_t{2});
        QCOMPARE(tables_->ShowAnalysis(view), static_cast<SessionWindow*>(analysis));  // one per window

        file_to_open_ = dir_->filePath(QStringLiteral("permanence.txt"));
        QFile file(file_to_open_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("4\n4\n36\n");
        file.close();
        MainView* opened = tables_->Open(view);
        QVERIFY(opened);
        auto* other = dynamic_cast<AnalysisWindow*>(tables_->ShowAnalysis(opened));
        QVERIFY(other != analysis);
        // The double 4 must survive, since the analysis works on the sequence of spins and not on
        // a set of numbers.
        QCOMPARE(other->spins(), std::vector<int>({4, 4, 36}));
        // Opening a second table must not change the analysis that belongs to the first.
        QCOMPARE(analysis->spins(), std::vector<int>({17, 5}));
    }

    // New tables lie apart (as far as the screen has room) and always inside the screen; every
    // window but the first says which table it is, the first keeps the window's caption.
    void newTablesAreTitledAndPlacedApart() {
        MainView* first = StartActive();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("tovelmark "));
        MainView* second = tables_->NewTable(first);
        MainView* third = tables_->NewTable(second);
        QCOMPARE(second->windowTitle(), QStringLiteral("Tisch 2"));
        QCOMPARE(third->windowTitle(), QStringLiteral("Tisch 3"));
        // Three windows have to fit side by side without overlap; for more than that only staying
        // inside the screen is required.
        QVERIFY(!Overlap(first, second) && !Overlap(first, third) && !Overlap(second, third));
        // Three windows and eight more make 11, which the last title below repeats.
        for (int i = 0; i < 8; ++i) tables_->NewTable(tables_->windows().back());  // more than fit side by side
        const QRect screen = first->screen()->availableGeometry();
        for (MainView* w : tables_->windows()) {
            QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(w->windowTitle()));
            QVERIFY(w->isVisible());
        }
        QCOMPARE(tables_->windows().back()->windowTitle(), QStringLiteral("Tisch 11"));
    }

    // Files named on the command line open each in a window of its own, titled with its name;
    // one that cannot be read is reported; with none opened the program starts as usual.
    void filesFromTheCommandLineOpenEachInAWindow() {
        const QString a = WriteFile(QStringLiteral("a.txt"), "17\n5\n");
        // The first line sets the text of a control and is no coup, so this file plays only the 8.
        const QString b = WriteFile(QStringLiteral("b.txt"), ":text Edit30 30\n8\n");
        const QString missing = dir_->filePath(QStringLiteral("fehlt.txt"));
        // The missing file stands between two good ones, to show that opening goes on after an
        // error and keeps the order given.
        const std::vector<MainView*> opened = tables_->StartWith({a, missing, b});
        QCOMPARE(opened.size(), std::size_t{2});
        QCOMPARE(tables_->windows().size(), std::size_t{2});
        QCOMPARE(opened[0]->windowTitle(), QStringLiteral("a.txt"));
        QCOMPARE(opened[1]->windowTitle(), QStringLiteral("b.txt"));
        QCOMPARE(Label(opened[0], "Label38"), QStringLiteral("5"));
        QCOMPARE(Label(opened[1], "Label38"), QStringLiteral("8"));
        QVERIFY(!Overlap(opened[0], opened[1]));
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(QStringLiteral("fehlt.txt")), qPrintable(errors_[0]));

        tables_ = MakeTables();
        // With nothing to open, the ordinary start takes over and gives one window with the usual
        // caption.
        const std::vector<MainView*> plain = tables_->StartWith({missing});
        QCOMPARE(plain.size(), std::size_t{1});
        QCOMPARE(plain[0]->windowTitle(), QStringLiteral("tovelmark "));
    }

    // The file dialogs start in the folder of the file last opened or saved, across starts;
    // before that, and when that folder is gone, in the documents folder or home, never in the
    // working directory.
    void fileDialogsStartInTheFolderLastUsed() {
        // Makes the working directory a known folder that differs from the expected fallback, so a
        // dialog starting there would be noticed.
        QVERIFY(QDir::setCurrent(dir_->path()));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents location may be named by the system without existing, in which case home
        // is used.
        const QString fallback = QDir(documents).exists() ? documents : QDir::homePath();
        QCOMPARE(tables_->FileFolder(), fallback);

        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("spiele")));
        file_to_open_ = WriteFile(QStringLiteral("spiele/abend.txt"), "17\n");
        MainView* view = StartActive();
        QVERIFY(view);
        QVERIFY(tables_->Open(view));
        const QString folder = dir_->filePath(QStringLiteral("spiele"));
        // The folder is that of the file opened, not the path with its name.
        QCOMPARE(tables_->FileFolder(), folder);
        tables_ = MakeTables();  // the next start, with the same settings file
        QCOMPARE(tables_->FileFolder(), folder);

        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("weg")));
        file_to_save_ = dir_->filePath(QStringLiteral("weg/sitzung.txt"));
        QVERIFY(tables_->SaveAs(StartActive()));
        // Saving moves the folder on just as opening does; the last of the two counts.
        QCOMPARE(tables_->FileFolder(), dir_->filePath(QStringLiteral("weg")));
        // The remembered folder is deleted, so the next start has to notice that and fall back.
        QVERIFY(QDir(dir_->filePath(QStringLiteral("weg"))).removeRecursively());
        tables_ = MakeTables();
        QCOMPARE(tables_->FileFolder(), fallback);

        // A settings file the program could not use is not rewritten for the folder's sake.
        const QByteArray damaged = "[expected]\n1=abc\n";
        // Replaces the settings file written so far. The returned path would be empty had the
        // writing failed.
        QCOMPARE(WriteFile(QStringLiteral("tovelmark.conf"), damaged),
                 dir_->filePath(QStringLiteral("tovelmark.conf")));
        tables_ = MakeTables();
        // Opening normally stores the folder of the file. The open dialog still answers with
        // abend.txt, so there is a folder that could be stored.
        QVERIFY(tables_->Open(StartActive()));
        QFile conf(dir_->filePath(QStringLiteral("tovelmark.conf")));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        // Byte for byte the same, which leaves the user the chance to mend the file by hand.
        QCOMPARE(conf.readAll(), damaged);
    }

    // The second column counts the tables added to the first. In the rows, a release and a press
    // with the same time are the sign of an unmarked repeat, as 600 and 600; a real second press
    // comes later than the release before it, as 900 after 180.
    void oneStrgNMakesAtMostOneTable_data() {
        QTest::addColumn<std::vector<Key>>("keys");
        QTest::addColumn<int>("tables");
        QTest::newRow("one press") << std::vector<Key>{{true, 100}, {false, 180}} << 1;
        QTest::newRow("held, repeats marked")
            << std::vector<Key>{{true, 100}, {true, 600, true}, {true, 640, true}, {false, 700}} << 1;
        QTest::newRow("held, repeats unmarked")
            << std::vector<Key>{{true, 100}, {false, 600}, {true, 600}, {false, 640},
                                {true, 640}, {false, 680}, {true, 680}}
            << 1;
        // The release with time 0 cannot be matched with any press by its time, yet the repeats
        // that start at 600 must still be recognised.
        QTest::newRow("synthetic release, then the server's repeats")
            << std::vector<Key>{{true, 100}, {false, 0},   {false, 600}, {true, 600},  {false, 640},
                                {true, 640}, {false, 680}, {true, 680},  {false, 720}, {true, 720}}
            << 1;
        QTest::newRow("two presses") << std::vector<Key>{{true, 100}, {false, 180}, {true, 900}, {false, 980}} << 2;
        // The times are all 0 and therefore equal, but 0 means no time at all: these are two
        // separate presses and not repeats.
        QTest::newRow("two synthetic presses") << std::vector<Key>{{true, 0}, {false, 0}, {true, 0}, {false, 0}} << 2;
    }
    void oneStrgNMakesAtMostOneTable() {
        QFETCH(std::vector<Key>, keys);
        QFETCH(int, tables);
        MainView* first = StartActive();
        QVERIFY(first);
        for (const Key& k : keys) {
            // Looked up again for each event, because a new table takes the focus and with it the
            // rest of the key sequence.
            MainView* newest = tables_->windows().back();
            QVERIFY(QTest::qWaitForWindowActive(newest));
            // Keys go to the widget that has the focus; the window itself is the fallback when
            // there is none.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : newest;
            const QString text(QChar(0x0e));  // what Strg+N types
            // Offers a press to the shortcuts first, as Qt does with real keys. When one takes it,
            // no key press may follow, or the same stroke would be handled twice. A release skips
            // this and is sent as an event.
            if (k.press &&
                qt_sendShortcutOverrideEvent(target, k.time, Qt::Key_N, Qt::ControlModifier, text, k.repeat)) {
                continue;
            }
            QKeyEvent event(k.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier, text,
                            k.repeat);
            event.setTimestamp(k.time);
            // Marks the event as coming from the window system, since events made by the program
            // itself are not spontaneous.
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(target, &event);
        }
        // Gives a table that is opened late the time to appear, so that a surplus one is counted
        // too.
        QTest::qWait(50);
        QCOMPARE(static_cast<int>(tables_->windows().size()) - 1, tables);
    }

    // The windows beside a table say which table they follow.
    void windowsBesideATableAreTitledWithIt() {
        MainView* first = StartActive();
        QVERIFY(first);
        MainView* second = tables_->NewTable(first);
        MainView* opened = tables_->OpenFile(WriteFile(QStringLiteral("a.txt"), "17\n5\n"), second);
        QVERIFY(opened);
        // The windows are asked for in mixed order and kinds, so a title taken from the newest or
        // the active table would show.
        const std::vector<QWidget*> beside = {
            tables_->ShowChart(second)->widget(), tables_->ShowAnalysis(opened)->widget(),
            tables_->ShowChart(first)->widget(), tables_->ShowAnalysis(first)->widget()};
        QCOMPARE(beside[0]->windowTitle(), QStringLiteral("Saldo-Verlauf – Tisch 2"));
        QCOMPARE(beside[1]->windowTitle(), QStringLiteral("Kesselanalyse – a.txt"));
        // The first table's caption ends in a blank, which is dropped in the titles derived from
        // it.
        QCOMPARE(beside[2]->windowTitle(), QStringLiteral("Saldo-Verlauf – tovelmark"));
        QCOMPARE(beside[3]->windowTitle(), QStringLiteral("Kesselanalyse – tovelmark"));
        // A second call must not append the table's name once more.
        QCOMPARE(tables_->ShowChart(second)->widget()->windowTitle(), beside[0]->windowTitle());  // once
    }

    void newTableHasASessionOfItsOwn() {
        MainView* first = StartActive();
        QVERIFY(first);
        Type(first, QStringLiteral("17"));
        // Strg+N is pressed inside the entry field, so the shortcut has to work while the field
        // has the focus.
        QTest::keyClick(first->findChild<QLineEdit*>(QStringLiteral("Edit1")), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(tables_->windows().size(), std::size_t{2});
        MainView* second = tables_->windows().back();
        QVERIFY(QTest::qWaitForWindowActive(second));
        Type(second, QStringLiteral("5"));
        // Two tables writing to one journal would mix their spins on a later resume.
        QVERIFY(first->session().journal()->path() != second->session().journal()->path());
        QCOMPARE(Label(first, "Label38"), QStringLiteral("17"));
        QCOMPARE(Label(second, "Label38"), QStringLiteral("5"));
    }
};

}  // namespace tovelmark::desktop

// Written out instead of using QTEST_MAIN because platform, locale and quitting have to be settled
// before the tests run.
int main(int argc, char** argv) {
    // Must come before the QApplication, which loads its platform plugin when constructed; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication application(argc, argv);
    // Tests close and destroy all their windows in mid-run; by default closing the last one would
    // ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Created after the application and therefore destroyed before it, as its windows need a
    // living QApplication.
    tovelmark::desktop::TablesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tables_test.moc"
