#include <QProcess>
#include <QTest>

namespace tovelmark::desktop {

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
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
                                        << "Unknown option 'fast'";
        QTest::newRow("stray argument") << QStringList{"datei.txt"} << 2 << ""
                                        << "unerwartetes Argument 'datei.txt'";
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
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(COMMAND_LINE_PROBE), arguments);
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), code);
        const QString stdout_text = QString::fromUtf8(probe.readAllStandardOutput());
        const QString stderr_text = QString::fromUtf8(probe.readAllStandardError());
        if (out.isEmpty()) {
            QVERIFY2(stdout_text.isEmpty(), qPrintable(stdout_text));
        } else {
            QVERIFY2(stdout_text.contains(out), qPrintable(stdout_text));
        }
        if (err.isEmpty()) {
            QVERIFY2(stderr_text.isEmpty(), qPrintable(stderr_text));
        } else {
            QVERIFY2(stderr_text.contains(err), qPrintable(stderr_text));
            QVERIFY(stderr_text.contains(QStringLiteral("--help")));
        }
    }
};

}  // namespace tovelmark::desktop

QTEST_GUILESS_MAIN(tovelmark::desktop::CommandLineTest)
#include "command_line_test.moc"
