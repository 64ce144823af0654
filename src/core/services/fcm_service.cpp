/*
 * Maps a push message onto the alert service. showMessage first keeps the stored set of open
 * occurrences current: a resolved status removes its id, cancels its notification and stops the
 * siren after the last one, and an "ocorrencia" adds its id. Then, unless notifications are off
 * and the message is not forced, it shows one notification titled and worded by titleFor and
 * bodyFor. The forced path, taken by showBackgroundMessage, ignores the preferences and the chosen
 * sound file.
 */
#include "services/fcm_service.h"

#include "config/settings_store.h"
#include "models/payload_values.h"
#include "services/alert_service.h"
#include "services/occurrence_ids.h"

namespace korva {

namespace {
QString dataText(const PushMessage& message, const char* key) {
    return payload::textForm(payload::member(message.data, key));
}
} // namespace

FcmService::FcmService(SettingsStore& settings, AlertService& alerts)
    : m_settings(settings)
    , m_alerts(alerts) {}

// A title sent with the message wins; otherwise the data's kind decides, and for "ocorrencia" also
// its "tipo".
QString FcmService::titleFor(const PushMessage& message) {
    if (!message.title.isEmpty())
        return message.title;
    const QString kind = dataText(message, "kind");
    if (kind == QLatin1String("ocorrencia")) {
        return dataText(message, "tipo") == QLatin1String("disparo") ? QStringLiteral("Disparo de alarme")
                                                                     : QStringLiteral("Ocorrência pendente");
    }
    if (kind == QLatin1String("ativacao"))
        return QStringLiteral("Ativação");
    if (kind == QLatin1String("event"))
        return QStringLiteral("Evento crítico");
    return QStringLiteral("KORVA");
}

// With no body sent, cliente_nome "Loja Centro" and descricao "Porta aberta" give "Loja Centro —
// Porta aberta"; a single present field stands alone, and with neither the body is empty.
QString FcmService::bodyFor(const PushMessage& message) {
    if (!message.body.isEmpty())
        return message.body;
    const QString cliente = dataText(message, "cliente_nome");
    const QString descricao = dataText(message, "descricao");
    if (!cliente.isEmpty() && !descricao.isEmpty())
        return cliente + QStringLiteral(" — ") + descricao;
    return !descricao.isEmpty() ? descricao : cliente;
}

QCoro::Task<> FcmService::showBackgroundMessage(PushMessage message) {
    co_await showMessage(std::move(message), true);
}

QCoro::Task<> FcmService::showMessage(PushMessage message, bool force) {
    const QString kind = dataText(message, "kind");
    const std::optional<qint64> id = payload::idFrom(payload::member(message.data, "ocorrencia_id"));
    OccurrenceIds active(m_settings);

    // A status message never shows a notification, whatever its status.
    if (kind == QLatin1String("ocorrencia_status")) {
        if (dataText(message, "status") == QLatin1String("resolvida") && id) {
            active.remove(*id);
            co_await m_alerts.cancelOcorrenciaNotification(*id);
            if (active.isEmpty())
                co_await m_alerts.stopOcorrenciaLoop();
        }
        co_return;
    }
    // The id is recorded before the preference check, so an occurrence is tracked even when
    // notifications are off.
    if (kind == QLatin1String("ocorrencia") && id)
        active.add(*id);

    if (!force && !m_settings.flag(SettingsKeys::alertNotif))
        co_return;

    const bool sound = force || m_settings.flag(SettingsKeys::alertSound);
    const bool haptic = force || m_settings.flag(SettingsKeys::alertHaptic);
    // Forced messages pass no sound file, so the operator's chosen file is not used.
    const std::optional<QString> file = force ? std::nullopt : m_settings.text(SettingsKeys::alertSoundFile);
    const bool ocorrencia = kind == QLatin1String("ocorrencia");
    // Only an "ocorrencia" plays sound and ties the notification to its id; other kinds get a
    // silent notification with haptic as decided above.
    co_await m_alerts.showAlarmNotification(
        file, ocorrencia && sound, haptic, ocorrencia ? id : std::nullopt,
        AlertService::NotificationText{titleFor(message), bodyFor(message)});
}

} // namespace korva
