#include "desktop/window_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <utility>

#include "desktop/tables.h"

namespace tovelmark::desktop {

// The program's side of the window module: where it is looked for, what the user is told when it
// cannot be used, and the real module built beside the program. This test links no window code,
// as the program does not.
class WindowLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void pathsAreBesideTheProgramThenInstalled() {
        const QStringList paths = WindowModulePaths(QStringLiteral("/opt/t/bin"));
        QCOMPARE(paths, QStringList({QStringLiteral("/opt/t/bin/tovelmark-windows.so"),
                                     QDir::cleanPath(QStringLiteral("/opt/t/" TOVELMARK_INSTALL_LIBDIR
                                                                    "/tovelmark/tovelmark-windows.so"))}));
    }

    void unusableModulesAreNamed_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Die Programmdatei „%1“ fehlt.");
        QTest::newRow("no library") << QByteArray("not a shared object\n")
                                    << QStringLiteral("Die Programmdatei „%1“ kann nicht geladen werden: ");
    }
    void unusableModulesAreNamed() {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovelmark-windows.so"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const LoadedModule loaded = LoadWindowModule({dir.filePath(QStringLiteral("elsewhere.so")), path});
        QVERIFY(!loaded.module);
        QVERIFY2(loaded.problem.startsWith(problem.arg(path)), qPrintable(loaded.problem));
    }

    // While "<module>.building" names a running process, the module is not touched, present or
    // not; a marker of an ended process or without a number is ignored.
    void aModuleBeingBuiltIsNotLoaded_data() {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("being_built");
        const QByteArray running = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("running") << running + '\n' << true;
        QTest::newRow("ended") << QByteArray("2147483647\n") << false;
        QTest::newRow("no number") << QByteArray("gestern\n") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void aModuleBeingBuiltIsNotLoaded() {
        QFETCH(QByteArray, marker);
        QFETCH(bool, being_built);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovelmark-windows.so"));
        for (const auto& [name, content] : {std::pair{path, QByteArray("half a shared object")},
                                            std::pair{path + QStringLiteral(".building"), marker}}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const LoadedModule loaded = LoadWindowModule({path});
        QVERIFY(!loaded.module);
        QCOMPARE(loaded.being_built, being_built);
        QCOMPARE(loaded.problem.startsWith(QStringLiteral("Die Programmdatei „%1“ wird noch gebaut.").arg(path)),
                 being_built);
    }

    void theBuiltModuleMakesTheChart() {
        const LoadedModule loaded = LoadWindowModule({QStringLiteral(TOVELMARK_WINDOW_MODULE)});
        QVERIFY2(loaded.module, qPrintable(loaded.problem));
        SessionWindow* chart = loaded.module->MakeChart({}, nullptr);
        const std::unique_ptr<QWidget> widget(chart->widget());
        QCOMPARE(widget->windowTitle(), QStringLiteral("Saldo-Verlauf"));
        session::CoupRow row;
        row.coup = 1;
        row.balance = 1000;
        chart->SetRows({row, row});
        chart->TruncateTo(1);

        // A module of another build answers no other interface than its own.
        const auto entry = reinterpret_cast<WindowModuleEntry>(
            QLibrary::resolve(QStringLiteral(TOVELMARK_WINDOW_MODULE), kWindowModuleEntry));
        QVERIFY(entry);
        QCOMPARE(entry(kWindowModuleInterface), loaded.module);
        QCOMPARE(entry("tovelmark-windows/0/0.0.0"), nullptr);
    }

    // No module beside this test program nor in an installed place relative to it: Strg+G tells
    // the user and opens nothing.
    void aMissingModuleIsReportedWhenTheChartIsOpened() {
        QTemporaryDir dir;
        QStringList errors;
        Presenters p;
        p.error = [&errors](QWidget*, const QString& m) { errors.append(m); };
        Tables tables(
            std::filesystem::path(dir.path().toStdString()) / "sessions", [] { return std::string("15.12.2026"); }, p,
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("t.conf")), QSettings::IniFormat));
        MainView* view = tables.NewTable();
        QCOMPARE(tables.ShowChart(view), nullptr);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(
            errors[0].startsWith(QStringLiteral("„Saldo-Verlauf“ kann nicht geöffnet werden. Die Programmdatei „")),
            qPrintable(errors[0]));
        QVERIFY(errors[0].endsWith(QStringLiteral("tovelmark-windows.so“ fehlt. Bitte tovelmark neu installieren.")));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::WindowLoaderTest)
#include "window_loader_test.moc"
