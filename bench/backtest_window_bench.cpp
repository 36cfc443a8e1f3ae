// The Backtest window against tovelmark-backtest on the same grid and files: wall time of the run
// (from "Starten" to the result shown), the time until the first progress is shown, and the CPU
// time of the window's own thread (form, progress, result table, pictures) against the whole
// process during the run. Each of ROUNDS rounds runs the command (the one "Als Befehl kopieren"
// gives, with --csv into /dev/null) and the window in turn. Offscreen; run it at a quiet moment:
//   build/release/bench/backtest_window_bench [ROUNDS] [FILE...]
// Without files it takes the five Wiesbaden tables beside the repository. BENCH_HIDDEN=1 leaves
// the window unshown: the difference is what drawing it costs.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/backtest_window.h"

namespace {

using tovelmark::desktop::BacktestStart;
using tovelmark::desktop::BacktestWindow;

double ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QStringList files;
    for (int i = 2; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
    if (files.isEmpty()) {
        for (const char* t : {"1", "2", "5", "6", "7"}) {
            files << QStringLiteral(TOVELMARK_PERMANENCE_DIR "/wiesbaden-t%1.txt").arg(QLatin1String(t));
        }
    }

    std::vector<double> command_wall;
    std::vector<double> window_wall;
    std::vector<double> first_progress;
    std::vector<double> window_share;
    std::vector<double> own_cpu;
    std::vector<double> reading;
    std::vector<double> all_cpu;
    QString command;
    for (int round = 0; round < rounds; ++round) {
        BacktestStart start;
        start.settings = tovelmark::session::DefaultSettings();
        start.stop = 1159;
        start.evening_length = 300;
        BacktestWindow window(start, {});
        if (!qEnvironmentVariableIsSet("BENCH_HIDDEN")) window.show();
        QElapsedTimer read_clock;
        read_clock.start();
        window.AddFiles(files);
        reading.push_back(static_cast<double>(read_clock.nsecsElapsed()) * 1e-9);
        QLabel* speed = window.findChild<QLabel*>(QStringLiteral("speed"));

        QElapsedTimer clock;
        const double cpu_before = ProcessCpu();
        const double own_before = ThreadCpu();
        clock.start();
        if (!window.Start()) return 1;
        const QString starting = speed->text();
        double shown = -1;
        while (window.running()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (shown < 0 && speed->text() != starting) shown = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        }
        window_wall.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        const double cpu = ProcessCpu() - cpu_before;
        window_share.push_back(cpu > 0 ? (ThreadCpu() - own_before) / cpu : 0);
        own_cpu.push_back(ThreadCpu() - own_before);
        all_cpu.push_back(cpu);
        first_progress.push_back(shown);

        command = window.CommandText().section(QLatin1Char('\n'), 0, 0);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
                   QStringLiteral(TOVELMARK_BACKTEST_DIR ":") + env.value(QStringLiteral("PATH")));
        process.setProcessEnvironment(env);
        clock.restart();
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + QStringLiteral(" --csv >/dev/null")});
        process.waitForFinished(-1);
        command_wall.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        if (process.exitCode() != 0) return 1;
    }
    std::printf("Befehl: %s\n", qPrintable(command));
    std::printf("Runden: %d\n", rounds);
    std::printf("Kommandozeile, Wand (Median):        %.3f s\n", Median(command_wall));
    std::printf("Fenster, Starten bis Ergebnis:       %.3f s (%.2f der Kommandozeile)\n", Median(window_wall),
                Median(window_wall) / Median(command_wall));
    std::printf("Fenster, Dateien lesen (beim Hinzufügen): %.3f s; mit dem Lauf %.2f der Kommandozeile\n",
                Median(reading), (Median(reading) + Median(window_wall)) / Median(command_wall));
    std::printf("Fenster, erste Fortschrittsanzeige:  %.3f s\n", Median(first_progress));
    std::printf("Fenster, eigener Thread / Prozess-CPU: %.1f %% (%.0f ms von %.0f ms)\n", 100 * Median(window_share),
                1000 * Median(own_cpu), 1000 * Median(all_cpu));
    return 0;
}
