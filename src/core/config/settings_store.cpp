/*
 * Wraps one QSettings INI store behind typed setting descriptors, so each read applies the default
 * the descriptor carries when its key is absent. The default constructor picks the per-user INI
 * location for organization "KORVA" and application "korva"; the other constructor opens the given
 * file. Every accessor turns the descriptor's C-string key into a QString before touching
 * QSettings.
 */
#include "config/settings_store.h"

#include "config/app_config.h"

namespace korva {

namespace {
// Decoded as Latin-1, so keys are expected in that range.
QString keyOf(const SettingKey& setting) {
    return QString::fromLatin1(setting.key);
}
} // namespace

QString SettingsKeys::defaultBaseUrl() {
    return AppConfig::defaultBaseUrl();
}

QString SettingsKeys::defaultMapTileUrl() {
    return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("KORVA"), QStringLiteral("korva"))) {}

SettingsStore::SettingsStore(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::text(const TextSetting& setting) const {
    // isValid tells an absent key from a stored empty value: a stored "" returns "" rather than
    // the fallback.
    const QVariant value = m_settings->value(keyOf(setting));
    if (value.isValid())
        return value.toString();
    // A null fallback pointer means the setting has no default.
    if (setting.fallback)
        return setting.fallback();
    return std::nullopt;
}

void SettingsStore::setText(const TextSetting& key, const QString& value) {
    m_settings->setValue(keyOf(key), value);
}

bool SettingsStore::flag(const FlagSetting& setting) const {
    const QVariant value = m_settings->value(keyOf(setting));
    // In an INI file the value comes back as text, and QVariant converts "true" or "false" to the
    // bool.
    return value.isValid() ? value.toBool() : setting.fallback;
}

void SettingsStore::setFlag(const FlagSetting& key, bool value) {
    m_settings->setValue(keyOf(key), value);
}

QStringList SettingsStore::textList(const ListSetting& key) const {
    // An absent key gives an invalid QVariant, which converts to an empty list.
    return m_settings->value(keyOf(key)).toStringList();
}

void SettingsStore::setTextList(const ListSetting& key, const QStringList& value) {
    m_settings->setValue(keyOf(key), value);
}

bool SettingsStore::contains(const SettingKey& key) const {
    // Reports only what is stored; a descriptor's fallback does not count as present.
    return m_settings->contains(keyOf(key));
}

void SettingsStore::remove(const SettingKey& key) {
    m_settings->remove(keyOf(key));
}

std::optional<bool> SettingsStore::themeMode() const {
    // No fallback: absence itself carries the meaning "follow the system".
    const QVariant value = m_settings->value(keyOf(SettingsKeys::themeMode));
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

void SettingsStore::sync() {
    m_settings->sync();
}

QString SettingsStore::fileName() const {
    return m_settings->fileName();
}

} // namespace korva
