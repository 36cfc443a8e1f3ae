/*
 * Checks what the program answers on the command line and whether it can tell that a display is
 * missing. Answers are tested from outside, by starting the probe program and reading its exit
 * code and both output streams, while MissingDisplay and the translations are called directly. The
 * data slots supply the rows that the test slots of the same name fetch column by column.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "desktop/command_line.h"
#include "desktop/translations.h"

namespace tovelmark::desktop {

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // An exit code of 100 is the probe's sign that a window would open; 0 and 2 are answers given
    // without one. The text in out may stand anywhere in the output, the one in err must begin it.
    void answersWithoutOpeningAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "tovelmark " TOVELMARK_VERSION "\n"
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Optionen:"
                                << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version"
                            << "";
        QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << ""
                                        << "tovelmark: Unbekannte Option 'fast'";
        // The escape character must come back as the four visible characters \x1B, so that an
        // argument cannot send control sequences to the terminal through the error message.
        QTest::newRow("escape in an option") << QStringList{"--x\x1b[2J"} << 2 << ""
                                             << "tovelmark: Unbekannte Option 'x\\x1B[2J'";
        // Files open in windows of their own.
        QTest::newRow("files") << QStringList{"a.txt", "--", "--b.txt"} << 100 << ""
                               << "";
        QTest::newRow("nothing") << QStringList{} << 100 << ""
                                 << "";
    }

    void answersWithoutOpeningAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these three variables the probe has no display to find, so an answer that needed
        // one would fail here even on a developer's desktop.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(COMMAND_LINE_PROBE), arguments);
        QVERIFY(probe.waitForFinished(10000));
        // Checked before the code, because exitCode is meaningful only after a normal exit.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), code);
        const QString stdout_text = QString::fromUtf8(probe.readAllStandardOutput());
        const QString stderr_text = QString::fromUtf8(probe.readAllStandardError());
        // An empty expectation demands silence. It needs its own branch, since every string
        // contains the empty one.
        if (out.isEmpty()) {
            QVERIFY2(stdout_text.isEmpty(), qPrintable(stdout_text));
        } else {
            QVERIFY2(stdout_text.contains(out), qPrintable(stdout_text));
        }
        if (err.isEmpty()) {
            QVERIFY2(stderr_text.isEmpty(), qPrintable(stderr_text));
        } else {
            QVERIFY2(stderr_text.startsWith(err), qPrintable(stderr_text));
            // Every refusal also has to point the user to the help.
            QVERIFY(stderr_text.contains(QStringLiteral("--help")));
        }
    }

    // Whether the windows can open, from the command line and the environment alone.
    void aDisplayIsNeededOnlyWhereQtNeedsOne_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("missing");
        QTest::newRow("nothing set") << QStringList{} << QStringList{} << true;
        QTest::newRow("X11") << QStringList{} << QStringList{"DISPLAY=:0"} << false;
        QTest::newRow("Wayland") << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
        // A variable that is set but empty counts as not set.
        QTest::newRow("empty DISPLAY") << QStringList{} << QStringList{"DISPLAY="} << true;
        QTest::newRow("offscreen") << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
        // A platform named outright is the only one considered, so the Wayland display does not
        // help xcb here.
        QTest::newRow("xcb without DISPLAY")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << true;
        QTest::newRow("wayland without WAYLAND_DISPLAY")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"} << true;
        // In a list separated by semicolons one usable entry is enough: wayland lacks its
        // variable, but xcb finds DISPLAY.
        QTest::newRow("a list, the second can start")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0"} << false;
        // The option wins over the variable, which alone would have reported a missing display.
        QTest::newRow("-platform over the environment")
            << QStringList{"-platform", "offscreen"} << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
        QTest::newRow("-platform=xcb without DISPLAY") << QStringList{"-platform=xcb"} << QStringList{} << true;
        // Behind "--" the words are file names, so offscreen is not taken as the platform.
        QTest::newRow("a file named -platform") << QStringList{"--", "-platform", "offscreen"} << QStringList{} << true;
    }

    void aDisplayIsNeededOnlyWhereQtNeedsOne() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(bool, missing);
        // Starts empty instead of copying the system's environment, so the display of the machine
        // running the test has no influence.
        QProcessEnvironment env;
        // Splits at the first equals sign only: "DISPLAY=" yields the name DISPLAY and an empty
        // value.
        for (const QString& pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // The first argument is the program's name, as in QCoreApplication::arguments().
        arguments.prepend(QStringLiteral("tovelmark"));
        const std::optional<QString> why = MissingDisplay(arguments, env);
        QCOMPARE(why.has_value(), missing);
        if (why) QVERIFY(why->startsWith(QStringLiteral("Das Programm braucht eine grafische Sitzung")));
    }

    // Standard output that takes nothing (a full disk) fails the answer, and says why.
    void aFullDiskIsAFailureWithItsReason() {
        // The device exists on Linux and fails each write as if the disk were full; elsewhere the
        // test is skipped.
        if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
        QProcess probe;
        probe.setStandardOutputFile(QStringLiteral("/dev/full"));
        probe.start(QStringLiteral(COMMAND_LINE_PROBE), {QStringLiteral("--version")});
        QVERIFY(probe.waitForFinished(10000));
        // A failed write has a code of its own, apart from 2 for a wrong option.
        QCOMPARE(probe.exitCode(), 1);
        const QString stderr_text = QString::fromUtf8(probe.readAllStandardError());
        QVERIFY2(stderr_text.startsWith(QStringLiteral("tovelmark: Schreibfehler bei der Ausgabe: ")),
                 qPrintable(stderr_text));
    }

    // Qt's own texts (the file dialog, the overwrite question, the parser) come in German.
    void qtSpeaksGerman() {
        const auto german = InstallQtTranslations();
        if (!german) QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
        // The context and the source text must match Qt's own exactly, or translate returns the
        // English text unchanged.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
        QCOMPARE(QCoreApplication::translate("QCommandLineParser", "Unknown option '%1'."),
                 QStringLiteral("Unbekannte Option '%1'."));
        const QString overwrite =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        // Compares only the telling words, leaving the rest of the sentence and its line break
        // open.
        QVERIFY2(overwrite.contains(QStringLiteral("existiert bereits")), qPrintable(overwrite));
    }
};

}  // namespace tovelmark::desktop

// Creates just a QCoreApplication, so these tests themselves run without a display.
QTEST_GUILESS_MAIN(tovelmark::desktop::CommandLineTest)
#include "command_line_test.moc"
