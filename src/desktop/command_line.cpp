#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

#include "desktop/help.h"

namespace tovelmark::desktop {

namespace {

constexpr int kBadCommandLine = 2;

bool Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> HandleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Begleiter für das Spiel auf einfache Zahlen am Roulettetisch: Zahlen eintippen, "
                       "Satz und Salden ablesen."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe und endet."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Zeigt die Version und endet."));
    parser.addOption(help);
    parser.addOption(version);
    const QString program = arguments.isEmpty() ? QStringLiteral("tovelmark") : arguments.first();

    if (!parser.parse(arguments)) {
        Write(stderr, QStringLiteral("%1: %2\nHilfe: %1 --help\n").arg(program, parser.errorText()));
        return kBadCommandLine;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Write(stderr, QStringLiteral("%1: unerwartetes Argument '%2'\nHilfe: %1 --help\n")
                          .arg(program, parser.positionalArguments().first()));
        return kBadCommandLine;
    }
    if (parser.isSet(help)) {
        // helpText() names the options in English ("Options:"); the usage line is ours.
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
        text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
        text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
        return Write(stdout, text) ? 0 : 1;
    }
    if (parser.isSet(version)) {
        return Write(stdout, QStringLiteral("tovelmark %1\n").arg(Version())) ? 0 : 1;
    }
    return std::nullopt;
}

}  // namespace tovelmark::desktop
