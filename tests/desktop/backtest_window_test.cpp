/*
 * Drives the Backtest window through its public calls, its named child widgets and synthetic Qt
 * events, and compares what it shows and exports with independent sources: the command-line tool
 * run in a shell, the sweep functions called directly, and a table's replayed journal. Before
 * every test function and data row, init() lays three permanence files of known length into a
 * fresh temporary folder, and many expected figures below are derived from those lengths. A run
 * goes on in threads of its own, so a test that reads results calls Start(), then Wait(), and only
 * then looks at rows or exports. The test of applying a setting goes through Tables instead of a
 * bare window, because it needs a real table with session and journal.
 */
#include "desktop/backtest_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>

#include "backtest/sweep.h"
#include "core/controls.h"
#include "desktop/backtest_pictures.h"
#include "desktop/settings_store.h"
#include "desktop/tables.h"
#include "desktop/windows.h"
#include "session/journal.h"
#include "session/session.h"

namespace tovelmark::desktop {

namespace {

// The threads of this process now.
int ThreadCount() {
    int n = 0;
    // Linux lists one directory per thread of the process here, so counting the entries counts the
    // threads; the entry itself is not needed.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Runs `command` in a shell, with the build's tovelmark-backtest first on the path; its standard output.
QByteArray Shell(const QString& command, int& status) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The build's directory goes in front of the inherited path, so a tovelmark-backtest installed
    // elsewhere on the machine cannot answer in its place.
    env.insert(QStringLiteral("PATH"), QStringLiteral(TOVELMARK_BACKTEST_DIR ":") + env.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    // Given in milliseconds: ten minutes, because Qt's default of 30 seconds could be too short
    // for a sweep with a baseline.
    process.waitForFinished(600'000);
    status = process.exitCode();
    // Standard error stays in its own channel, so messages the command writes there do not get
    // into the bytes that are compared.
    return process.readAllStandardOutput();
}

}  // namespace

// The Backtest window as one more front end of the sweep: its figures, exports and command are
// those of tovelmark-backtest for the same grid and files.
class BacktestWindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init(), which also deletes the previous folder; files_ holds paths into the
    // current folder only.
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList files_;

    // Three fair permanences, one of them named with a blank, a quote and a dollar.
    void WriteFiles() {
        files_.clear();
        const char* names[] = {"a.txt", "b c.txt", "it's $x.txt"};
        for (std::size_t f = 0; f < 3; ++f) {
            const QString path = dir_->filePath(QString::fromUtf8(names[f]));
            // The lengths are 2500, 3200 and 3900 spins, 9600 together. Later tests rely on them
            // literally: the count label, the coups of a run and the length of an evening that is
            // a whole file. Change them here and those expectations must change too.
            backtest::WritePermanence(QFile::encodeName(path).toStdString(),
                                      backtest::FairPermanence(11, f, 2500 + 700 * f));
            files_ << path;
        }
    }

    // A window without a table behind it, started from the default settings with a stop of 1159
    // and evenings of 300. Tests that switch no variants on play this one setting.
    static std::unique_ptr<BacktestWindow> MakeWindow(BacktestHooks hooks = {}) {
        BacktestStart start;
        start.settings = session::DefaultSettings();
        start.stop = 1159;
        start.evening_length = 300;
        return std::make_unique<BacktestWindow>(start, std::move(hooks));
    }

    // Finds the row by the run number kept under Qt::UserRole in column 0, not by position, so the
    // lookup holds in whatever order the rows stand. An unknown run gives an empty text, which
    // then fails the caller's comparison.
    static QString Cell(QTableWidget* table, std::uint64_t run, int column) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->data(Qt::UserRole).toULongLong() == run) return table->item(row, column)->text();
        }
        return {};
    }

private slots:
    // QtTest calls this before each test function and, for a data-driven one, before each data
    // row, so no test sees files another one left behind.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        WriteFiles();
    }

    // Several grids, one with the fair-wheel baseline: the window's export is byte for byte what
    // the command it copies prints, and its table shows that command's figures.
    void figuresEqualTheCommandLine_data() {
        QTest::addColumn<QStringList>("fields");  // name=value pairs of the variant fields
        QTest::addColumn<int>("replicates");
        QTest::newRow("the table's setting") << QStringList{} << 0;
        // A list mixes single values and ranges with a step: aus,1050..1150:50 stands for aus,
        // 1050, 1100 and 1150. In the gates a comma separates variants, while a plus joins gates
        // within one variant.
        QTest::newRow("stops and gates") << QStringList{QStringLiteral("stop=aus,1050..1150:50"),
                                                        QStringLiteral("gates=gleich,größer+kleiner")}
                                         << 0;
        QTest::newRow("limits, placement, evenings")
            << QStringList{QStringLiteral("lossLimit=aus,900"), QStringLiteral("placement=restanten,beide"),
                           QStringLiteral("evening=regel,150"), QStringLiteral("gameEnd=30,37")}
            << 0;
        // The only row with replicates, and so the only one that reaches the baseline column of
        // the table and its JSON field.
        QTest::newRow("with the fair wheel") << QStringList{QStringLiteral("stop=1100,1159")} << 7;
    }
    void figuresEqualTheCommandLine() {
        QFETCH(QStringList, fields);
        QFETCH(int, replicates);
        auto window = MakeWindow();
        QCOMPARE(window->AddFiles(files_), 3);
        // The row without fields leaves variants off, so the window plays just the setting it was
        // started with.
        window->SetVariants(!fields.isEmpty());
        for (const QString& pair : fields) {
            // Split at the first equals sign only: stop=1100,1159 becomes the field stop and the
            // text 1100,1159.
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            QVERIFY(window->SetField(pair.left(eq), pair.mid(eq + 1)));
        }
        window->SetBaseline(replicates);
        QVERIFY(window->Start());
        window->Wait();
        QVERIFY(!window->rows().empty());

        // Only the first line of the text is run. It goes through a real shell, so the file names
        // with a blank, a quote and a dollar have to arrive as single, unchanged arguments, or the
        // command would not find its files.
        const QString command = window->CommandText().section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(command.startsWith(QStringLiteral("tovelmark-backtest ")), qPrintable(command));
        int status = -1;
        const QByteArray json = Shell(command + QStringLiteral(" --json"), status);
        QCOMPARE(status, 0);
        QCOMPARE(QByteArray::fromStdString(window->ExportText(true)), json);
        const QByteArray csv = Shell(command + QStringLiteral(" --csv"), status);
        QCOMPARE(status, 0);
        QCOMPARE(QByteArray::fromStdString(window->ExportText(false)), csv);

        // What the window shows, against the command's JSON.
        const nlohmann::json doc = nlohmann::json::parse(json.toStdString());
        // "Bericht speichern": the command's page for the same result, its sentence and plots.
        const QString report = QString::fromStdString(window->ReportText());
        QVERIFY(report.startsWith(QStringLiteral("<!DOCTYPE html>")));
        const QString note = QString::fromStdString(doc["zusammenfassung"]["hinweis"].get<std::string>());
        // Looked up line by line and escaped as HTML, so the page is free to put its own markup
        // between the lines of the sentence.
        for (const QString& line : note.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QVERIFY2(report.contains(line.toHtmlEscaped()), qPrintable(line));
        }
        QVERIFY(report.contains(QStringLiteral("<svg")));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("sentence"))->text(),
                 QString::fromStdString(doc["zusammenfassung"]["hinweis"].get<std::string>()).trimmed());
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("results"));
        QCOMPARE(static_cast<std::size_t>(table->rowCount()), doc["laeufe"].size());
        // The baseline adds two columns, 7 and 8, to the seven a plain run has; column 8 is read
        // below.
        QCOMPARE(table->columnCount(), replicates > 0 ? 9 : 7);
        for (const nlohmann::json& run : doc["laeufe"]) {
            const auto k = run["lauf"].get<std::uint64_t>();
            QCOMPARE(Cell(table, k, 1), ShownWhole(run["sitzungen"].get<std::int64_t>()));
            // The JSON holds null where a run has no such figure. Reading a null as a number would
            // throw, so these cells are compared only when there is a value.
            if (!run["nettoJeSitzung"].is_null()) {
                QCOMPARE(Cell(table, k, 3), ShownDecimal(run["nettoJeSitzung"].get<double>(), 1));
            }
            // Worked out again from the raw net and coups: a net of -54 over 2000 coups gives -27
            // per thousand. The floor of 1 keeps a run without coups from dividing by zero.
            const double per_thousand = 1000.0 * run["netto"].get<double>() / std::max(1.0, run["coups"].get<double>());
            QCOMPARE(Cell(table, k, 4), ShownDecimal(per_thousand, 1));
            QCOMPARE(Cell(table, k, 5), run["signifikant"].get<bool>() ? QStringLiteral("schlägt den Hausvorteil")
                                                                       : QStringLiteral("kein Vorteil belegt"));
            if (!run["anteilGewonnen"].is_null()) {
                // Compares only the beginning, the share as a percentage, because the cell may go
                // on after it.
                QVERIFY2(Cell(table, k, 2).startsWith(ShownDecimal(100 * run["anteilGewonnen"].get<double>(), 1)),
                         qPrintable(Cell(table, k, 2)));
            }
            if (replicates > 0 && !run["zufallsbasisNettoJeSitzung"].is_null()) {
                QCOMPARE(Cell(table, k, 8), ShownDecimal(run["zufallsbasisNettoJeSitzung"].get<double>(), 1));
            }
        }
    }

    // Invalid list text is marked at its field with the parser's message, and nothing starts.
    void invalidFieldsAreMarkedAndNothingStarts() {
        auto window = MakeWindow();
        window->AddFiles(files_);
        window->SetVariants(true);
        // A range that runs downwards is refused: SetField() returns false and grid() is empty
        // until the field is valid again.
        QVERIFY(window->SetField(QStringLiteral("gameStart"), QStringLiteral("20..10")));
        QVERIFY(!window->grid());
        auto* message = window->findChild<QLabel*>(QStringLiteral("gameStartMessage"));
        QCOMPARE(message->text(), QStringLiteral("Bereich '20..10' steht verkehrt herum"));
        QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("start"))->isEnabled());
        // Asked directly as well, since a disabled button alone does not show that the call
        // refuses.
        QVERIFY(!window->Start());
        QVERIFY(window->SetField(QStringLiteral("gameStart"), QStringLiteral("2,5..9:2")));
        QVERIFY(window->grid());
        // 2,5..9:2 stands for 2, 5, 7 and 9, hence four runs; 2500 + 3200 + 3900 makes the 9.600
        // spins of the label.
        QCOMPARE(window->grid()->size(), std::uint64_t{4});
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("count"))->text(),
                 QStringLiteral("4 Läufe über 9.600 Spins aus 3 Permanenzen"));
    }

    // Cancelling, closing the window and closing its table each leave no thread of the run.
    void cancelLeavesNoThreadRunning() {
        // Taken before any window of this test exists; each way of stopping must bring the count
        // back to exactly this number.
        const int before = ThreadCount();
        for (int how = 0; how < 3; ++how) {
            auto window = MakeWindow();
            window->AddFiles(files_);
            window->SetVariants(true);
            window->SetField(QStringLiteral("stop"), QStringLiteral("1000..1500"));
            // The sweep has to be large enough to be still going when running() and the thread
            // count are checked; a small one could finish first and fail both.
            window->SetBaseline(50);
            QVERIFY(window->Start());
            QVERIFY(window->running());
            QVERIFY(ThreadCount() > before);
            if (how == 0) {
                QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
                QVERIFY(!window->running());
                // A cancelled run leaves no partial rows behind.
                QVERIFY(window->rows().empty());
                QCOMPARE(window->findChild<QLabel*>(QStringLiteral("speed"))->text(), QStringLiteral("abgebrochen"));
            } else if (how == 1) {
                window->show();
                // Closing hides the window but the object lives on to the end of this pass, so the
                // run has to be ended by the close itself, not by the destructor.
                window->close();
                QVERIFY(!window->running());
            } else {
                // From here the pointer is null, so nothing after the branches may use the window.
                window.reset();  // its table closed: the window goes with it
            }
            // Compared at once, without waiting: by the time the click, the close or the
            // destructor returns, the threads must have ended, not merely been told to stop.
            QCOMPARE(ThreadCount(), before);
        }
    }

    // A binary file dropped onto the window is named with the reader's reason; the others play.
    void droppedBinaryFileIsRefusedByName() {
        const QString binary = dir_->filePath(QStringLiteral("bild.png"));
        {
            // The inner scope closes the stream, so the bytes are on disk before the window reads
            // the file.
            std::ofstream out(QFile::encodeName(binary).toStdString(), std::ios::binary);
            // The length is given because the data contains zero bytes; without it the string
            // would end at the first of them.
            out << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        }
        auto window = MakeWindow();
        window->show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(binary), QUrl::fromLocalFile(files_[0])});
        // Sent in the order of a real drag, enter before drop. sendEvent() delivers at once and
        // takes no ownership, so events and data can live on the stack.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        auto* list = window->findChild<QListWidget*>(QStringLiteral("files"));
        // The refused file keeps its line with the reason, in the order dropped, but the export
        // below names only one file and counts just the 2500 coups of a.txt.
        QCOMPARE(list->count(), 2);
        QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("bild.png – wird nicht gespielt: '") + binary),
                 qPrintable(list->item(0)->text()));
        QCOMPARE(list->item(1)->text(), QStringLiteral("a.txt – 2.500 Spins"));
        QVERIFY(window->Start());
        window->Wait();
        const nlohmann::json doc = nlohmann::json::parse(window->ExportText(true));
        QCOMPARE(doc["eingaben"]["dateien"].size(), std::size_t{1});
        QCOMPARE(doc["laeufe"][0]["coups"].get<std::int64_t>(), 2500);
    }

    // A folder adds its *.txt and says how many.
    void folderAddsItsTextFiles() {
        auto window = MakeWindow();
        // One path goes in and three come back: the return value counts the files added, not the
        // paths passed.
        QCOMPARE(window->AddFiles({dir_->path()}), 3);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("inputsNote"))->text(),
                 QStringLiteral("Ordner „%1“: 3 Dateien").arg(QFileInfo(dir_->path()).fileName()));
    }

    // Through the table: opened by Strg+B beside it with its settings and kept files; "Einstellung
    // übernehmen" sets the chosen row on the table as one undoable step, and the table's journal
    // played again gives those settings.
    void applyingSetsTheTableAndTheJournalReplaysIt() {
        Presenters p;
        QStringList questions;
        // QFAIL returns from the lambda only; the failure is recorded while the test function
        // itself runs on.
        p.error = [](QWidget*, const QString& m) { QFAIL(qPrintable(m)); };
        p.inform = [](QWidget*, const QString&) {};
        // Answers yes to whatever is asked and keeps the questions, so that applying can be shown
        // to ask exactly once.
        p.ask = [&questions](QWidget*, const QString& q) {
            questions << q;
            return true;
        };
        p.windows = [](QWidget*, const QString&) { return &ModuleWindows(); };
        const QString conf = dir_->filePath(QStringLiteral("tovelmark.conf"));
        {
            // Scoped so that the store is written out and gone before Tables opens the same file.
            QSettings store(conf, QSettings::IniFormat);
            SaveBacktestFiles(store, {files_[1]});
        }
        Tables tables(
            std::filesystem::path(dir_->path().toStdString()) / "sessions", [] { return std::string("17.12.2026"); }, p,
            std::make_unique<QSettings>(conf, QSettings::IniFormat));
        // The first table is there only so that the next one is number 2, which the window title
        // must show.
        tables.NewTable();
        MainView* view = tables.NewTable();
        auto* edit1 = view->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // Three coups on the table: they reappear as the 3 in the run's coups and in the count
        // after the undo.
        for (const char* spin : {"7", "12", "30"}) {
            edit1->setFocus();
            QTest::keyClicks(edit1, QString::fromLatin1(spin));
            QTest::keyClick(edit1, Qt::Key_Return);
        }
        view->findChild<QAction*>(QStringLiteral("backtest"))->trigger();
        auto* window = dynamic_cast<BacktestWindow*>(view->findChild<QWidget*>(QStringLiteral("backtestWindow")));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Backtest – Tisch 2"));
        QCOMPARE(window->findChild<QListWidget*>(QStringLiteral("files"))->count(), 1);  // kept from last time
        window->AddFiles({files_[0]});
        window->SetTableCoups(true);
        // Each field below gets a single value, so the grid has one run, and row 0 is the one to
        // apply.
        window->SetVariants(true);
        window->SetField(QStringLiteral("stop"), QStringLiteral("1100"));
        window->SetField(QStringLiteral("gates"), QStringLiteral("gleich+kleiner"));
        window->SetField(QStringLiteral("placement"), QStringLiteral("beide"));
        window->SetField(QStringLiteral("gameStart"), QStringLiteral("3"));
        window->SetField(QStringLiteral("lossLimit"), QStringLiteral("850"));
        QVERIFY(window->Start());
        window->Wait();
        QCOMPARE(window->rows().size(), std::size_t{1});
        {
            QSettings store(conf, QSettings::IniFormat);  // kept for the next window
            // The kept file comes first and the one added now after it.
            QCOMPARE(LoadBacktestFiles(store), (QStringList{files_[1], files_[0]}));
        }
        QCOMPARE(window->rows()[0].coups, std::int64_t{3200 + 2500 + 3});  // the files and the table's three coups
        window->ChooseRow(0);
        const std::size_t steps_before = view->session().actions().size();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
        QCOMPARE(questions.size(), 1);

        const Window& shown = view->app().window();
        const session::Settings now = session::ReadSettings(shown);
        QCOMPARE(now.game_start, std::string("3"));
        // gleich+kleiner switches on two gates and must switch the third off; beide sets both ways
        // of placing.
        QVERIFY(now.gate_equal && now.gate_less && !now.gate_greater && now.bet_sleepers && now.bet_favourites);
        QCOMPARE(shown.Text(controls::kStopValue), std::string("1100"));
        QVERIFY(shown.Checked(controls::kStopSwitch));
        QCOMPARE(view->session().loss_limit(), std::optional<std::int32_t>(850));
        QCOMPARE(view->app().state().CoupCount, 0);  // the Reset

        const session::JournalFile file = session::ReadJournal(view->session().journal()->path(), shown);
        // A fresh session that knows nothing of the table: what it shows afterwards can only come
        // from the prelude and actions read from the file.
        session::Session replayed([] { return std::string("17.12.2026"); }, nullptr);
        replayed.SetPrelude(file.prelude);
        replayed.Activate();
        replayed.Load(file.actions);
        QVERIFY(session::ReadSettings(replayed.app().window()) == now);
        QCOMPARE(replayed.app().window().Text(controls::kStopValue), std::string("1100"));
        QVERIFY(replayed.app().window().Checked(controls::kStopSwitch));

        view->Undo();  // one step
        // Applying resets the table and changes several settings, yet one undo takes all of it
        // back: the number of actions, the old game start of 2 and the three coups.
        QCOMPARE(view->session().actions().size(), steps_before);
        QCOMPARE(session::ReadSettings(view->app().window()).game_start, std::string("2"));
        QCOMPARE(view->app().state().CoupCount, 3);
        view->close();
    }

    // The worst and the best evening the window draws end at the lowest and the highest evening
    // net the run counted, and last no longer than an evening may.
    void tracedEveningsAreTheRunsExtremes() {
        std::vector<backtest::Permanence> permanences;
        for (const QString& path : files_) permanences.push_back(backtest::ReadPermanence(path.toStdString()));
        for (const char* length : {"300", "datei", "regel"}) {
            backtest::Settings settings;
            settings.session = backtest::ParseSessions(length).front();
            const backtest::RunFigures figures = backtest::PlayRun(settings, permanences);
            const backtest::EveningTraces traces = backtest::TraceEvenings(settings, permanences);
            // Checked first, because back() on an empty vector is undefined.
            QVERIFY(!traces.worst.empty() && !traces.best.empty());
            // The nets are sorted by their key, so the first key is the lowest evening net and the
            // last the highest; a trace's last point is the net its evening ended with.
            QCOMPARE(traces.worst.back(), figures.session_nets.begin()->first);
            QCOMPARE(traces.best.back(), figures.session_nets.rbegin()->first);
            if (settings.session.kind == backtest::SessionRule::Kind::Length) {
                QVERIFY(traces.worst.size() <= 300 && traces.best.size() <= 300);
            }
            if (settings.session.kind == backtest::SessionRule::Kind::File) {  // an evening is a whole file
                for (const std::vector<std::int64_t>* path : {&traces.worst, &traces.best}) {
                    // One point per spin: the length of a trace must be that of one of the three
                    // files.
                    QVERIFY(path->size() == 2500 || path->size() == 3200 || path->size() == 3900);
                }
            }
        }
    }

    // The command quotes for a shell whatever a name holds.
    void shellQuoting() {
        QCOMPARE(ShellQuoted("a.txt"), std::string("a.txt"));
        QCOMPARE(ShellQuoted("gleich+größer"), std::string("'gleich+größer'"));
        // Inside single quotes a shell leaves the dollar alone but cannot hold a quote, so the
        // quoting is closed, an escaped quote put in and the quoting opened again.
        QCOMPARE(ShellQuoted("it's $x"), std::string("'it'\\''s $x'"));
        // Without the pair of quotes an empty argument would vanish from the command line.
        QCOMPARE(ShellQuoted(""), std::string("''"));
    }
};

}  // namespace tovelmark::desktop

// The application object must exist before any widget and outlive them all, hence its place ahead
// of the test. The exit code is nonzero when a test fails.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tovelmark::desktop::BacktestWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "backtest_window_test.moc"
