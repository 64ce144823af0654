// Dashboard, occurrences, events, connections, map, armed panels, audit, reports and configuration.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "app_state/request_body.h"
#include "config/settings_store.h"
#include "models/payload_values.h"
#include "models/query_string.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/coalesced_reload.h"

#include <cmath>

namespace korva {

using namespace catalogue;

namespace {
// The deadline that fetchServerConfig passes to withTimeout, measured on m_clock.
constexpr std::chrono::seconds kServerConfigTimeout(8);
// The hold length that fetchEsperaMinutosPadrao returns when the configuration gives no usable
// value.
constexpr int kEsperaMinutosPadrao = 5;
} // namespace

// The shared lists load through their coalesced reloads: a caller waits for a load that started
// after it asked, and a storm of requests costs at most two loads.
QCoro::Task<DashboardModel> AppServices::fetchDashboard() {
    // Waits for a dashboard load run by the coalesced reload, which stores its result in
    // m_dashboard.
    co_await m_dashboardReload->request();
    // An empty m_dashboard after the wait is reported as SessionChangedError instead of returning
    // a default model.
    if (!m_dashboard)
        throw SessionChangedError();
    // Copied into a local before co_return so the cached model is not moved from, as noted in
    // fetchEventos.
    DashboardModel dashboard = *m_dashboard;
    co_return dashboard;
}

QCoro::Task<> AppServices::loadDashboard() {
    const quint64 session = m_sessionGeneration;
    // The session is checked before decoding, so an answer that arrives for an earlier session is
    // never decoded or stored.
    const ApiResponse response = co_await m_api->get(QStringLiteral("/dashboard"));
    ensureSession(session);
    DashboardModel dashboard = recordOf<DashboardModel>(response);
    markUpdated();
    replaceAndNotify(m_dashboard, std::optional<DashboardModel>(dashboard));
}

QCoro::Task<EstatisticasModel> AppServices::fetchEstatisticas() {
    const ApiResponse response = co_await m_api->get(QStringLiteral("/dashboard/estatisticas"));
    co_return recordOf<EstatisticasModel>(response);
}

QCoro::Task<QList<OcorrenciaModel>> AppServices::fetchOcorrencias(QString status) {
    // Open and held occurrences are read from m_fila after their coalesced reload, not from this
    // call's own request.
    if (status == QLatin1String("aberta")) {
        co_await m_abertasReload->request();
        QList<OcorrenciaModel> abertas = m_fila.open();
        co_return abertas;
    }
    if (status == QLatin1String("espera")) {
        co_await m_esperaReload->request();
        QList<OcorrenciaModel> espera = m_fila.onHold();
        co_return espera;
    }
    // Any other status is asked for as it is and kept nowhere.
    const ApiResponse response = co_await m_api->get(QStringLiteral("/ocorrencias?status=") + status);
    co_return co_await decodedRecords<OcorrenciaModel>(response);
}

QCoro::Task<> AppServices::loadOcorrencias(QString status) {
    // Captured before the request, like pedido, so both describe the moment the request was sent.
    const quint64 session = m_sessionGeneration;
    // Numbered when it leaves: the queue weighs the answer against what came in meanwhile.
    const quint64 pedido = m_fila.requestSent();
    const ApiResponse response = co_await m_api->get(QStringLiteral("/ocorrencias?status=") + status);
    QList<OcorrenciaModel> lista = co_await decodedRecords<OcorrenciaModel>(response);
    ensureSession(session);
    markUpdated();
    // Only "espera" feeds the hold list. Every other status, including "aberta", is handed to the
    // queue as the open list.
    if (status == QLatin1String("espera")) {
        m_fila.holdListReceived(pedido, std::move(lista));
    } else {
        m_fila.openListReceived(pedido, std::move(lista));
        // Only an open-list reload persists the active ids and rechecks the siren, because only it
        // can change which occurrences should sound.
        _persistActiveOccurrenceIds();
        detach(syncOcorrenciaAlarm(), "siren after reload");
    }
    Q_EMIT changed();
}

QCoro::Task<QList<OcorrenciaModel>> AppServices::fetchOcorrenciasEspera() {
    co_return co_await fetchOcorrencias(QStringLiteral("espera"));
}

QCoro::Task<OcorrenciaModel> AppServices::fetchOcorrencia(int id) {
    const ApiResponse response = co_await m_api->get(path("/ocorrencias/%1", id));
    co_return recordOf<OcorrenciaModel>(response);
}

QCoro::Task<OcorrenciaModel> AppServices::travarOcorrencia(int id, bool forcar) {
    const nlohmann::json body = {{"forcar", forcar}};
    // The post sits alone in the try, so only its ApiException reaches the 409 handling. The
    // response is decoded after the queue has been updated.
    std::optional<ApiResponse> response;
    try {
        response = co_await m_api->post(path("/ocorrencias/%1/travar", id), body);
    } catch (const ApiException& error) {
        // Held elsewhere while the list said free: the list is stale, and the next free one is to
        // be offered.
        if (error.statusCode() == 409) {
            // The queue is told first, then the siren is rechecked, then listeners are notified,
            // and the reload runs detached so the rethrow below is not delayed.
            m_fila.lockRefused(id);
            detach(syncOcorrenciaAlarm(), "siren after a lock conflict");
            Q_EMIT changed();
            detach(withoutResult(fetchOcorrencias(QStringLiteral("aberta"))), "reload after a lock conflict");
        }
        // Every error is rethrown, a 409 included, so the caller still sees the refusal. Statuses
        // other than 409 leave the queue untouched.
        throw;
    }
    // Held from here on, even when the answer cannot be read: logout and close give it back.
    m_fila.lockedHere(id);
    detach(syncOcorrenciaAlarm(), "siren after a lock");
    co_return recordOf<OcorrenciaModel>(*response);
}

QCoro::Task<> AppServices::liberarOcorrencia(int id) {
    const nlohmann::json body = nlohmann::json::object();
    try {
        // An empty JSON object is posted, since this endpoint takes no fields.
        co_await m_api->post(path("/ocorrencias/%1/liberar", id), body);
    } catch (const ApiException& error) {
        // Not ours any more (an administrator took it over, or it is gone): nothing to give back.
        if (error.statusCode() == 409 || error.statusCode() == 404)
            m_fila.lockLost(id);
        // After a 409 or 404 the queue drops the lock. Any other failure leaves the occurrence
        // marked as held here, and the error still propagates.
        throw;
    }
    // Back in the queue unheld: every console, this one too, sounds and offers it again.
    m_fila.releasedHere(id);
    detach(syncOcorrenciaAlarm(), "siren after a release");
    Q_EMIT changed();
}

QCoro::Task<> AppServices::esperaOcorrencia(int id, int minutos, QString observacao) {
    // For example, an empty observacao goes through textOrNull, and espera_minutos is sent exactly
    // as passed, with no range check here.
    const nlohmann::json body = {{"observacao", body::textOrNull(observacao)}, {"espera_minutos", minutos}};
    co_await m_api->post(path("/ocorrencias/%1/espera", id), body);
    // The queue changes only after the post succeeds, so a refused hold leaves the local state as
    // it was.
    m_fila.heldHere(id);
    _persistActiveOccurrenceIds();
    detach(syncOcorrenciaAlarm(), "siren after a hold");
    Q_EMIT changed();
    // The hold is done; the reloads that follow are best effort.
    co_await ignoringErrors(fetchOcorrencias(QStringLiteral("aberta")));
    co_await ignoringErrors(fetchOcorrenciasEspera());
}

QCoro::Task<> AppServices::resolverOcorrencia(int id, QString descricao, QString motivo) {
    // descricao is always sent. motivo is added only when non-empty.
    nlohmann::json body = {{"descricao", body::trimmed(descricao)}};
    body::putIfNotEmpty(body, "motivo", motivo);
    co_await m_api->post(path("/ocorrencias/%1/resolver", id), body);
    // Concluded: what follows only brings the lists up to date and may fail without undoing that.
    const nlohmann::json resolvida = {{"ocorrencia_id", id}, {"status", "resolvida"}};
    // Conclusion runs through the same handleOcorrenciaStatus path as a pushed status message. The
    // queue marks the occurrence concluded, the ids are persisted, the notification is cancelled
    // and the siren is rechecked.
    co_await ignoringErrors(handleOcorrenciaStatus(resolvida));
    co_await ignoringErrors(fetchOcorrencias(QStringLiteral("aberta")));
    co_await ignoringErrors(fetchOcorrenciasEspera());
    // The dashboard is refreshed last and only here, so the totals reflect the resolution.
    co_await ignoringErrors(fetchDashboard());
}

QCoro::Task<> AppServices::reabrirOcorrencia(int id) {
    // Posted without a body. The queue learns of the reopening before the lists reload.
    co_await m_api->post(path("/ocorrencias/%1/reabrir", id));
    m_fila.reopened(id);
    co_await ignoringErrors(fetchOcorrencias(QStringLiteral("aberta")));
    co_await ignoringErrors(fetchOcorrenciasEspera());
}

QCoro::Task<> AppServices::salvarObservacao(int id, QString texto) {
    const nlohmann::json body = {{"texto", texto.toStdString()}};
    co_await m_api->patch(path("/ocorrencias/%1/observacao", id), body);
}

QCoro::Task<nlohmann::json> AppServices::enviarComunicacaoOcorrencia(int id, QString contatoNome,
                                                                     QString canal) {
    // tipo holds the channel. contato_nome is added only when given.
    nlohmann::json body = {{"tipo", canal.toStdString()}};
    body::putIfNotEmpty(body, "contato_nome", contatoNome);
    const ApiResponse response = co_await m_api->post(path("/ocorrencias/%1/comunicacao", id), body);
    co_return objectOf(response);
}

QCoro::Task<nlohmann::json> AppServices::fetchOcorrenciaEventos(int id) {
    co_return listOf(co_await m_api->get(path("/ocorrencias/%1/eventos", id)));
}

QCoro::Task<nlohmann::json> AppServices::fetchOcorrenciaLogs(int id) {
    co_return listOf(co_await m_api->get(path("/ocorrencias/%1/logs", id)));
}

QCoro::Task<nlohmann::json> AppServices::fetchOcorrenciaComunicacaoLogs(int id) {
    co_return listOf(co_await m_api->get(path("/ocorrencias/%1/comunicacao/logs", id)));
}

QCoro::Task<int> AppServices::fetchEsperaMinutosPadrao() {
    // Starts at the default, which every failure path below leaves in place.
    int result = kEsperaMinutosPadrao;
    try {
        const nlohmann::json config = co_await fetchServerConfig();
        const auto minutes = config.find("ocorrencia_espera_minutes");
        // Only a JSON number counts. A string such as "10" keeps the default.
        if (minutes != config.end() && minutes->is_number()) {
            // Truncation toward zero: 7.9 becomes 7 and 0.5 becomes 0, which the next test
            // rejects.
            const double whole = std::trunc(minutes->get<double>());
            // The value must be at least 1 and fit in int. Both 0 and -3, and 1e12, keep the
            // default of 5.
            if (whole > 0 && whole <= std::numeric_limits<int>::max())
                result = int(whole);
        }
    } catch (const std::exception&) {
        // An unreadable configuration keeps the default.
    }
    co_return result;
}

QCoro::Task<QList<EventoModel>> AppServices::fetchEventos(int limit) {
    try {
        // Only kEventosRecentes goes through the coalesced reload. Any other limit loads directly,
        // and the result still replaces m_eventos.
        if (limit == kEventosRecentes)
            co_await m_eventosReload->request();
        else
            co_await loadEventos(limit);
    } catch (const std::exception&) {
        // The only list that never fails: the current one stays, nobody is notified.
    }
    // A copy: QCoro 0.8 moves from any non-const lvalue given to co_return.
    QList<EventoModel> current = m_eventos;
    co_return current;
}

QCoro::Task<> AppServices::loadEventos(int limit) {
    const quint64 session = m_sessionGeneration;
    const ApiResponse response =
        co_await m_api->get(QStringLiteral("/eventos?limit=") + QString::number(limit));
    // The limit is appended as a plain number, for example "/eventos?limit=50".
    QList<EventoModel> eventos = co_await decodedRecords<EventoModel>(response);
    ensureSession(session);
    markUpdated();
    replaceAndNotify(m_eventos, eventos);
}

QCoro::Task<QList<EventoModel>> AppServices::searchEventos(QString codigoConta, QString fabricante,
                                                           QString texto) {
    QueryString query;
    // The search is capped at 200 results. Only the filters that are filled in are added.
    query.add(QStringLiteral("limit"), 200)
        .addIfNotEmpty(QStringLiteral("texto"), texto)
        .addIfNotEmpty(QStringLiteral("codigo_conta"), codigoConta)
        .addIfNotEmpty(QStringLiteral("fabricante"), fabricante);
    const quint64 session = m_sessionGeneration;
    const ApiResponse response = co_await m_api->get(QStringLiteral("/eventos/search?") + query.toString());
    QList<EventoModel> eventos = co_await decodedRecords<EventoModel>(response);
    ensureSession(session);
    // Search results replace m_eventos, so fetchEventos returns them if the next recent-events
    // load fails.
    replaceAndNotify(m_eventos, eventos);
    co_return eventos;
}

QCoro::Task<QList<ConexaoModel>> AppServices::fetchConexoes() {
    // Connections come from m_conexoes, which is filled by the coalesced reload, copied for the
    // same reason as the other cached lists.
    co_await m_conexoesReload->request();
    QList<ConexaoModel> conexoes = m_conexoes;
    co_return conexoes;
}

QCoro::Task<> AppServices::loadConexoes() {
    const quint64 session = m_sessionGeneration;
    const ApiResponse response = co_await m_api->get(QStringLiteral("/conexoes"));
    QList<ConexaoModel> conexoes = co_await decodedRecords<ConexaoModel>(response);
    ensureSession(session);
    replaceAndNotify(m_conexoes, conexoes);
}

QCoro::Task<QList<IpBloqueadoModel>> AppServices::fetchIpsBloqueados() {
    const quint64 session = m_sessionGeneration;
    const ApiResponse response = co_await m_api->get(QStringLiteral("/conexoes/bloqueados/lista"));
    QList<IpBloqueadoModel> bloqueados = co_await decodedRecords<IpBloqueadoModel>(response);
    ensureSession(session);
    // Unlike connections, the blocked list is fetched directly each time and then cached.
    replaceAndNotify(m_ipsBloqueados, bloqueados);
    co_return bloqueados;
}

QCoro::Task<> AppServices::bloquearConexao(QString codigoConta, QString fabricante, QString ip, QString mac,
                                           QString motivo) {
    // ip and fabricante are always sent. codigo_conta, motivo and mac are added only when given.
    nlohmann::json body = {{"ip", ip.toStdString()}, {"fabricante", fabricante.toStdString()}};
    body::putIfNotEmpty(body, "codigo_conta", codigoConta);
    body::putIfNotEmpty(body, "motivo", motivo);
    body::putIfNotEmpty(body, "mac", mac);
    co_await m_api->post(QStringLiteral("/conexoes/bloquear"), body);
    // Both lists are refreshed one after the other. A refresh error surfaces even though the
    // server has already applied the block.
    co_await fetchConexoes();
    co_await fetchIpsBloqueados();
}

QCoro::Task<> AppServices::desbloquearConexao(QString fabricante, QString ip, QString mac) {
    nlohmann::json body = {{"ip", ip.toStdString()}, {"fabricante", fabricante.toStdString()}};
    body::putIfNotEmpty(body, "mac", mac);
    co_await m_api->post(QStringLiteral("/conexoes/desbloquear"), body);
    co_await fetchConexoes();
    co_await fetchIpsBloqueados();
}

QCoro::Task<> AppServices::deleteConexao(int id) {
    co_await m_api->del(path("/conexoes/%1", id));
    co_await fetchConexoes();
    co_await fetchIpsBloqueados();
}

QCoro::Task<QList<MapaPontoModel>> AppServices::fetchMapaPontos() {
    const ApiResponse response = co_await m_api->get(QStringLiteral("/clientes/mapa/pontos"));
    co_return co_await decodedRecords<MapaPontoModel>(response);
}

QCoro::Task<QList<ClienteModel>> AppServices::fetchCentraisArmadas(QString status) {
    QueryString query;
    query.addIfNotEmpty(QStringLiteral("status"), status);
    const ApiResponse response =
        co_await m_api->get(QStringLiteral("/centrais/armadas") + query.withQuestionMark());
    co_return co_await decodedRecords<ClienteModel>(response);
}

QCoro::Task<nlohmann::json> AppServices::fetchAuditoria() {
    co_return listOf(co_await m_api->get(QStringLiteral("/auditoria?limit=200")));
}

QCoro::Task<QString> AppServices::fetchRelatorio(RelatorioParams params) {
    // This shares the request with fetchRelatorioBytes, including the long timeout. It returns the
    // response as text, and the other returns the raw body bytes.
    co_return (co_await m_api->get(params.path(), true, ApiClient::longTimeout)).text();
}

QCoro::Task<QByteArray> AppServices::fetchRelatorioBytes(RelatorioParams params) {
    co_return (co_await m_api->get(params.path(), true, ApiClient::longTimeout)).body;
}

QCoro::Task<nlohmann::json> AppServices::fetchServerConfig() {
    // After 8 seconds withTimeout fails with the given message. fetchEsperaMinutosPadrao relies on
    // this to fall back to its default.
    const ApiResponse response =
        co_await withTimeout(m_api->get(QStringLiteral("/config")), *m_clock, kServerConfigTimeout,
                             QStringLiteral("O servidor não respondeu a tempo."));
    co_return objectOf(response);
}

QCoro::Task<nlohmann::json> AppServices::updateServerConfig(nlohmann::json config) {
    co_return objectOf(co_await m_api->patch(QStringLiteral("/config"), config));
}

QCoro::Task<nlohmann::json> AppServices::fetchComunicacaoConfig() {
    co_return objectOf(co_await m_api->get(QStringLiteral("/comunicacao/config")));
}

QCoro::Task<nlohmann::json> AppServices::updateComunicacaoConfig(nlohmann::json fields) {
    // Only the listed keys are copied, and any other field in the input is dropped.
    nlohmann::json body = nlohmann::json::object();
    // The flags and the port are copied exactly as given, whatever their JSON type, and only when
    // the key is present.
    for (const char* flag : {"smtp_enabled", "smtp_tls", "sms_enabled"}) {
        if (fields.contains(flag))
            body[flag] = fields[flag];
    }
    if (fields.contains("smtp_port"))
        body["smtp_port"] = fields["smtp_port"];
    // Text settings are trimmed and sent whenever the key exists, even when empty.
    for (const char* text : {"smtp_host", "smtp_user", "smtp_from", "sms_api_url", "sms_sender"}) {
        if (fields.contains(text))
            body[text] = body::trimmed(payload::text(fields, text));
    }
    // Secrets go out exactly as typed, and only when typed.
    for (const char* secret : {"smtp_password", "sms_api_key"}) {
        // An empty secret sends no key at all, so leaving a password field blank adds nothing for
        // it to the patch.
        const QString value = payload::text(fields, secret);
        if (!value.isEmpty())
            body[secret] = value.toStdString();
    }
    co_return objectOf(co_await m_api->patch(QStringLiteral("/comunicacao/config"), body));
}

} // namespace korva
