#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korva {

// Every persisted key of the console (the credential-store keys live in CredentialStore).
namespace SettingsKeys {
inline constexpr char baseUrl[] = "lumetra_base_url";
inline constexpr char empresaSlug[] = "lumetra_empresa_slug";
inline constexpr char login[] = "lumetra_login";
inline constexpr char alertSound[] = "lumetra_alert_sound";
inline constexpr char alertNotif[] = "lumetra_alert_notif";
inline constexpr char alertHaptic[] = "lumetra_alert_haptic";
inline constexpr char alertSoundFile[] = "lumetra_alert_sound_file";
inline constexpr char activeOccurrenceIds[] = "lumetra_active_occurrence_ids";
inline constexpr char themeMode[] = "__theme_mode__";
} // namespace SettingsKeys

// The per-user key-value settings. Reads come from QSettings' in-memory copy; writes are visible at
// once and reach the file in the background (QSettings syncs from the event loop and on destruction).
class SettingsStore {
public:
    // The per-user INI file of the console.
    SettingsStore();
    // An explicit INI file (tests, portable installs).
    explicit SettingsStore(const QString& iniFilePath);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<QString> text(const char* key) const;
    void setText(const char* key, const QString& value);

    // Boolean preferences are on until the operator turns them off.
    bool flag(const char* key) const;
    void setFlag(const char* key, bool value);

    QStringList textList(const char* key) const;
    void setTextList(const char* key, const QStringList& value);

    bool contains(const char* key) const;
    void remove(const char* key);

    // The theme mode is only read: true dark, false light, none follows the system.
    std::optional<bool> themeMode() const;

    // Writes pending changes to disk now.
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace korva
