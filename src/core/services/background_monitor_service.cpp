/*
 * Routes one decoded real-time message by its kind to the alert service and keeps the stored set
 * of open occurrence ids in step. Preferences are read from settings on every message, so a change
 * applies to the next one.
 */
#include "services/background_monitor_service.h"
#include "models/evento_critico.h"

#include "config/settings_store.h"
#include "models/payload_values.h"
#include "services/alert_service.h"
#include "services/occurrence_ids.h"

namespace korva {

QCoro::Task<> BackgroundMonitorService::init() {
    co_return;
}

BackgroundMonitorService::BackgroundMonitorService(SettingsStore& settings, AlertService& alerts)
    : m_settings(settings)
    , m_alerts(alerts) {}

QCoro::Task<> BackgroundMonitorService::handleMessage(nlohmann::json message) {
    const QString kind = payload::textForm(payload::member(message, "kind"));
    const nlohmann::json& data = payload::member(message, "payload");
    const bool sound = m_settings.flag(SettingsKeys::alertSound);
    const bool notifications = m_settings.flag(SettingsKeys::alertNotif);
    const std::optional<QString> file = m_settings.text(SettingsKeys::alertSoundFile);
    const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));

    if (kind == QLatin1String("ocorrencia")) {
        if (id)
            OccurrenceIds(m_settings).add(*id);
        // With notifications on, the notification carries the sound flag itself; the siren loop
        // alone plays only when notifications are off and sound is on.
        if (notifications)
            co_await m_alerts.showAlarmNotification(file, sound, true, id);
        else if (sound)
            co_await m_alerts.startOcorrenciaLoop(file);
    } else if (kind == QLatin1String("ocorrencia_status")) {
        // Any other status, or no id, leaves the active set and the siren untouched.
        if (payload::textForm(payload::member(data, "status")) != QLatin1String("resolvida") || !id)
            co_return;
        OccurrenceIds active(m_settings);
        active.remove(*id);
        co_await m_alerts.cancelOcorrenciaNotification(*id);
        // The siren stops only after the last open occurrence is resolved: with ids 5 and 7
        // active, resolving 5 leaves 7 and the loop keeps sounding.
        if (active.isEmpty())
            co_await m_alerts.stopOcorrenciaLoop();
    } else if (kind == QLatin1String("event")) {
        // Critical events notify without sound; others raise nothing.
        if (notifications && isEventoCritico(data))
            co_await m_alerts.showAlarmNotification(file, false);
    } else if (kind == QLatin1String("ativacao")) {
        if (notifications)
            co_await m_alerts.showAlarmNotification(file, sound);
    }
}

} // namespace korva
