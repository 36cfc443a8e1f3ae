#include "desktop/settings_store.h"

#include <QFile>

#include <algorithm>
#include <array>

#include "platform/conversion.h"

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
               "Die gespeicherten Einstellungen in '%1' sind nicht lesbar (%2). Es gelten die "
               "Standardwerte.")
        .arg(store.fileName(), detail);
}

// The stored value as text, or nullopt for a value QSettings did not read as one plain string
// (a list such as "1, 2" in the file, or a serialised variant of another type).
std::optional<QString> PlainText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// Why the file behind `store` is no settings file though QSettings read it without a complaint
// (it reads almost any bytes as an INI file and finds none of its keys): nullopt for text.
std::optional<QString> NotText(const QSettings& store) {
    QFile file(store.fileName());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;  // QSettings judged that
    constexpr qint64 kMaxBytes = 1 << 20;
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) return QStringLiteral("fehlerhaftes Format: größer als 1 MB");
    const bool control = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7f;
    });
    if (control) return QStringLiteral("fehlerhaftes Format: keine Textdatei");
    return std::nullopt;
}

}  // namespace

std::unique_ptr<QSettings> OpenSettingsStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tovelmark"),
                                       QStringLiteral("tovelmark"));
}

LoadedSettings LoadSettings(QSettings& store) {
    const session::Settings defaults = session::DefaultSettings();
    const auto fallback = [&](const QString& detail) {
        return LoadedSettings{defaults, session::LossLimitSetting{}, Damaged(store, detail)};
    };
    store.sync();
    switch (store.status()) {
        case QSettings::NoError: break;
        case QSettings::AccessError: return fallback(QStringLiteral("kein Zugriff"));
        case QSettings::FormatError: return fallback(QStringLiteral("fehlerhaftes Format"));
    }

    session::Settings s = defaults;
    for (std::size_t i = 0; i < session::TextSettings().size(); ++i) {
        const QString key = TextKey(i);
        if (!store.contains(key)) continue;
        const std::optional<QString> text = PlainText(store.value(key));
        if (!text) return fallback(QStringLiteral("%1: kein einzelner Wert").arg(key));
        const std::string value = text->toStdString();
        if (const auto problem = session::IntegerProblem(value)) {
            return fallback(key + QStringLiteral(": ") + QString::fromStdString(*problem).chopped(1));
        }
        session::TextOf(s, i) = value;
    }
    for (std::size_t k = 0; k < kSwitchKeys.size(); ++k) {
        const QString key = QString::fromLatin1(kSwitchKeys[k]);
        if (!store.contains(key)) continue;
        const std::optional<QString> text = PlainText(store.value(key));
        if (!text || (*text != QLatin1String("true") && *text != QLatin1String("false"))) {
            return fallback(QStringLiteral("%1: weder 'true' noch 'false'").arg(key));
        }
        s.*session::SwitchSettings()[k].checked = *text == QLatin1String("true");
    }
    session::LossLimitSetting limit;
    if (store.contains(kLossLimitOnKey)) {
        const std::optional<QString> text = PlainText(store.value(kLossLimitOnKey));
        if (!text || (*text != QLatin1String("true") && *text != QLatin1String("false"))) {
            return fallback(QStringLiteral("%1: weder 'true' noch 'false'").arg(kLossLimitOnKey));
        }
        limit.on = *text == QLatin1String("true");
    }
    if (store.contains(kLossLimitValueKey)) {
        const std::optional<QString> text = PlainText(store.value(kLossLimitValueKey));
        if (!text) return fallback(QStringLiteral("%1: kein einzelner Wert").arg(kLossLimitValueKey));
        const std::string value = text->toStdString();
        if (const auto problem = session::IntegerProblem(value)) {
            return fallback(kLossLimitValueKey + QStringLiteral(": ") + QString::fromStdString(*problem).chopped(1));
        }
        limit.value = StrToInt(value);
    }
    if (const std::optional<QString> problem = NotText(store)) return fallback(*problem);
    return {s, limit, std::nullopt};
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

const QString kEveningLengthKey = QStringLiteral("risk/eveningLength");

}  // namespace

std::int64_t LoadEveningLength(QSettings& store, std::int64_t fallback, std::int64_t longest) {
    const std::optional<QString> text = PlainText(store.value(kEveningLengthKey));
    if (!text) return fallback;
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    return ok && value >= 1 && value <= longest ? value : fallback;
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

}  // namespace tovelmark::desktop
