#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korva {

// A persisted setting: its key in the INI file. The derived kinds carry what a read gives when the
// key is absent, so each default is written once, here.
struct SettingKey {
    const char* key;
};
// Absent: `fallback`.
struct FlagSetting : SettingKey {
    bool fallback;
};
// Absent: `fallback()` when there is one, otherwise no value.
struct TextSetting : SettingKey {
    QString (*fallback)() = nullptr;
};
// Absent: an empty list.
struct ListSetting : SettingKey {};

// Every persisted setting of the console (the credential-store keys live in CredentialStore).
// Each one has one writer: the class named beside it.
namespace SettingsKeys {
QString defaultBaseUrl();
inline constexpr TextSetting baseUrl{{"lumetra_base_url"}, &defaultBaseUrl}; // ApiClient
inline constexpr TextSetting empresaSlug{{"lumetra_empresa_slug"}};          // AppServices
inline constexpr TextSetting login{{"lumetra_login"}};                       // AppServices
// Alert preferences are on until the operator turns them off (AppServices).
// Set at logout before the stored tokens are deleted, cleared when a new session is stored: a
// delete that failed never brings the ended session back at the next start (ApiClient).
inline constexpr FlagSetting storedSessionEnded{{"korva_sessao_encerrada"}, false};
// The server ("https://host") the stored session belongs to (ApiClient).
inline constexpr TextSetting sessionOrigin{{"korva_sessao_origem"}};
inline constexpr FlagSetting alertSound{{"lumetra_alert_sound"}, true};
inline constexpr FlagSetting alertNotif{{"lumetra_alert_notif"}, true};
inline constexpr FlagSetting alertHaptic{{"lumetra_alert_haptic"}, true};
inline constexpr TextSetting alertSoundFile{{"lumetra_alert_sound_file"}};           // AppServices
inline constexpr ListSetting activeOccurrenceIds{{"lumetra_active_occurrence_ids"}}; // OccurrenceIds
// Read only (set in the INI for another provider): the map tile address, {z}/{x}/{y} filled in.
QString defaultMapTileUrl();
inline constexpr TextSetting mapTileUrl{{"korva_map_tile_url"}, &defaultMapTileUrl};
// Read only: how the tile server can reach whoever runs this console (an e-mail or a web address),
// sent in the tiles' User-Agent as public tile servers require.
inline constexpr TextSetting mapTileContact{{"korva_map_tile_contact"}};
// Read only: true dark, false light, absent follows the system.
inline constexpr SettingKey themeMode{"__theme_mode__"};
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

    std::optional<QString> text(const TextSetting& setting) const;
    void setText(const TextSetting& setting, const QString& value);

    bool flag(const FlagSetting& setting) const;
    void setFlag(const FlagSetting& setting, bool value);

    QStringList textList(const ListSetting& setting) const;
    void setTextList(const ListSetting& setting, const QStringList& value);

    bool contains(const SettingKey& setting) const;
    void remove(const SettingKey& setting);

    // True dark, false light, none follows the system.
    std::optional<bool> themeMode() const;

    // Writes pending changes to disk now.
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace korva
