// A picture saved under a name without ".png" gets it added; the dialog never saw that name, so
// an existing file of it is only replaced after a question of its own.
#include "desktop/image_export.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <functional>

#include "desktop/chart_window.h"

namespace tovelmark::desktop {

// All tests share one temporary folder and leave their files in it, so each case uses names of its
// own. A "neu.png" left by another case, for example, would turn "nothing there" into a question.
class ImageExportTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    bool Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        // A short write counts as a failure too, so a test never starts from a half-written file.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        // A file that cannot be opened reads as empty, so callers compare with content that is not
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Answers the next question box that opens with `answer`; `asked` gets its text.
    static void AnswerNextQuestion(const std::function<void(QMessageBox*)>& answer, QString* asked) {
        // Armed before the click that opens the box, because that click does not return while the
        // modal box waits for its answer. The timer polls, since the box may not be up yet at the
        // first tick.
        auto* poll = new QTimer;
        // `answer` is copied into the lambda because this function has long returned when the
        // timer fires. `asked` is a bare pointer, so the caller's string must outlive the
        // question.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            // Stopped before answering, so that a tick during the answer cannot answer twice.
            // deleteLater is needed because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            *asked = box->text();
            answer(box);
        });
        poll->start(10);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Qt looks here for the user's configuration on Linux. With the variable set before any
        // window is made, settings are looked up in the temporary folder and not in the user's
        // own.
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }

    void onlyAnAddedNameOfAnExistingFileIsAskedAbout_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing");  // a regular file made before; empty: none
        QTest::addColumn<QString>("asked");     // the file the question names; empty: no question
        QTest::newRow("png added, file there") << "bild"
                                               << "bild.png"
                                               << "bild.png";
        // A suffix that is no picture format here is kept and ".png" is added after it: "bild.jpg"
        // becomes "bild.jpg.png", not "bild.png".
        QTest::newRow("png added to another suffix") << "bild.jpg"
                                                     << "bild.jpg.png"
                                                     << "bild.jpg.png";
        QTest::newRow("png added, nothing there") << "neu"
                                                  << ""
                                                  << "";
        // The file "anders" exists, but the picture would go to "anders.png", which does not. Only
        // the final name counts.
        QTest::newRow("png added, another file there") << "anders"
                                                       << "anders"
                                                       << "";
        QTest::newRow("png chosen: the dialog asked") << "da.png"
                                                      << "da.png"
                                                      << "";
        // The suffix is recognised in any case here; otherwise the name would become
        // "gross.PNG.png".
        QTest::newRow("PNG in capitals") << "gross.PNG"
                                         << "gross.PNG"
                                         << "";
        QTest::newRow("svg chosen") << "vektor.svg"
                                    << "vektor.svg"
                                    << "";
    }

    void onlyAnAddedNameOfAnExistingFileIsAskedAbout() {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(QString, asked);
        // The file must be on the disk before the question is made, because the answer depends on
        // what exists at that moment.
        if (!existing.isEmpty()) QVERIFY(Write(existing, "alt"));
        const std::optional<QString> question = ImageReplaceQuestion(Path(chosen));
        if (asked.isEmpty()) {
            // An unexpected question is printed as the failure message.
            QVERIFY2(!question, qPrintable(question.value_or(QString())));
            return;
        }
        QVERIFY(question);
        QCOMPARE(*question, QStringLiteral("Das Bild wird als „%1“ gespeichert. Diese Datei existiert bereits.\n"
                                           "Soll sie überschrieben werden?")
                                .arg(Path(asked)));
    }

    // What is no regular file is not asked about: the writing refuses it with its own message.
    void whatIsNoRegularFileIsLeftToTheWriting() {
        QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("rohr.png"))).constData(), 0600), 0);
        QVERIFY(QDir().mkdir(Path(QStringLiteral("ordner.png"))));
        QVERIFY(Write(QStringLiteral("ziel"), "alt"));
        QVERIFY(QFile::link(Path(QStringLiteral("ziel")), Path(QStringLiteral("verweis.png"))));
        // The names lack ".png", so it is the added name that meets the odd entry: "rohr" leads to
        // the FIFO "rohr.png". "verweis.png" points to a regular file and is still not asked
        // about, so the link itself counts and not its target.
        for (const char* name : {"rohr", "ordner", "verweis"}) {
            QVERIFY2(!ImageReplaceQuestion(Path(QString::fromLatin1(name))), name);
        }
    }

    // Through the chart's button: Enter keeps the file (Nein is the default), Ja replaces it.
    void theButtonAsksAndEnterKeepsTheFile() {
        QVERIFY(Write(QStringLiteral("verlauf.png"), "alt"));
        // The function stands in for the save dialog and returns a name without a suffix, which
        // makes the button take the path where ".png" is added.
        ChartWindow w([this](QWidget*) { return Path(QStringLiteral("verlauf")); });
        w.resize(320, 200);
        w.show();
        auto* save = w.findChild<QPushButton*>(QStringLiteral("saveImage"));
        QVERIFY(save);

        QString asked;
        // The key goes to the box and not to a button, so the default button decides.
        AnswerNextQuestion([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, &asked);
        save->click();
        QVERIFY2(asked.contains(Path(QStringLiteral("verlauf.png"))), qPrintable(asked));
        QCOMPARE(Read(QStringLiteral("verlauf.png")), QByteArray("alt"));

        asked.clear();
        // Escape must leave the file alone as well, just as Nein does.
        AnswerNextQuestion([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, &asked);
        save->click();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(Read(QStringLiteral("verlauf.png")), QByteArray("alt"));

        asked.clear();
        AnswerNextQuestion(
            [](QMessageBox* box) {
                for (QAbstractButton* b : box->buttons()) {
                    // The button is found by the text the player sees, so the box must be labelled
                    // in German.
                    if (b->text() == QStringLiteral("Ja")) b->click();
                }
            },
            &asked);
        save->click();
        QVERIFY(!asked.isEmpty());
        // The file held "alt" until now, so the PNG signature at its start proves that the picture
        // replaced it.
        QVERIFY(Read(QStringLiteral("verlauf.png")).startsWith("\x89PNG"));
    }
};

}  // namespace tovelmark::desktop

QTEST_MAIN(tovelmark::desktop::ImageExportTest)
#include "image_export_test.moc"
