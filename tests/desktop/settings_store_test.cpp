/*
 * Checks that settings, loss limit and evening length survive a trip through an INI file, and that
 * an absent or damaged file leads to the defaults. The tests put files into one temporary folder,
 * open them with QSettings and pass the store to SaveSettings, LoadSettings or LoadEveningLength.
 * For the evening length the same bytes also go through session::ReadKeptSettings, which holds
 * both readers to one result. initTestCase redirects the configuration folder before any test
 * runs, so OpenSettingsStore does not reach the user's own file. Since the folder is shared, the
 * tests keep apart by file name.
 */
#include "desktop/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "session/kept_settings.h"

namespace tovelmark::desktop {

class SettingsStoreTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it, so files of one test are still
    // there during the next.
    QTemporaryDir dir_;

    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    static QSettings Open(const QString& path) { return QSettings(path, QSettings::IniFormat); }

private slots:
    // Qt Test calls this once, ahead of the first test; the variable has to be set before
    // OpenSettingsStore works out its path.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }

    void theStoreLivesInTheUsersConfigFolder() {
        QCOMPARE(OpenSettingsStore()->fileName(), dir_.filePath(QStringLiteral("tovelmark/tovelmark.conf")));
        // The command-line programs find the same file.
        QCOMPARE(QString::fromStdString(session::KeptSettingsPath().value_or("")), OpenSettingsStore()->fileName());
    }

    // The values are texts as a user may type them, with a blank, a sign or a hexadecimal prefix,
    // and must come back character for character, not as normalised numbers.
    void settingsComeBackAsSaved() {
        session::Settings s = session::DefaultSettings();
        s.expected[0] = " 35";
        s.expected[36] = "$1F";
        s.game_start = "-0x10";
        s.game_end = "+30";
        s.gate_equal = false;
        s.bet_sleepers = true;
        const QString path = Path("round-trip.conf");
        {
            // The block destroys this store, which writes out pending changes, before a second one
            // opens the same path.
            QSettings store(path, QSettings::IniFormat);
            QVERIFY(SaveSettings(store, s));
        }
        QSettings store(path, QSettings::IniFormat);
        const LoadedSettings loaded = LoadSettings(store);
        QVERIFY(!loaded.problem);
        QVERIFY(loaded.settings == s);
        // Six values were changed above: two expected texts, start, end and two switches.
        QCOMPARE(store.allKeys().size(), 6);  // only what differs from the defaults

        // Saving the defaults has to remove keys written earlier; leaving them would bring the old
        // values back at the next load.
        QVERIFY(SaveSettings(store, session::DefaultSettings()));
        QVERIFY(store.allKeys().isEmpty());
    }

    void theLossLimitComesBackAsSaved() {
        const QString path = Path("loss-limit.conf");
        // All three cases use one file, so each save must also replace what the previous one left.
        // The smallest 32-bit value is written as a subtraction because 2147483648 by itself does
        // not fit an int. The last case switches the limit on while its value stays the default.
        for (const session::LossLimitSetting limit :
             {session::LossLimitSetting{true, 900}, session::LossLimitSetting{false, -2147483647 - 1},
              session::LossLimitSetting{true, session::kDefaultLossLimit}}) {
            {
                QSettings store(path, QSettings::IniFormat);
                QVERIFY(SaveSettings(store, session::DefaultSettings(), limit));
            }
            QSettings store(path, QSettings::IniFormat);
            const LoadedSettings loaded = LoadSettings(store);
            QVERIFY(!loaded.problem);
            QVERIFY(loaded.loss_limit == limit);
            QVERIFY(loaded.settings == session::DefaultSettings());
        }
        QSettings store(path, QSettings::IniFormat);
        // The file still has the limit switched on from the last round; saving the default must
        // take that out again.
        QVERIFY(SaveSettings(store, session::DefaultSettings(), {}));
        QVERIFY(store.allKeys().isEmpty());
        QVERIFY(!LoadSettings(store).loss_limit.on);  // off unless the user switched it on
    }

    void aMissingFileGivesTheDefaultsSilently() {
        QSettings store(Path("never-written.conf"), QSettings::IniFormat);
        const LoadedSettings loaded = LoadSettings(store);
        QVERIFY(!loaded.problem);
        QVERIFY(loaded.settings == session::DefaultSettings());
    }

    // The Risiko window and the command-line programs (--einstellungen) read one evening length
    // from the same line of the file; the last rows are texts that Qt's own number reading took.
    void theEveningLengthReadsAsTheProgramsReadIt_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qlonglong>("length");
        QTest::newRow("plain") << QByteArray("120") << 120LL;
        // The quotes keep the blanks, which an INI value without them loses at its ends.
        QTest::newRow("blanks and plus") << QByteArray("\" +5 \"") << 5LL;
        QTest::newRow("longest") << QByteArray("100000") << 100000LL;
        // One above the longest length is not cut down to 100000 but gives the default of 300.
        QTest::newRow("too long") << QByteArray("100001") << 300LL;
        QTest::newRow("zero") << QByteArray("0") << 300LL;
        QTest::newRow("not a number") << QByteArray("12a") << 300LL;
        // QSettings turns an unquoted comma into a list of strings, so this is no single value.
        QTest::newRow("a list") << QByteArray("1, 2") << 300LL;
        // Eleven characters for the number 120: the text is refused for its form, not for its
        // size.
        QTest::newRow("leading zeros") << QByteArray("00000000120") << 300LL;
        // The escape in the file becomes a real line feed in front of the digits.
        QTest::newRow("a line feed") << QByteArray("\"\\n120\"") << 300LL;
    }
    void theEveningLengthReadsAsTheProgramsReadIt() {
        QFETCH(QByteArray, value);
        QFETCH(qlonglong, length);
        const QByteArray text = "[risk]\neveningLength=" + value + "\n";
        // The row's name makes the file name, so each row is read from a path of its own.
        const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();

        QSettings store(path, QSettings::IniFormat);
        QCOMPARE(LoadEveningLength(store, session::kDefaultEveningLength, session::kLongestEveningLength), length);
        const session::KeptSettingsReading kept = session::ReadKeptSettings(text.toStdString());
        // A length that cannot be used falls back without being reported as a problem.
        QVERIFY(!kept.problem);
        QCOMPARE(kept.kept.evening_length, length);
    }

    void aDamagedFileFallsBackToTheDefaultsWithAMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no integer") << QByteArray("[expected]\n5=abc\n")
                                    << "expected/5: 'abc' ist kein gültiger Integerwert";
        QTest::newRow("a list") << QByteArray("[limits]\ngameEnd=1, 2\n") << "limits/gameEnd: kein einzelner Wert";
        QTest::newRow("switch neither true nor false")
            << QByteArray("[switches]\ngateLess=vielleicht\n") << "switches/gateLess: weder 'true' noch 'false'";
        QTest::newRow("a serialised variant")
            << QByteArray("[expected]\n1=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n") << "expected/1: kein einzelner Wert";
        // The value has two letters O in place of zeros.
        QTest::newRow("loss limit no integer")
            << QByteArray("[lossLimit]\non=true\nvalue=9OO\n") << "lossLimit/value: '9OO' ist kein gültiger Integerwert";
        QTest::newRow("loss limit switch")
            << QByteArray("[lossLimit]\non=ja\n") << "lossLimit/on: weder 'true' noch 'false'";
        // The length is given because the bytes include a zero, at which a plain C string would
        // end.
        QTest::newRow("binary garbage") << QByteArray("\x01\xff[[\n=\x80\xfe\n[expected]\n3=\x00zz\n", 24)
                                        << "expected/3";
        QByteArray random(4096, '\0');  // none of the keys, nothing QSettings complains about
        // A fixed start value and unsigned arithmetic that wraps at 32 bits give the same bytes on
        // each run; each step contributes its top 8 bits.
        std::uint32_t x = 20261215u;
        for (char& c : random) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        QTest::newRow("random bytes") << random << "fehlerhaftes Format: keine Textdatei";
    }

    void aDamagedFileFallsBackToTheDefaultsWithAMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, detail);
        const QString path = Path("damaged.conf");
        QFile file(path);
        // All rows share this file, so it is truncated lest the tail of a longer row remain.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.write("\n[more]\n\n[switches]\nbetSleepers=true\n");  // valid, yet not taken: all or nothing
        file.close();

        QSettings store(path, QSettings::IniFormat);
        const LoadedSettings loaded = LoadSettings(store);
        QVERIFY(loaded.settings == session::DefaultSettings());
        QVERIFY(loaded.loss_limit == session::LossLimitSetting{});
        QVERIFY(loaded.problem);
        // The message must name the faulty key or format, the file's path and the consequence, so
        // a user can find and mend the line.
        QVERIFY2(loaded.problem->contains(detail), qPrintable(*loaded.problem));
        QVERIFY(loaded.problem->contains(path));
        QVERIFY(loaded.problem->endsWith(QStringLiteral("Es gelten die Standardwerte.")));
    }
};

}  // namespace tovelmark::desktop

// No widget is used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tovelmark::desktop::SettingsStoreTest)
#include "settings_store_test.moc"
