// The reaction to real-time messages and the rule of when the occurrence siren sounds.
#include "app_state/app_services.h"
#include "models/evento_critico.h"

#include "config/settings_store.h"
#include "models/payload_values.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/websocket_service.h"

namespace korva {

namespace {} // namespace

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

void AppServices::startOcorrenciaReloads() {
    detach(withoutResult(fetchOcorrencias(QStringLiteral("aberta"))), "reload of open occurrences");
    detach(withoutResult(fetchOcorrenciasEspera()), "reload of occurrences on hold");
    detach(withoutResult(fetchDashboard()), "reload of the dashboard");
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
        m_alarmeAtendido = false;
        if (id) {
            // Provisional until the open list is reloaded; keeps the alarm going meanwhile.
            OcorrenciaModel alerta;
            alerta.id = *id;
            alerta.cliente_nome = payload::optionalText(data, "cliente_nome");
            alerta.tipo = payload::optionalText(data, "tipo").value_or(QStringLiteral("disparo"));
            alerta.status = QStringLiteral("aberta");
            alerta.nivel = payload::optionalText(data, "nivel").value_or(QStringLiteral("atencao"));
            m_alertaAtual = alerta;
            ++m_alertaGeracao;
            m_alertaAtivo = true;
            // Announced again (back from a hold): the operator has not seen it since.
            m_atendidas.remove(*id);
        }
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
        detach(withoutResult(fetchEventos(kEventosRecentes)), "reload of events");
    } else if (kind == QLatin1String("ativacao")) {
        detach(m_alerts->alertaCritico(haptic, notif, sound), "activation alert");
    } else if (kind == QLatin1String("ocorrencia_trava")) {
        // The new holder at once, so that no prompt offers a colleague's occurrence meanwhile; the
        // reload still brings the whole list.
        aplicarTrava(data);
        detach(withoutResult(fetchOcorrencias(QStringLiteral("aberta"))), "reload of open occurrences");
    } else if (kind == QLatin1String("ocorrencia_status")) {
        detach(handleOcorrenciaStatus(data), "occurrence status");
    } else if (kind == QLatin1String("connection") || kind == QLatin1String("keepalive")) {
        detach(withoutResult(fetchConexoes()), "reload of connections");
        detach(withoutResult(fetchDashboard()), "reload of the dashboard");
    }
    Q_EMIT changed();
    Q_EMIT notificationReceived(notification);
}

void AppServices::aplicarTrava(const nlohmann::json& data) {
    const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));
    const nlohmann::json& holder = payload::member(data, "operador_travado_id");
    if (!id || !(holder.is_null() || holder.is_number_integer()))
        return;
    for (OcorrenciaModel& ocorrencia : m_ocorrencias) {
        if (ocorrencia.id != *id)
            continue;
        ocorrencia.operador_travado_id =
            holder.is_null() ? std::nullopt : std::optional<qint64>(holder.get<qint64>());
        ocorrencia.operador_travado_nome =
            holder.is_null() ? std::nullopt : payload::optionalText(data, "operador_travado_nome");
    }
}

QCoro::Task<> AppServices::handleOcorrenciaStatus(nlohmann::json data) {
    if (payload::textForm(payload::member(data, "status")) != QLatin1String("resolvida"))
        co_return;
    const std::optional<qint64> id = payload::idFrom(payload::member(data, "ocorrencia_id"));
    if (!id)
        co_return;
    const auto hasId = [&](const OcorrenciaModel& ocorrencia) { return ocorrencia.id == *id; };
    m_concluidas.insert(*id, m_abertasPedidas);
    m_atendidas.remove(*id);
    m_ocorrencias.removeIf(hasId);
    m_ocorrenciasEspera.removeIf(hasId);
    _persistActiveOccurrenceIds();
    if (m_alertaAtual && m_alertaAtual->id == *id) {
        m_alertaAtual.reset();
        m_alertaAtivo = false;
    }
    forgetOfferedWhenGone();
    const quint64 session = m_sessionGeneration;
    co_await m_alerts->cancelOcorrenciaNotification(*id);
    if (session != m_sessionGeneration)
        co_return;
    if (!m_ocorrencias.isEmpty() || m_alertaAtual) {
        co_await syncOcorrenciaAlarm();
    } else {
        m_alarmeAtendido = false;
        co_await m_alerts->stopOcorrenciaLoop();
    }
    Q_EMIT changed();
    startOcorrenciaReloads();
}

QCoro::Task<> AppServices::syncOcorrenciaAlarm() {
    try {
        if (!alertSoundEnabled()) {
            co_await m_alerts->stopOcorrenciaLoop();
            co_return;
        }
        if (m_ocorrencias.isEmpty()) {
            if (m_alertaAtual || m_alertaAtivo)
                co_return;
            m_alarmeAtendido = false;
            co_await m_alerts->stopOcorrenciaLoop();
            co_return;
        }
        // What broke the acknowledgement is gone (concluded or held elsewhere) and everything left
        // was acknowledged: silent again.
        if (!m_alarmeAtendido && atendimentoCobreTudo()) {
            m_alarmeAtendido = true;
            co_await m_alerts->stopOcorrenciaLoop();
            co_return;
        }
        if (m_alarmeAtendido)
            co_return;
        if (!m_alerts->loopActive())
            co_await _startOcorrenciaSirene();
    } catch (const std::exception&) {
        // A failing audio device leaves the console silent; the alert service beeps where it can.
    }
}

QCoro::Task<> AppServices::_startOcorrenciaSirene() {
    if (!alertSoundEnabled() || m_alarmeAtendido)
        co_return;
    // AlertService plays the built-in siren for a blank or missing file.
    const std::optional<QString> file = alertSoundFilePath();
    co_await m_alerts->startOcorrenciaLoop(file);
}

bool AppServices::atendimentoCobreTudo() const {
    if (m_alertaAtual && !m_atendidas.contains(m_alertaAtual->id))
        return false;
    return std::all_of(m_ocorrencias.cbegin(), m_ocorrencias.cend(),
                       [this](const OcorrenciaModel& o) { return m_atendidas.contains(o.id); });
}

int AppServices::ocorrenciasAguardandoAtendimento() const {
    const auto aguarda = [this](const OcorrenciaModel& o) { return !m_atendidas.contains(o.id); };
    int count = int(std::count_if(m_ocorrencias.cbegin(), m_ocorrencias.cend(), aguarda));
    // The alert before the list that will hold it has come in.
    if (m_alertaAtual && aguarda(*m_alertaAtual) &&
        std::none_of(m_ocorrencias.cbegin(), m_ocorrencias.cend(),
                     [this](const OcorrenciaModel& o) { return o.id == m_alertaAtual->id; }))
        ++count;
    return count;
}

void AppServices::forgetOfferedWhenGone() {
    if (!m_ocorrenciaOferecida)
        return;
    const qint64 id = *m_ocorrenciaOferecida;
    const bool pending = (m_alertaAtual && m_alertaAtual->id == id) ||
                         std::any_of(m_ocorrencias.cbegin(), m_ocorrencias.cend(),
                                     [id](const OcorrenciaModel& o) { return o.id == id; });
    if (!pending)
        m_ocorrenciaOferecida.reset();
}

QString AppServices::soundProblem() const {
    return m_alerts->soundProblem();
}

void AppServices::setOcorrenciaOferecida(qint64 id) {
    m_ocorrenciaOferecida = id;
    m_alerts->journal().promptShown(id);
}

void AppServices::atenderOcorrenciaAlarm(std::optional<qint64> id, QString how) {
    const QString operador = m_me ? (m_me->nome.isEmpty() ? m_me->login : m_me->nome) : QString();
    m_alerts->journal().acknowledged(id, operador, how.isEmpty() ? QStringLiteral("console") : how);
    m_atendidasPedido = m_abertasPedidas;
    // What the operator has seen: the listed occurrences and the one opened or prompted. An alert
    // that arrived after the list and is not that one was never shown: it keeps sounding, and an
    // occurrence outside this set sounds again when a reload finds it.
    m_atendidas.clear();
    for (const OcorrenciaModel& ocorrencia : std::as_const(m_ocorrencias))
        m_atendidas.insert(ocorrencia.id);
    if (id)
        m_atendidas.insert(*id);
    m_alarmeAtendido = atendimentoCobreTudo();
    if (m_alarmeAtendido) {
        detach(m_alerts->stopOcorrenciaLoop(), "stopping the siren");
        m_alertaAtivo = false;
    }
    Q_EMIT changed();
}

void AppServices::clearAlerta() {
    m_alertaAtual.reset();
    m_alertaAtivo = false;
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
