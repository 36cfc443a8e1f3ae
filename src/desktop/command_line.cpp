/*
 * Settles what can be decided before a window exists: whether the arguments already call for an
 * answer on the terminal, and whether a display is there to open windows on. HandleCommandLine
 * parses the arguments, writes help, version or an error through Write, and returns the exit code;
 * an empty result means the program goes on. MissingDisplay uses no parser and no application
 * object, only its two parameters, so it can run before Qt's window system starts. Write reports
 * failure through its result and leaves the reason in errno, which has to be read before the next
 * Write clears it.
 */
#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop/help.h"
#include "platform/safe_echo.h"

namespace tovelmark::desktop {

namespace {

// The help text further down spells out both exit codes in its "Rückgabewert" paragraph, so a
// changed value has to be changed there as well.
constexpr int kBadCommandLine = 2;
constexpr int kWriteError = 1;

// True only when every byte was accepted and flushed. fwrite may merely fill the buffer, so an
// error such as a full disk can first show in fflush.
bool Write(std::FILE* stream, const QString& text) {
    errno = 0;
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> HandleCommandLine(const QStringList& arguments, QStringList* files) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Begleiter für das Spiel auf einfache Zahlen am Roulettetisch: Zahlen eintippen, "
                       "Satz und Salden ablesen."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe und endet."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Zeigt die Version und endet."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("DATEI"),
                                 QStringLiteral("Sitzung, Skript oder Permanenz, jede in einem eigenen Fenster "
                                                "geöffnet wie mit Strg+O."),
                                 QStringLiteral("[DATEI …]"));
    // The name the program is known by, whatever path started it.
    const QString program = QCoreApplication::applicationName();
    // Standard output that could not take the answer is a failure, with its reason.
    const auto answer = [&program](const QString& text) {
        if (Write(stdout, text)) return 0;
        // Saved at once, because the Write to standard error below sets errno back to 0.
        const int error = errno;
        // With errno still 0 no reason is known, and the message ends after "Ausgabe" without a
        // colon.
        Write(stderr, QStringLiteral("%1: Schreibfehler bei der Ausgabe%2\n")
                          .arg(program, error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))
                                                   : QString()));
        return kWriteError;
    };

    // parse() only reports an error, where process() would print and end the program itself. It
    // comes before the options are looked at, so "--help" together with an unknown option still
    // gives exit code 2.
    if (!parser.parse(arguments)) {
        // The parser's message quotes the argument as given: made safe for the terminal.
        const std::string error = SafeEcho(parser.errorText().toStdString(), kArgumentEchoLimit);
        // Both values go into one arg() call, so a "%1" inside the quoted argument stays as typed
        // and is not filled in.
        Write(stderr, QStringLiteral("%1: %2 (siehe --help)\n").arg(program, QString::fromStdString(error)));
        return kBadCommandLine;
    }
    if (parser.isSet(help)) {
        // Without Qt's German texts helpText() names its parts in English.
        QString text = parser.helpText();
        // This has to come before the program name is replaced, which searches for "Aufruf: ".
        // With Qt's German texts loaded the English words are not found and the text stays as it
        // is.
        text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
        text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
        text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
        text.replace(QStringLiteral("Arguments:"), QStringLiteral("Argumente:"));
        if (!arguments.isEmpty()) {
            // The usage line starts with the path the program was called by: "Aufruf: /usr/bin/x
            // [Optionen]" becomes "Aufruf: tovelmark [Optionen]" when that is the application
            // name.
            text.replace(QStringLiteral("Aufruf: ") + arguments.first() + QLatin1Char(' '),
                         QStringLiteral("Aufruf: ") + program + QLatin1Char(' '));
        }
        text += QStringLiteral(
            "\nRückgabewert: 0, wenn das Fenster geschlossen oder die Hilfe bzw. die Version\n"
            "ausgegeben wurde; 1 bei einem Schreibfehler dieser Ausgabe; 2 bei falschem\n"
            "Aufruf; ungleich 0 auch, wenn das Fenster nicht starten kann (keine Anzeige).\n"
            "\nDazu gehören die Programme für die Kommandozeile: tovelmark-replay,\n"
            "tovelmark-backtest und tovelmark-analyse (jeweils mit --help und einer\n"
            "Handbuchseite).\n");
        return answer(text);
    }
    if (parser.isSet(version)) return answer(QStringLiteral("tovelmark %1\n").arg(Version()));
    // Reached only without an error and without an answer, so the caller's list is left untouched
    // in the other cases.
    if (files) *files = parser.positionalArguments();
    return std::nullopt;
}

std::optional<QString> MissingDisplay(const QStringList& arguments, const QProcessEnvironment& environment) {
    // Qt's own order: "-platform name" (or "-platform=name") on the command line, else the
    // environment, else the platform it was built for (X11 or Wayland, both need a display).
    QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // Starts behind the program name. A later "-platform" overrides an earlier one, one without a
    // value is ignored, and everything after "--" counts as a file name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--")) break;
        if (arguments[i] == QStringLiteral("-platform") && i + 1 < arguments.size()) {
            platform = arguments[i + 1];
        } else if (arguments[i].startsWith(QStringLiteral("-platform="))) {
            // "-platform=" has 10 characters, so "-platform=xcb" leaves "xcb".
            platform = arguments[i].mid(10);
        }
    }
    // A variable that is set but empty counts as no display.
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // A list such as "wayland;xcb" is tried in order: one that can start is enough.
    bool needs_display = true;
    bool any = false;
    for (const QString& choice : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Options after a colon are cut off, since only the name decides which display is needed.
        const QString name = choice.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name.isEmpty()) continue;
        any = true;
        // With only DISPLAY set, "wayland;xcb" fails at the first name and succeeds at the second.
        // A name that is neither "xcb" nor starts with "wayland" counts as needing no display.
        if (name == QStringLiteral("xcb") ? x11 : name.startsWith(QStringLiteral("wayland")) ? wayland : true) {
            needs_display = false;
            break;
        }
    }
    // No name was given, or the list held only separators and blanks: either kind of display will
    // do.
    if (!any) needs_display = !x11 && !wayland;
    if (!needs_display) return std::nullopt;
    return QStringLiteral(
        "Das Programm braucht eine grafische Sitzung (X11 oder Wayland), aber keine Anzeige ist gesetzt "
        "(DISPLAY, WAYLAND_DISPLAY). Bitte aus einer Desktop-Sitzung starten; --help und --version "
        "gehen auch ohne.");
}

}  // namespace tovelmark::desktop
