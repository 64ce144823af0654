// The reaction to real-time messages and the rule of when the occurrence siren sounds.
#include "app_state/app_services.h"
#include "models/evento_critico.h"

#include "config/settings_store.h"
#include "models/payload_values.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/coalesced_reload.h"
#include "services/websocket_service.h"

namespace korva {

bool AppServices::alertSoundEnabled() const {
    return m_prefs->flag(SettingsKeys::alertSound);
}
bool AppServices::alertNotifEnabled() const {
    return m_prefs->flag(SettingsKeys::alertNotif);
}
bool AppServices::alertHapticEnabled() const {
    return m_prefs->flag(SettingsKeys::alertHaptic);
}

bool AppServices::hapticsAvailable() const {
    return m_alerts->hapticsAvailable();
}

void AppServices::reloadForMessage(CoalescedReload& reload, const char* what) {
    detach(reload.request(CoalescedReload::Origin::Message), what);
}

void AppServices::startOcorrenciaReloads() {
    reloadForMessage(*m_abertasReload, "reload of open occurrences");
    reloadForMessage(*m_esperaReload, "reload of occurrences on hold");
    reloadForMessage(*m_dashboardReload, "reload of the dashboard");
}

void AppServices::onWsNotification(const WsNotification& notification) {
    const QString& kind = notification.kind;
    const nlohmann::json& data = notification.payload;
    const bool sound = alertSoundEnabled();
    const bool notif = alertNotifEnabled();
    const bool haptic = alertHapticEnabled();

    markUpdated();
    if (kind == QLatin1String("ocorrencia")) {
        // A new occurrence always alarms and reloads; only the provisional record needs a readable
        // id (an integer or a decimal text, as in status and push messages).
        const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));
        m_alerts->journal().occurrenceReceived(
            id.value_or(0), payload::optionalText(data, "tipo").value_or(QStringLiteral("disparo")));
        std::optional<OcorrenciaModel> alerta;
        if (id) {
            // Provisional until the open list is reloaded; keeps the alarm going meanwhile.
            alerta.emplace();
            alerta->id = *id;
            alerta->cliente_nome = payload::optionalText(data, "cliente_nome");
            alerta->tipo = payload::optionalText(data, "tipo").value_or(QStringLiteral("disparo"));
            alerta->status = QStringLiteral("aberta");
            alerta->nivel = payload::optionalText(data, "nivel").value_or(QStringLiteral("atencao"));
        }
        m_fila.announced(std::move(alerta));
        // Marks the loop active before its first wait, so nothing below starts a second one.
        if (sound)
            detach(_startOcorrenciaSirene(), "occurrence siren");
        if (notif)
            detach(m_alerts->alertaCritico(haptic, true, false, id), "occurrence notification");
        else if (haptic)
            detach(m_alerts->alertaCritico(true, false, false), "occurrence haptic");
        startOcorrenciaReloads();
    } else if (kind == QLatin1String("event")) {
        bool critico = false;
        try {
            critico = isEventoCritico(data);
        } catch (const std::exception&) {
            // A malformed description is not a critical event; the list is still reloaded.
        }
        if (critico)
            detach(m_alerts->alertaCritico(haptic, notif, sound), "critical event alert");
        reloadForMessage(*m_eventosReload, "reload of events");
    } else if (kind == QLatin1String("ativacao")) {
        detach(m_alerts->alertaCritico(haptic, notif, sound), "activation alert");
    } else if (kind == QLatin1String("ocorrencia_trava")) {
        // The new holder at once: a colleague's lock quiets this console and no prompt offers it
        // meanwhile; the reload still brings the whole list.
        aplicarTrava(data);
        detach(syncOcorrenciaAlarm(), "siren after a lock change");
        reloadForMessage(*m_abertasReload, "reload of open occurrences");
    } else if (kind == QLatin1String("ocorrencia_status")) {
        detach(handleOcorrenciaStatus(data), "occurrence status");
    } else if (kind == QLatin1String("connection") || kind == QLatin1String("keepalive")) {
        reloadForMessage(*m_conexoesReload, "reload of connections");
        reloadForMessage(*m_dashboardReload, "reload of the dashboard");
    }
    Q_EMIT changed();
    Q_EMIT notificationReceived(notification);
}

void AppServices::aplicarTrava(const nlohmann::json& data) {
    const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));
    if (!id || !data.is_object())
        return;
    CentralQueue::Lock lock;
    const auto holder = data.find("operador_travado_id");
    if (holder == data.end()) {
        // No holder key: unknown, not free.
    } else if (holder->is_null()) {
        lock.state = CentralQueue::Lock::State::Free;
    } else if (holder->is_number_integer()) {
        lock.state = CentralQueue::Lock::State::Held;
        lock.holderId = holder->get<qint64>();
        lock.holderName = payload::optionalText(data, "operador_travado_nome");
    }
    m_fila.lockReceived(*id, lock);
}

QCoro::Task<> AppServices::handleOcorrenciaStatus(nlohmann::json data) {
    if (payload::textForm(payload::member(data, "status")) != QLatin1String("resolvida"))
        co_return;
    const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));
    if (!id)
        co_return;
    m_fila.concluded(*id);
    _persistActiveOccurrenceIds();
    const quint64 session = m_sessionGeneration;
    co_await m_alerts->cancelOcorrenciaNotification(*id);
    if (session != m_sessionGeneration)
        co_return;
    co_await syncOcorrenciaAlarm();
    Q_EMIT changed();
    startOcorrenciaReloads();
}

QCoro::Task<> AppServices::syncOcorrenciaAlarm() {
    try {
        // Sounds while an occurrence nobody holds waits unacknowledged (the queue decides).
        if (alertSoundEnabled() && m_fila.sirenWanted()) {
            if (!m_alerts->loopActive())
                co_await _startOcorrenciaSirene();
        } else if (m_alerts->loopActive()) {
            co_await m_alerts->stopOcorrenciaLoop();
        }
    } catch (const std::exception&) {
        // A failing audio device leaves the console silent; the alert service beeps where it can.
    }
}

QCoro::Task<> AppServices::_startOcorrenciaSirene() {
    if (!alertSoundEnabled() || !m_fila.sirenWanted())
        co_return;
    // AlertService plays the built-in siren for a blank or missing file.
    const std::optional<QString> file = alertSoundFilePath();
    co_await m_alerts->startOcorrenciaLoop(file);
}

QString AppServices::soundProblem() const {
    return m_alerts->soundProblem();
}

void AppServices::avisoMostrado(qint64 id) {
    m_fila.promptShown(id);
    m_alerts->journal().promptShown(id);
}

void AppServices::avisoFechado(bool putOff) {
    m_fila.promptClosed(putOff);
}

void AppServices::atenderOcorrenciaAlarm(std::optional<qint64> id, QString how) {
    const QString operador = m_me ? (m_me->nome.isEmpty() ? m_me->login : m_me->nome) : QString();
    m_alerts->journal().acknowledged(id, operador, how.isEmpty() ? QStringLiteral("console") : how);
    // What the operator has seen: every occurrence free now, and the one opened or prompted. One
    // that comes later, or comes back free after a colleague held it, sounds again.
    m_fila.acknowledged(id);
    detach(syncOcorrenciaAlarm(), "siren after the acknowledgement");
    Q_EMIT changed();
}

void AppServices::clearAlerta() {
    m_fila.forgetAlert();
    Q_EMIT changed();
}

QCoro::Task<> AppServices::_refreshAfterWsReconnect() {
    if (!isLoggedIn())
        co_return;
    co_await reloadCompanyState();
}

QCoro::Task<> AppServices::reloadCompanyState() {
    // Started together, waited for together; each refresher notifies by itself.
    auto dashboard = ignoringErrors(fetchDashboard());
    auto abertas = ignoringErrors(fetchOcorrencias(QStringLiteral("aberta")));
    auto espera = ignoringErrors(fetchOcorrenciasEspera());
    auto eventos = ignoringErrors(fetchEventos(kEventosRecentes));
    co_await dashboard;
    co_await abertas;
    co_await espera;
    co_await eventos;
}

QCoro::Task<> AppServices::setAlertSoundEnabled(bool on) {
    m_prefs->setFlag(SettingsKeys::alertSound, on);
    if (on) {
        detach(syncOcorrenciaAlarm(), "siren after sound turned on");
    } else {
        try {
            co_await m_alerts->stopOcorrenciaLoop();
        } catch (const std::exception&) {
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> AppServices::setAlertNotifEnabled(bool on) {
    m_prefs->setFlag(SettingsKeys::alertNotif, on);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> AppServices::setAlertHapticEnabled(bool on) {
    m_prefs->setFlag(SettingsKeys::alertHaptic, on);
    Q_EMIT changed();
    co_return;
}

} // namespace korva
