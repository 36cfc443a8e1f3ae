#include "desktop/settings_store.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "session/evening.h"
#include "session/kept_settings.h"

namespace tovelmark::desktop {

namespace {

constexpr std::array<const char*, 5> kSwitchKeys = {"switches/gateEqual", "switches/gateGreater", "switches/gateLess",
                                                    "switches/betSleepers", "switches/betFavourites"};

const QString kLossLimitOnKey = QStringLiteral("lossLimit/on");
const QString kLossLimitValueKey = QStringLiteral("lossLimit/value");

QString TextKey(std::size_t i) {
    const session::TextSetting& field = session::TextSettings()[i];
    if (field.window_size > 0) return QStringLiteral("expected/%1").arg(field.window_size);
    return i == session::kWindowSizeCount ? QStringLiteral("limits/gameStart") : QStringLiteral("limits/gameEnd");
}

QString Damaged(const QSettings& store, const QString& detail) {
    return QStringLiteral(
               "Die gespeicherten Einstellungen in „%1“ sind nicht lesbar (%2). Es gelten die "
               "Standardwerte.")
        .arg(store.fileName(), detail);
}

// What lies at the path when it is no regular file.
std::optional<QString> KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return QStringLiteral("es ist ein Verzeichnis, keine Datei");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("es ist ein Gerät, keine Datei");
    if (S_ISFIFO(mode)) return QStringLiteral("es ist eine benannte Pipe (FIFO), keine Datei");
    if (S_ISSOCK(mode)) return QStringLiteral("es ist ein Socket, keine Datei");
    return QStringLiteral("es ist keine gewöhnliche Datei");
}

QString Refused(const QString& path, const QString& reason) {
    return QStringLiteral(
               "Die gespeicherten Einstellungen in „%1“ werden nicht gelesen: %2. Es gelten die Standardwerte, "
               "und tovelmark speichert bis zum nächsten Start keine Einstellungen dorthin.")
        .arg(path, reason);
}

}  // namespace

QString SettingsStorePath() {
    const std::optional<std::string> path = session::KeptSettingsPath();
    return path ? QFile::decodeName(QByteArray::fromStdString(*path)) : QString();
}

std::optional<QString> SettingsFileProblem(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT) return std::nullopt;  // never written: the defaults, and saved on a change
        return Refused(path, QStringLiteral("kein Zugriff (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    if (S_ISLNK(info.st_mode) && ::stat(name.constData(), &info) != 0) {
        return Refused(path, QStringLiteral("die symbolische Verknüpfung führt zu keiner Datei"));
    }
    if (const std::optional<QString> kind = KindProblem(info.st_mode)) return Refused(path, *kind);
    if (static_cast<std::uintmax_t>(info.st_size) > session::kMaxKeptSettingsBytes) {
        return Refused(path, QStringLiteral("größer als 1 MB"));
    }
    // QSettings locks the file with a file beside it before it writes; finding one there, it reads
    // it to see whether its owner still runs, which on a FIFO would wait forever. A lock file that
    // is not there, or a regular file (one left by a crash), is fine.
    const QString lock = path + QStringLiteral(".lock");
    if (::stat(QFile::encodeName(lock).constData(), &info) == 0) {
        if (const std::optional<QString> kind = KindProblem(info.st_mode)) {
            return Refused(path, QStringLiteral("neben ihr liegt „%1“, und %2").arg(lock, *kind));
        }
    }
    return std::nullopt;
}

std::unique_ptr<QSettings> OpenSettingsStore(std::optional<QString>* problem) {
    // The file named explicitly, not by organisation and application: QSettings would then also
    // open the organisation's file and the system's ones (~/.config/tovelmark.conf,
    // /etc/xdg/...), unchecked; the settings themselves were only ever read from this file.
    const QString path = SettingsStorePath();
    if (path.isEmpty()) return nullptr;
    std::optional<QString> refused = SettingsFileProblem(path);
    if (refused) {
        if (problem) *problem = std::move(refused);
        return nullptr;
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

LoadedSettings LoadSettings(QSettings& store) {
    // One reader for the window and the command-line programs (--einstellungen): what QSettings
    // wrote is read back in plain C++, so the same file gives the same settings everywhere.
    store.sync();
    const session::KeptSettingsReading reading = session::LoadKeptSettings(store.fileName().toStdString());
    if (reading.problem) {
        return LoadedSettings{session::DefaultSettings(), session::LossLimitSetting{},
                              Damaged(store, QString::fromStdString(*reading.problem))};
    }
    return {reading.kept.settings, reading.kept.loss_limit, std::nullopt};
}

bool SaveSettings(QSettings& store, const session::Settings& settings, const session::LossLimitSetting& loss_limit) {
    const session::Settings defaults = session::DefaultSettings();
    for (std::size_t i = 0; i < session::TextSettings().size(); ++i) {
        const std::string& text = session::TextOf(settings, i);
        if (text == session::TextOf(defaults, i)) {
            store.remove(TextKey(i));
        } else {
            store.setValue(TextKey(i), QString::fromStdString(text));
        }
    }
    for (std::size_t k = 0; k < kSwitchKeys.size(); ++k) {
        const bool checked = settings.*session::SwitchSettings()[k].checked;
        const QString key = QString::fromLatin1(kSwitchKeys[k]);
        if (checked == defaults.*session::SwitchSettings()[k].checked) {
            store.remove(key);
        } else {
            store.setValue(key, checked ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }
    const session::LossLimitSetting no_limit;
    if (loss_limit.on == no_limit.on) {
        store.remove(kLossLimitOnKey);
    } else {
        store.setValue(kLossLimitOnKey, loss_limit.on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (loss_limit.value == no_limit.value) {
        store.remove(kLossLimitValueKey);
    } else {
        store.setValue(kLossLimitValueKey, QString::number(loss_limit.value));
    }
    store.sync();
    return store.status() == QSettings::NoError;
}

namespace {

const QString kEveningLengthKey =
    QString::fromLatin1(session::kEveningLengthKey.data(), static_cast<qsizetype>(session::kEveningLengthKey.size()));

// A value QSettings read as one plain text (not a list or a group).
std::optional<QString> PlainText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

}  // namespace

std::int64_t LoadEveningLength(QSettings& store, std::int64_t fallback, std::int64_t longest) {
    const std::optional<QString> text = PlainText(store.value(kEveningLengthKey));
    if (!text) return fallback;
    // Read as the command-line programs read it from the same file.
    const std::optional<std::int64_t> value = session::ParseEveningLength(text->toStdString());
    return value && *value <= longest ? *value : fallback;
}

bool SaveEveningLength(QSettings& store, std::int64_t length, std::int64_t fallback) {
    if (length == fallback) {
        store.remove(kEveningLengthKey);
    } else {
        store.setValue(kEveningLengthKey, QString::number(length));
    }
    store.sync();
    return store.status() == QSettings::NoError;
}

namespace {

const QString kBacktestFilesKey = QStringLiteral("backtest/files");

}  // namespace

QStringList LoadBacktestFiles(QSettings& store) {
    const QVariant value = store.value(kBacktestFilesKey);
    if (value.typeId() == QMetaType::QString) return {value.toString()};  // a list of one reads as one text
    if (value.typeId() != QMetaType::QStringList) return {};
    return value.toStringList();
}

bool SaveBacktestFiles(QSettings& store, const QStringList& files) {
    if (files.isEmpty()) {
        store.remove(kBacktestFilesKey);
    } else {
        store.setValue(kBacktestFilesKey, files);
    }
    store.sync();
    return store.status() == QSettings::NoError;
}

}  // namespace tovelmark::desktop
