#include "config/settings_store.h"

namespace korva {

namespace {
QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}
} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("KORVA"), QStringLiteral("korva"))) {}

SettingsStore::SettingsStore(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::text(const char* key) const {
    const QVariant value = m_settings->value(keyOf(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsStore::setText(const char* key, const QString& value) {
    m_settings->setValue(keyOf(key), value);
}

bool SettingsStore::flag(const char* key) const {
    const QVariant value = m_settings->value(keyOf(key));
    return value.isValid() ? value.toBool() : true;
}

void SettingsStore::setFlag(const char* key, bool value) {
    m_settings->setValue(keyOf(key), value);
}

QStringList SettingsStore::textList(const char* key) const {
    return m_settings->value(keyOf(key)).toStringList();
}

void SettingsStore::setTextList(const char* key, const QStringList& value) {
    m_settings->setValue(keyOf(key), value);
}

bool SettingsStore::contains(const char* key) const {
    return m_settings->contains(keyOf(key));
}

void SettingsStore::remove(const char* key) {
    m_settings->remove(keyOf(key));
}

std::optional<bool> SettingsStore::themeMode() const {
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
