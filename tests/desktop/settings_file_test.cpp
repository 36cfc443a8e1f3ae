// The user's settings file is looked at before QSettings opens it: what is no regular file, or
// too large, is neither read nor written, and the program starts with the defaults and says why.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "desktop/settings_store.h"
#include "desktop/tables.h"
#include "desktop/windows.h"
#include "session/kept_settings.h"

namespace tovelmark::desktop {

namespace {

// What lies at the settings path in one case: made by `make` at the path.
using Maker = std::function<bool(const QString& path)>;

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray kSettings = "[expected]\n5=7\n";

// kSettings, then comment lines up to `size` bytes in all.
QByteArray Padded(qsizetype size) {
    QByteArray bytes = kSettings + QByteArray(size - kSettings.size(), 'x');
    for (qsizetype i = kSettings.size(); i < size; i += 64) bytes[i] = ';';
    for (qsizetype i = kSettings.size() + 63; i < size; i += 64) bytes[i] = '\n';
    bytes[size - 1] = '\n';
    return bytes;
}

}  // namespace

}  // namespace tovelmark::desktop

Q_DECLARE_METATYPE(tovelmark::desktop::Maker)

namespace tovelmark::desktop {

class SettingsFileTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;

    // The settings path under a fresh configuration folder.
    QString ConfPath() const { return dir_->filePath(QStringLiteral("config/tovelmark/tovelmark.conf")); }

    // OpenSettingsStore on another thread, so that a store that blocks on a FIFO fails the test
    // instead of hanging it: after a few seconds the FIFO gets a writer that closes at once, and
    // the blocked open returns.
    std::unique_ptr<QSettings> OpenWithin(std::optional<QString>& problem, bool& blocked) const {
        auto opening = std::async(std::launch::async, [&problem] { return OpenSettingsStore(&problem); });
        blocked = opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
        if (blocked) {
            const int fd = ::open(QFile::encodeName(ConfPath()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        return opening.get();
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("config/tovelmark")));
        qputenv("XDG_CONFIG_HOME", dir_->filePath(QStringLiteral("config")).toLocal8Bit());
    }
    void cleanup() { dir_.reset(); }

    void onlyARegularFileOfSaneSizeIsOpened_data() {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("reason");  // empty: opened and read
        const auto fifo = [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; };
        const auto link_to = [this](const QString& name, const Maker& make) {
            return Maker([this, name, make](const QString& p) {
                const QString target = dir_->filePath(name);
                return make(target) && QFile::link(target, p);
            });
        };
        const Maker settings = [](const QString& p) { return WriteBytes(p, kSettings); };
        const auto folder = [](const QString& p) { return QDir().mkdir(p); };

        QTest::newRow("a FIFO") << Maker(fifo) << "es ist eine benannte Pipe (FIFO), keine Datei";
        QTest::newRow("a folder") << Maker(folder) << "es ist ein Verzeichnis, keine Datei";
        QTest::newRow("a link to a device")
            << Maker([](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); })
            << "es ist ein Gerät, keine Datei";
        QTest::newRow("over 1 MB") << Maker([](const QString& p) {
            return WriteBytes(p, Padded(static_cast<qsizetype>(session::kMaxKeptSettingsBytes) + 1));
        }) << "größer als 1 MB";
        QTest::newRow("a link to a FIFO")
            << link_to(QStringLiteral("elsewhere"), fifo) << "es ist eine benannte Pipe (FIFO), keine Datei";
        QTest::newRow("a link to nothing")
            << Maker([this](const QString& p) { return QFile::link(dir_->filePath(QStringLiteral("gone")), p); })
            << "die symbolische Verknüpfung führt zu keiner Datei";
        QTest::newRow("a regular file") << settings << QString();
        QTest::newRow("a link to a regular file") << link_to(QStringLiteral("dotfiles.conf"), settings) << QString();
        QTest::newRow("exactly 1 MB") << Maker([](const QString& p) {
            return WriteBytes(p, Padded(static_cast<qsizetype>(session::kMaxKeptSettingsBytes)));
        }) << QString();
    }

    void onlyARegularFileOfSaneSizeIsOpened() {
        QFETCH(Maker, make);
        QFETCH(QString, reason);
        QVERIFY(make(ConfPath()));
        struct stat before {};
        QCOMPARE(::lstat(QFile::encodeName(ConfPath()).constData(), &before), 0);

        std::optional<QString> problem;
        bool blocked = false;
        const std::unique_ptr<QSettings> store = OpenWithin(problem, blocked);
        QVERIFY2(!blocked, "opening the settings blocked");
        if (reason.isEmpty()) {
            QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
            QVERIFY(store);
            const LoadedSettings loaded = LoadSettings(*store);
            QVERIFY2(!loaded.problem, qPrintable(loaded.problem.value_or(QString())));
            QCOMPARE(loaded.settings.expected[4], std::string("7"));
            return;
        }
        QVERIFY(!store);
        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral(": ") + reason + QStringLiteral(".")), qPrintable(*problem));
        QVERIFY(problem->contains(QStringLiteral("„") + ConfPath() + QStringLiteral("“")));
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(ConfPath()).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // A lock file that is no file: QSettings would wait on it at its first save.
    void aLockFileThatIsNoFileKeepsTheStoreClosed() {
        QVERIFY(WriteBytes(ConfPath(), kSettings));
        const QString lock = ConfPath() + QStringLiteral(".lock");
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
        std::optional<QString> problem;
        bool blocked = false;
        QVERIFY(!OpenWithin(problem, blocked));
        QVERIFY(!blocked);
        QVERIFY(problem);
        QVERIFY2(problem->contains(QStringLiteral("neben ihr liegt „") + lock +
                                   QStringLiteral("“, und es ist eine benannte Pipe (FIFO), keine Datei.")),
                 qPrintable(*problem));

        // A lock file left by a crash is an ordinary file: the store opens.
        QVERIFY(QFile::remove(lock));
        QVERIFY(WriteBytes(lock, "4242\ntovelmark\nhost\n"));
        problem.reset();
        QVERIFY(OpenWithin(problem, blocked));
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
    }

    // The program's start with a FIFO there: the first window with the defaults, the reason told
    // once, and nothing written to the path however the settings change during the run.
    void theStartGoesOnWithTheDefaultsAndWritesNothingThere() {
        QVERIFY(::mkfifo(QFile::encodeName(ConfPath()).constData(), 0600) == 0);
        QStringList errors;
        std::optional<SettingsChoice> choice;
        Presenters p;
        p.error = [&errors](QWidget*, const QString& m) { errors.append(m); };
        p.ask = [](QWidget*, const QString&) { return false; };
        p.settings = [&choice](QWidget*, const session::Settings&, const session::LossLimitSetting&) { return choice; };
        p.inform = [](QWidget*, const QString&) {};
        p.windows = [](QWidget*, const QString&) { return &ModuleWindows(); };

        std::optional<QString> problem;
        bool blocked = false;
        std::unique_ptr<QSettings> store = OpenWithin(problem, blocked);
        QVERIFY(!blocked);
        QVERIFY(!store && problem);
        Tables tables(
            std::filesystem::path(dir_->filePath(QStringLiteral("sessions")).toStdString()),
            [] { return std::string("15.12.2026"); }, p, std::move(store), problem);
        MainView* view = tables.Start();
        QVERIFY(view);
        QCOMPARE(errors, QStringList{*problem});
        QCOMPARE(session::ReadSettings(view->app().window()), session::DefaultSettings());

        session::Settings wanted = session::DefaultSettings();
        wanted.bet_sleepers = !wanted.bet_sleepers;
        choice = SettingsChoice{wanted, false, {}};
        tables.EditSettings(view);
        QCOMPARE(session::ReadSettings(view->app().window()), wanted);
        QCOMPARE(session::ReadSettings(tables.NewTable(view)->app().window()), wanted);  // kept for this run
        QCOMPARE(errors.size(), 1);
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(ConfPath()).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QVERIFY(!QFile::exists(ConfPath() + QStringLiteral(".lock")));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::SettingsFileTest)
#include "settings_file_test.moc"
