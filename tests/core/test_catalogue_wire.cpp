// What every catalogue operation puts on the wire, read back from the demo back end's request log.
// Answers are canned per row so that each row checks the request alone.
#include "app_state/app_services.h"
#include "config/settings_store.h"
#include "errors.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace korva;
using korva::test::ServicesFixture;
using json = nlohmann::json;

namespace {

// One answer queued on the demo server for a method and path. status defaults to 200, so only
// error answers set it.
struct Canned {
    QByteArray method;
    QString path;
    QByteArray body;
    int status = 200;
};

// One row of the wire table: the call to make, the answers to queue before it, and what the first
// logged request must hold.
struct WireCase {
    const char* name;
    // Runs one AppServices operation. Whatever it returns is dropped, because only the requests it
    // sends are checked.
    std::function<QCoro::Task<>(AppServices&)> call;
    QList<Canned> answers; // the first is the operation's own request, then follow-ups
    // The method, path and query expected on the first logged request. An empty query means the
    // request carried none.
    QByteArray method;
    QString path;
    QString query;
    std::optional<json> body; // nullopt: no body at all
    int detached = 0;         // reloads started without waiting (their order is not fixed)
    // Secret fields of the body, which the log shows as "***": the values sent.
    QList<QPair<QByteArray, QByteArray>> secrets = {};
};

// Minimal single-record bodies, so operations answering with one record still get something to
// decode while the row checks only the request.
const QByteArray kOcorrencia = R"({"id":12,"status":"aberta"})";
const QByteArray kCliente = R"({"id":4,"codigo_conta":"0049","nome":"Padaria"})";
const QByteArray kOrdem = R"({"id":8})";
const QByteArray kOperador = R"({"id":3,"login":"ana","nome":"Ana"})";

// A change to an occurrence is answered first, then two GET /ocorrencias reloads, then GET
// /dashboard only when withDashboard is true. The hold and reopen rows pass false.
QList<Canned> refreshesAfterOcorrencia(Canned first, bool withDashboard) {
    QList<Canned> answers{
        first, {"GET", QStringLiteral("/ocorrencias"), "[]"}, {"GET", QStringLiteral("/ocorrencias"), "[]"}};
    if (withDashboard)
        answers.append({"GET", QStringLiteral("/dashboard"), "{}"});
    return answers;
}

// A resolution also runs the status handling, which starts the same three reloads without waiting;
// the open list asked for in that same turn shares its load.
QList<Canned> refreshesAfterResolution(Canned first) {
    // Adds a third /ocorrencias and a second /dashboard to the four answers built above, six in
    // all.
    QList<Canned> answers = refreshesAfterOcorrencia(first, true);
    answers += {{"GET", QStringLiteral("/ocorrencias"), "[]"}, {"GET", QStringLiteral("/dashboard"), "{}"}};
    return answers;
}

// A client create, change or delete is followed by one reload of the client list.
QList<Canned> withClientes(Canned first) {
    return {first, {"GET", QStringLiteral("/clientes"), "[]"}};
}

// A connection change is followed by two reloads in this order: connections, then blocked
// addresses. The tests further down rely on that order.
QList<Canned> withConexoes(Canned first) {
    return {first,
            {"GET", QStringLiteral("/conexoes"), "[]"},
            {"GET", QStringLiteral("/conexoes/bloqueados/lista"), "[]"}};
}

// Every module of the table maps to true except logs, which takes the argument. So
// allPermissions(false) is the expected object when only logs is switched off.
json allPermissions(bool logs) {
    json permissions = json::object();
    for (const OperadorPermissoes::Modulo& modulo : OperadorPermissoes::modules())
        permissions[modulo.key.toStdString()] = modulo.key != QLatin1String("logs") || logs;
    return permissions;
}

// The table is built anew on each call, so every row gets fresh lambdas and answers. Rows are
// picked out by index.
QList<WireCase> cases() {
    using S = AppServices;
    const auto ocorrenciasAberta = [](S& s) -> QCoro::Task<> {
        co_await s.fetchOcorrencias(QStringLiteral("aberta"));
    };
    return {
        {"fetchDashboard",
         [](S& s) -> QCoro::Task<> { co_await s.fetchDashboard(); },
         {{"GET", QStringLiteral("/dashboard"), "{}"}},
         "GET",
         QStringLiteral("/dashboard"),
         {},
         std::nullopt},
        {"fetchEstatisticas",
         [](S& s) -> QCoro::Task<> { co_await s.fetchEstatisticas(); },
         {{"GET", QStringLiteral("/dashboard/estatisticas"), "{}"}},
         "GET",
         QStringLiteral("/dashboard/estatisticas"),
         {},
         std::nullopt},
        {"fetchOcorrencias aberta",
         ocorrenciasAberta,
         {{"GET", QStringLiteral("/ocorrencias"), "[]"}},
         "GET",
         QStringLiteral("/ocorrencias"),
         QStringLiteral("status=aberta"),
         std::nullopt},
        {"fetchOcorrenciasEspera",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOcorrenciasEspera(); },
         {{"GET", QStringLiteral("/ocorrencias"), "[]"}},
         "GET",
         QStringLiteral("/ocorrencias"),
         QStringLiteral("status=espera"),
         std::nullopt},
        {"fetchOcorrencia",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOcorrencia(12); },
         {{"GET", QStringLiteral("/ocorrencias/12"), kOcorrencia}},
         "GET",
         QStringLiteral("/ocorrencias/12"),
         {},
         std::nullopt},
        {"travarOcorrencia forced",
         [](S& s) -> QCoro::Task<> { co_await s.travarOcorrencia(12, true); },
         {{"POST", QStringLiteral("/ocorrencias/12/travar"), kOcorrencia}},
         "POST",
         QStringLiteral("/ocorrencias/12/travar"),
         {},
         json{{"forcar", true}}},
        {"travarOcorrencia default",
         [](S& s) -> QCoro::Task<> { co_await s.travarOcorrencia(12); },
         {{"POST", QStringLiteral("/ocorrencias/12/travar"), kOcorrencia}},
         "POST",
         QStringLiteral("/ocorrencias/12/travar"),
         {},
         json{{"forcar", false}}},
        {"liberarOcorrencia",
         [](S& s) -> QCoro::Task<> { co_await s.liberarOcorrencia(12); },
         {{"POST", QStringLiteral("/ocorrencias/12/liberar"), "{}"}},
         "POST",
         QStringLiteral("/ocorrencias/12/liberar"),
         {},
         json::object()},
        {"esperaOcorrencia",
         [](S& s) -> QCoro::Task<> {
             // The remark is trimmed before sending, and the minutes go as espera_minutos, so 15
             // is sent as a number. A remark of only spaces, in the next row, is sent as null
             // rather than as an empty string.
             co_await s.esperaOcorrencia(12, 15, QStringLiteral("  aguardando cliente "));
         },
         refreshesAfterOcorrencia({"POST", QStringLiteral("/ocorrencias/12/espera"), "{}"}, false),
         "POST",
         QStringLiteral("/ocorrencias/12/espera"),
         {},
         json{{"observacao", "aguardando cliente"}, {"espera_minutos", 15}}},
        {"esperaOcorrencia blank remark",
         [](S& s) -> QCoro::Task<> { co_await s.esperaOcorrencia(12, 5, QStringLiteral("   ")); },
         refreshesAfterOcorrencia({"POST", QStringLiteral("/ocorrencias/12/espera"), "{}"}, false),
         "POST",
         QStringLiteral("/ocorrencias/12/espera"),
         {},
         json{{"observacao", nullptr}, {"espera_minutos", 5}}},
        {"resolverOcorrencia blank reason",
         [](S& s) -> QCoro::Task<> {
             // The description is trimmed, and a reason of only spaces is left out of the body
             // entirely rather than sent as null. detached is 3, so the follow-ups are compared as
             // sorted lists.
             co_await s.resolverOcorrencia(12, QStringLiteral("  Falso alarme "), QStringLiteral("  "));
         },
         refreshesAfterResolution({"POST", QStringLiteral("/ocorrencias/12/resolver"), "{}"}),
         "POST",
         QStringLiteral("/ocorrencias/12/resolver"),
         {},
         json{{"descricao", "Falso alarme"}},
         3},
        {"resolverOcorrencia with reason",
         [](S& s) -> QCoro::Task<> {
             // A non-blank reason is trimmed and sent as motivo next to the description.
             co_await s.resolverOcorrencia(12, QStringLiteral("Ok"), QStringLiteral(" teste "));
         },
         refreshesAfterResolution({"POST", QStringLiteral("/ocorrencias/12/resolver"), "{}"}),
         "POST",
         QStringLiteral("/ocorrencias/12/resolver"),
         {},
         json{{"descricao", "Ok"}, {"motivo", "teste"}},
         3},
        {"reabrirOcorrencia",
         [](S& s) -> QCoro::Task<> { co_await s.reabrirOcorrencia(12); },
         refreshesAfterOcorrencia({"POST", QStringLiteral("/ocorrencias/12/reabrir"), "{}"}, false),
         "POST",
         QStringLiteral("/ocorrencias/12/reabrir"),
         {},
         std::nullopt},
        {"salvarObservacao keeps the text as typed",
         [](S& s) -> QCoro::Task<> { co_await s.salvarObservacao(12, QStringLiteral(" Cliente avisado ")); },
         {{"PATCH", QStringLiteral("/ocorrencias/12/observacao"), "{}"}},
         "PATCH",
         QStringLiteral("/ocorrencias/12/observacao"),
         {},
         json{{"texto", " Cliente avisado "}}},
        {"enviarComunicacao with contact",
         [](S& s) -> QCoro::Task<> {
             // The contact name is sent as contato_nome. With an empty name, as in the next row,
             // the key is absent, not null.
             co_await s.enviarComunicacaoOcorrencia(12, QStringLiteral("Maria"), QStringLiteral("sms"));
         },
         {{"POST", QStringLiteral("/ocorrencias/12/comunicacao"), R"({"ok":true})"}},
         "POST",
         QStringLiteral("/ocorrencias/12/comunicacao"),
         {},
         json{{"tipo", "sms"}, {"contato_nome", "Maria"}}},
        {"enviarComunicacao without contact",
         [](S& s) -> QCoro::Task<> {
             co_await s.enviarComunicacaoOcorrencia(12, QString(), QStringLiteral("ligacao"));
         },
         {{"POST", QStringLiteral("/ocorrencias/12/comunicacao"), R"({"ok":true})"}},
         "POST",
         QStringLiteral("/ocorrencias/12/comunicacao"),
         {},
         json{{"tipo", "ligacao"}}},
        {"fetchOcorrenciaEventos",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOcorrenciaEventos(12); },
         {{"GET", QStringLiteral("/ocorrencias/12/eventos"), "[]"}},
         "GET",
         QStringLiteral("/ocorrencias/12/eventos"),
         {},
         std::nullopt},
        {"fetchOcorrenciaLogs",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOcorrenciaLogs(12); },
         {{"GET", QStringLiteral("/ocorrencias/12/logs"), "[]"}},
         "GET",
         QStringLiteral("/ocorrencias/12/logs"),
         {},
         std::nullopt},
        {"fetchOcorrenciaComunicacaoLogs",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOcorrenciaComunicacaoLogs(12); },
         {{"GET", QStringLiteral("/ocorrencias/12/comunicacao/logs"), "[]"}},
         "GET",
         QStringLiteral("/ocorrencias/12/comunicacao/logs"),
         {},
         std::nullopt},
        {"fetchEventos",
         [](S& s) -> QCoro::Task<> { co_await s.fetchEventos(20); },
         {{"GET", QStringLiteral("/eventos"), "[]"}},
         "GET",
         QStringLiteral("/eventos"),
         QStringLiteral("limit=20"),
         std::nullopt},
        {"searchEventos free text",
         [](S& s) -> QCoro::Task<> {
             // Empty account and manufacturer filters are left out. The fixed limit=200 comes
             // first, and the free text is percent-encoded, with its space as %20.
             co_await s.searchEventos(QString(), QString(), QStringLiteral("porta aberta"));
         },
         {{"GET", QStringLiteral("/eventos/search"), "[]"}},
         "GET",
         QStringLiteral("/eventos/search"),
         QStringLiteral("limit=200&texto=porta%20aberta"),
         std::nullopt},
        {"searchEventos all filters",
         [](S& s) -> QCoro::Task<> {
             // Filters follow the text in the order account, then manufacturer. The ampersand
             // becomes %26 so it cannot split the query, and accented letters go as UTF-8 bytes,
             // with ç as %C3%A7.
             co_await s.searchEventos(QStringLiteral("0049"), QStringLiteral("jfl"),
                                      QStringLiteral("a&b ção"));
         },
         {{"GET", QStringLiteral("/eventos/search"), "[]"}},
         "GET",
         QStringLiteral("/eventos/search"),
         QStringLiteral("limit=200&texto=a%26b%20%C3%A7%C3%A3o&codigo_conta=0049&fabricante=jfl"),
         std::nullopt},
        {"searchEventos no filter",
         [](S& s) -> QCoro::Task<> { co_await s.searchEventos(QString(), QString(), QString()); },
         {{"GET", QStringLiteral("/eventos/search"), "[]"}},
         "GET",
         QStringLiteral("/eventos/search"),
         QStringLiteral("limit=200"),
         std::nullopt},
        {"fetchConexoes",
         [](S& s) -> QCoro::Task<> { co_await s.fetchConexoes(); },
         {{"GET", QStringLiteral("/conexoes"), "[]"}},
         "GET",
         QStringLiteral("/conexoes"),
         {},
         std::nullopt},
        {"fetchIpsBloqueados",
         [](S& s) -> QCoro::Task<> { co_await s.fetchIpsBloqueados(); },
         {{"GET", QStringLiteral("/conexoes/bloqueados/lista"), "[]"}},
         "GET",
         QStringLiteral("/conexoes/bloqueados/lista"),
         {},
         std::nullopt},
        {"bloquearConexao without mac and account",
         [](S& s) -> QCoro::Task<> {
             // The empty account and MAC are left out, and the reason is sent as motivo. The
             // operation then waits on both connection reloads that withConexoes queues.
             co_await s.bloquearConexao(QString(), QStringLiteral("intelbras"), QStringLiteral("10.0.0.5"),
                                        QString(), QStringLiteral("suspeito"));
         },
         withConexoes({"POST", QStringLiteral("/conexoes/bloquear"), "{}"}),
         "POST",
         QStringLiteral("/conexoes/bloquear"),
         {},
         json{{"ip", "10.0.0.5"}, {"fabricante", "intelbras"}, {"motivo", "suspeito"}}},
        {"bloquearConexao complete",
         [](S& s) -> QCoro::Task<> {
             // With every field filled but an empty reason, motivo is left out while the account
             // and MAC are sent.
             co_await s.bloquearConexao(QStringLiteral("0049"), QStringLiteral("jfl"),
                                        QStringLiteral("10.0.0.6"), QStringLiteral("AA:BB:CC:DD:EE:FF"),
                                        QString());
         },
         withConexoes({"POST", QStringLiteral("/conexoes/bloquear"), "{}"}),
         "POST",
         QStringLiteral("/conexoes/bloquear"),
         {},
         json{{"ip", "10.0.0.6"},
              {"fabricante", "jfl"},
              {"codigo_conta", "0049"},
              {"mac", "AA:BB:CC:DD:EE:FF"}}},
        {"desbloquearConexao",
         [](S& s) -> QCoro::Task<> {
             // Only ip and the manufacturer reach the body. The empty third argument adds no key.
             co_await s.desbloquearConexao(QStringLiteral("jfl"), QStringLiteral("10.0.0.5"), QString());
         },
         withConexoes({"POST", QStringLiteral("/conexoes/desbloquear"), "{}"}),
         "POST",
         QStringLiteral("/conexoes/desbloquear"),
         {},
         json{{"ip", "10.0.0.5"}, {"fabricante", "jfl"}}},
        {"deleteConexao",
         [](S& s) -> QCoro::Task<> { co_await s.deleteConexao(3); },
         withConexoes({"DELETE", QStringLiteral("/conexoes/3"), ""}),
         "DELETE",
         QStringLiteral("/conexoes/3"),
         {},
         std::nullopt},
        {"fetchMapaPontos",
         [](S& s) -> QCoro::Task<> { co_await s.fetchMapaPontos(); },
         {{"GET", QStringLiteral("/clientes/mapa/pontos"), "[]"}},
         "GET",
         QStringLiteral("/clientes/mapa/pontos"),
         {},
         std::nullopt},
        {"fetchCentraisArmadas empty filter",
         [](S& s) -> QCoro::Task<> { co_await s.fetchCentraisArmadas(QString()); },
         {{"GET", QStringLiteral("/centrais/armadas"), "[]"}},
         "GET",
         QStringLiteral("/centrais/armadas"),
         {},
         std::nullopt},
        {"fetchCentraisArmadas armado",
         [](S& s) -> QCoro::Task<> { co_await s.fetchCentraisArmadas(QStringLiteral("armado")); },
         {{"GET", QStringLiteral("/centrais/armadas"), "[]"}},
         "GET",
         QStringLiteral("/centrais/armadas"),
         QStringLiteral("status=armado"),
         std::nullopt},
        {"fetchAuditoria",
         [](S& s) -> QCoro::Task<> { co_await s.fetchAuditoria(); },
         {{"GET", QStringLiteral("/auditoria"), "[]"}},
         "GET",
         QStringLiteral("/auditoria"),
         QStringLiteral("limit=200"),
         std::nullopt},
        {"fetchRelatorio",
         [](S& s) -> QCoro::Task<> {
             // Only occurrence filters reach the query, after formato=csv and limit=500. These two
             // are what the query holds when the row leaves format and limit unset.
             RelatorioParams params;
             params.de = QStringLiteral("2024-03-01");
             params.codigo_conta = QStringLiteral("0049");
             params.status = QStringLiteral("resolvida");
             params.fabricante = QStringLiteral("jfl"); // not an occurrence filter: left out
             co_await s.fetchRelatorio(params);
         },
         {{"GET", QStringLiteral("/relatorios/ocorrencias"), "a;b", 200}},
         "GET",
         QStringLiteral("/relatorios/ocorrencias"),
         QStringLiteral("formato=csv&limit=500&de=2024-03-01&codigo_conta=0049&status=resolvida"),
         std::nullopt},
        {"fetchRelatorioBytes events",
         [](S& s) -> QCoro::Task<> {
             // With tipo eventos the path becomes /relatorios/eventos. formato and limit come from
             // the row, and ate and codigo_cid pass as event filters.
             RelatorioParams params;
             params.tipo = QStringLiteral("eventos");
             params.formato = QStringLiteral("pdf");
             params.limit = 10000;
             params.ate = QStringLiteral("2024-03-31");
             params.status = QStringLiteral("aberta"); // not an event filter: left out
             params.codigo_cid = QStringLiteral("130");
             co_await s.fetchRelatorioBytes(params);
         },
         {{"GET", QStringLiteral("/relatorios/eventos"), "%PDF"}},
         "GET",
         QStringLiteral("/relatorios/eventos"),
         QStringLiteral("formato=pdf&limit=10000&ate=2024-03-31&codigo_cid=130"),
         std::nullopt},
        {"fetchServerConfig",
         [](S& s) -> QCoro::Task<> { co_await s.fetchServerConfig(); },
         {{"GET", QStringLiteral("/config"), "{}"}},
         "GET",
         QStringLiteral("/config"),
         {},
         std::nullopt},
        {"updateServerConfig",
         [](S& s) -> QCoro::Task<> {
             // The config object goes out unchanged as the PATCH body.
             json config = {{"intelbras_port", 9009}, {"ocorrencia_espera_minutes", 10}};
             co_await s.updateServerConfig(config);
         },
         {{"PATCH", QStringLiteral("/config"), "{}"}},
         "PATCH",
         QStringLiteral("/config"),
         {},
         json{{"intelbras_port", 9009}, {"ocorrencia_espera_minutes", 10}}},
        {"fetchComunicacaoConfig",
         [](S& s) -> QCoro::Task<> { co_await s.fetchComunicacaoConfig(); },
         {{"GET", QStringLiteral("/comunicacao/config"), "{}"}},
         "GET",
         QStringLiteral("/comunicacao/config"),
         {},
         std::nullopt},
        {"updateComunicacaoConfig without secrets",
         [](S& s) -> QCoro::Task<> {
             // Text fields are trimmed, and numbers and booleans pass untouched. The empty
             // sms_api_url is kept as an empty string, while both secrets, being empty, are left
             // out of the body altogether.
             json fields = {{"smtp_enabled", true},
                            {"smtp_host", " smtp.exemplo.com "},
                            {"smtp_port", 587},
                            {"smtp_user", "ops"},
                            {"smtp_from", " alerta@exemplo.com"},
                            {"smtp_tls", true},
                            {"sms_enabled", false},
                            {"sms_api_url", ""},
                            {"sms_sender", " KORVA "},
                            {"smtp_password", ""},
                            {"sms_api_key", ""}};
             co_await s.updateComunicacaoConfig(fields);
         },
         {{"PATCH", QStringLiteral("/comunicacao/config"), "{}"}},
         "PATCH",
         QStringLiteral("/comunicacao/config"),
         {},
         json{{"smtp_enabled", true},
              {"smtp_host", "smtp.exemplo.com"},
              {"smtp_port", 587},
              {"smtp_user", "ops"},
              {"smtp_from", "alerta@exemplo.com"},
              {"smtp_tls", true},
              {"sms_enabled", false},
              {"sms_api_url", ""},
              {"sms_sender", "KORVA"}}},
        {"updateComunicacaoConfig secrets as typed",
         [](S& s) -> QCoro::Task<> {
             // Non-empty secrets go out as typed, surrounding spaces included, unlike trimmed text
             // fields. The log masks them as ***, so the secrets list checks the real values sent.
             json fields = {{"smtp_password", " s3nha "}, {"sms_api_key", "chave"}};
             co_await s.updateComunicacaoConfig(fields);
         },
         {{"PATCH", QStringLiteral("/comunicacao/config"), "{}"}},
         "PATCH",
         QStringLiteral("/comunicacao/config"),
         {},
         json{{"smtp_password", "***"}, {"sms_api_key", "***"}},
         0,
         {{"smtp_password", " s3nha "}, {"sms_api_key", "chave"}}},
        {"fetchClientes without text",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClientes(); },
         {{"GET", QStringLiteral("/clientes"), "[]"}},
         "GET",
         QStringLiteral("/clientes"),
         {},
         std::nullopt},
        {"fetchClientes space and ampersand",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClientes(QStringLiteral("Pão & Cia")); },
         {{"GET", QStringLiteral("/clientes"), "[]"}},
         "GET",
         QStringLiteral("/clientes"),
         QStringLiteral("query=P%C3%A3o%20%26%20Cia"),
         std::nullopt},
        {"fetchCliente",
         [](S& s) -> QCoro::Task<> { co_await s.fetchCliente(4); },
         {{"GET", QStringLiteral("/clientes/4"), kCliente}},
         "GET",
         QStringLiteral("/clientes/4"),
         {},
         std::nullopt},
        {"createCliente without mac and passwords",
         [](S& s) -> QCoro::Task<> {
             // The empty MAC and passwords are left out, so the body holds just codigo_conta, nome
             // and fabricante. One client-list reload follows.
             co_await s.createCliente(QStringLiteral("0049"), QStringLiteral("intelbras"), QString(),
                                      QStringLiteral("Padaria"), QString(), QString());
         },
         withClientes({"POST", QStringLiteral("/clientes"), kCliente}),
         "POST",
         QStringLiteral("/clientes"),
         {},
         json{{"codigo_conta", "0049"}, {"nome", "Padaria"}, {"fabricante", "intelbras"}}},
        {"createCliente complete",
         [](S& s) -> QCoro::Task<> {
             // Both passwords are masked in the log. The remote-access one is trimmed before
             // sending, unlike the communication secrets above, which go out as typed.
             co_await s.createCliente(QStringLiteral("0050"), QStringLiteral("jfl"),
                                      QStringLiteral("AA:BB:CC:00:11:22"), QStringLiteral("Loja"),
                                      QStringLiteral(" 1234 "), QStringLiteral("9999"));
         },
         withClientes({"POST", QStringLiteral("/clientes"), kCliente}),
         "POST",
         QStringLiteral("/clientes"),
         {},
         json{{"codigo_conta", "0050"},
              {"nome", "Loja"},
              {"fabricante", "jfl"},
              {"mac", "AA:BB:CC:00:11:22"},
              {"senha_acesso_remoto", "***"},
              {"senha_master", "***"}},
         0,
         {{"senha_acesso_remoto", "1234"}, {"senha_master", "9999"}}},
        {"updateCliente",
         [](S& s) -> QCoro::Task<> {
             // The body passes through as given. Its password is masked in the log and checked
             // through secrets.
             json body = {{"senha_master", "4321"}};
             co_await s.updateCliente(4, body);
         },
         withClientes({"PATCH", QStringLiteral("/clientes/4"), kCliente}),
         "PATCH",
         QStringLiteral("/clientes/4"),
         {},
         json{{"senha_master", "***"}},
         0,
         {{"senha_master", "4321"}}},
        {"deleteCliente",
         [](S& s) -> QCoro::Task<> { co_await s.deleteCliente(4); },
         withClientes({"DELETE", QStringLiteral("/clientes/4"), ""}),
         "DELETE",
         QStringLiteral("/clientes/4"),
         {},
         std::nullopt},
        {"fetchClienteInfo",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClienteInfo(4); },
         {{"GET", QStringLiteral("/clientes/4/info"), "{}"}},
         "GET",
         QStringLiteral("/clientes/4/info"),
         {},
         std::nullopt},
        {"fetchClienteConexao",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClienteConexao(4); },
         {{"GET", QStringLiteral("/clientes/4/conexao"), "{}"}},
         "GET",
         QStringLiteral("/clientes/4/conexao"),
         {},
         std::nullopt},
        {"fetchClienteContatos",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClienteContatos(4); },
         {{"GET", QStringLiteral("/clientes/4/contatos"), "[]"}},
         "GET",
         QStringLiteral("/clientes/4/contatos"),
         {},
         std::nullopt},
        {"fetchClienteSenhasStatus",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClienteSenhasStatus(4); },
         {{"GET", QStringLiteral("/clientes/4/senhas-remoto"), "{}"}},
         "GET",
         QStringLiteral("/clientes/4/senhas-remoto"),
         {},
         std::nullopt},
        {"comandoRemoto arm",
         [](S& s) -> QCoro::Task<> { co_await s.comandoRemoto(4, true); },
         {{"POST", QStringLiteral("/clientes/4/comando-remoto"), R"({"ok":true,"message":"ok"})"}},
         "POST",
         QStringLiteral("/clientes/4/comando-remoto"),
         {},
         json{{"arm", true}}},
        {"fetchContatosProvidencia",
         [](S& s) -> QCoro::Task<> { co_await s.fetchContatosProvidencia(4); },
         {{"GET", QStringLiteral("/clientes/4/contatos-providencia"), "[]"}},
         "GET",
         QStringLiteral("/clientes/4/contatos-providencia"),
         {},
         std::nullopt},
        {"createContato without place",
         [](S& s) -> QCoro::Task<> {
             // Text is trimmed. The empty celular is kept as an empty string, while local, blank
             // after trimming, is dropped from the body.
             json fields = {
                 {"nome", " Ana "}, {"telefone", "11 3333-4444 "}, {"celular", ""}, {"local", "  "}};
             co_await s.createContato(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/contatos-providencia"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/contatos-providencia"),
         {},
         json{{"nome", "Ana"}, {"telefone", "11 3333-4444"}, {"celular", ""}}},
        {"updateContato",
         [](S& s) -> QCoro::Task<> {
             // On update, fields that are blank after trimming become null, here ramal and
             // celular. email is added as null although it was not given.
             json fields = {{"nome", "Ana "},
                            {"telefone", " 11 3333-4444"},
                            {"ramal", ""},
                            {"celular", " "},
                            {"local", "Casa"}};
             co_await s.updateContato(4, 9, fields);
         },
         {{"PATCH", QStringLiteral("/clientes/4/contatos-providencia/9"), "{}"}},
         "PATCH",
         QStringLiteral("/clientes/4/contatos-providencia/9"),
         {},
         json{{"nome", "Ana"},
              {"telefone", "11 3333-4444"},
              {"ramal", nullptr},
              {"celular", nullptr},
              {"local", "Casa"},
              {"email", nullptr}}},
        {"deleteContato",
         [](S& s) -> QCoro::Task<> { co_await s.deleteContato(4, 9); },
         {{"DELETE", QStringLiteral("/clientes/4/contatos-providencia/9"), ""}},
         "DELETE",
         QStringLiteral("/clientes/4/contatos-providencia/9"),
         {},
         std::nullopt},
        {"createUsuario",
         [](S& s) -> QCoro::Task<> {
             // On create, the empty telefone is dropped and the remaining fields are trimmed.
             json fields = {{"codigo_usuario", " 01"},
                            {"nome", "João "},
                            {"telefone", ""},
                            {"celular", " 11 99999-0000"}};
             co_await s.createUsuario(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/usuarios"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/usuarios"),
         {},
         json{{"codigo_usuario", "01"}, {"nome", "João"}, {"celular", "11 99999-0000"}}},
        {"updateUsuario",
         [](S& s) -> QCoro::Task<> {
             // On update, the empty telefone becomes null, palavra_chave is trimmed, and the
             // boolean ativo passes as false.
             json fields = {{"nome", "João"},
                            {"telefone", ""},
                            {"celular", "119"},
                            {"palavra_chave", " azul "},
                            {"ativo", false}};
             co_await s.updateUsuario(4, 2, fields);
         },
         {{"PATCH", QStringLiteral("/clientes/4/usuarios/2"), "{}"}},
         "PATCH",
         QStringLiteral("/clientes/4/usuarios/2"),
         {},
         json{{"nome", "João"},
              {"telefone", nullptr},
              {"celular", "119"},
              {"palavra_chave", "azul"},
              {"ativo", false}}},
        {"deleteUsuario",
         [](S& s) -> QCoro::Task<> { co_await s.deleteUsuario(4, 2); },
         {{"DELETE", QStringLiteral("/clientes/4/usuarios/2"), ""}},
         "DELETE",
         QStringLiteral("/clientes/4/usuarios/2"),
         {},
         std::nullopt},
        {"createSetorZona with a letter in the number",
         [](S& s) -> QCoro::Task<> {
             // numero is sent as an integer. The text 12a does not parse as one and goes as 0, and
             // the empty equipamento is dropped.
             json fields = {{"numero", "12a"}, {"nome", " Porta "}, {"equipamento", ""}};
             co_await s.createSetorZona(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/setores-zona"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/setores-zona"),
         {},
         json{{"numero", 0}, {"nome", "Porta"}}},
        {"updateSetorZona",
         [](S& s) -> QCoro::Task<> {
             // A number with spaces around it parses to 7. On update, a blank equipamento becomes
             // null instead of being dropped.
             json fields = {{"numero", " 7 "}, {"nome", "Janela"}, {"equipamento", " "}};
             co_await s.updateSetorZona(4, 5, fields);
         },
         {{"PATCH", QStringLiteral("/clientes/4/setores-zona/5"), "{}"}},
         "PATCH",
         QStringLiteral("/clientes/4/setores-zona/5"),
         {},
         json{{"numero", 7}, {"nome", "Janela"}, {"equipamento", nullptr}}},
        {"deleteSetorZona",
         [](S& s) -> QCoro::Task<> { co_await s.deleteSetorZona(4, 5); },
         {{"DELETE", QStringLiteral("/clientes/4/setores-zona/5"), ""}},
         "DELETE",
         QStringLiteral("/clientes/4/setores-zona/5"),
         {},
         std::nullopt},
        {"createSetor with empty limits",
         [](S& s) -> QCoro::Task<> {
             // Empty zone limits are sent as 1 and 999.
             json fields = {{"nome", "Térreo"}, {"zona_inicio", ""}, {"zona_fim", ""}};
             co_await s.createSetor(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/setores"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/setores"),
         {},
         json{{"nome", "Térreo"}, {"zona_inicio", 1}, {"zona_fim", 999}}},
        {"updateSetor",
         [](S& s) -> QCoro::Task<> {
             // Limits given as text are sent as integers.
             json fields = {{"nome", "Piso 1"}, {"zona_inicio", "10"}, {"zona_fim", "20"}};
             co_await s.updateSetor(4, 6, fields);
         },
         {{"PATCH", QStringLiteral("/clientes/4/setores/6"), "{}"}},
         "PATCH",
         QStringLiteral("/clientes/4/setores/6"),
         {},
         json{{"nome", "Piso 1"}, {"zona_inicio", 10}, {"zona_fim", 20}}},
        {"deleteSetor",
         [](S& s) -> QCoro::Task<> { co_await s.deleteSetor(4, 6); },
         {{"DELETE", QStringLiteral("/clientes/4/setores/6"), ""}},
         "DELETE",
         QStringLiteral("/clientes/4/setores/6"),
         {},
         std::nullopt},
        {"fetchClienteCameras",
         [](S& s) -> QCoro::Task<> { co_await s.fetchClienteCameras(4); },
         {{"GET", QStringLiteral("/clientes/4/cameras"), "[]"}},
         "GET",
         QStringLiteral("/clientes/4/cameras"),
         {},
         std::nullopt},
        {"createCamera rtsp address",
         [](S& s) -> QCoro::Task<> {
             json fields = {
                 {"local", " Portão "}, {"equipamento", "DVR"}, {"endereco", " rtsp://10.0.0.9/stream1 "}};
             co_await s.createCamera(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/cameras"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/cameras"),
         {},
         json{{"local", "Portão"},
              {"equipamento", "DVR"},
              {"endereco_ip", nullptr},
              {"configuracoes", "rtsp://10.0.0.9/stream1"}}},
        {"updateCamera RTSP in capitals is an address",
         [](S& s) -> QCoro::Task<> {
             // The rtsp check is case-sensitive, so the upper-case scheme lands in endereco_ip and
             // configuracoes is null. The empty equipamento stays an empty string here.
             json fields = {{"local", "Fundos"}, {"equipamento", ""}, {"endereco", "RTSP://10.0.0.9/s"}};
             co_await s.updateCamera(4, 3, fields);
         },
         {{"PATCH", QStringLiteral("/clientes/4/cameras/3"), "{}"}},
         "PATCH",
         QStringLiteral("/clientes/4/cameras/3"),
         {},
         json{{"local", "Fundos"},
              {"equipamento", ""},
              {"endereco_ip", "RTSP://10.0.0.9/s"},
              {"configuracoes", nullptr}}},
        {"createCamera bare IP",
         [](S& s) -> QCoro::Task<> {
             // A bare IP goes into endereco_ip, with configuracoes null.
             json fields = {{"local", "Sala"}, {"equipamento", "IP"}, {"endereco", "192.168.1.20"}};
             co_await s.createCamera(4, fields);
         },
         {{"POST", QStringLiteral("/clientes/4/cameras"), "{}"}},
         "POST",
         QStringLiteral("/clientes/4/cameras"),
         {},
         json{{"local", "Sala"},
              {"equipamento", "IP"},
              {"endereco_ip", "192.168.1.20"},
              {"configuracoes", nullptr}}},
        {"deleteCamera",
         [](S& s) -> QCoro::Task<> { co_await s.deleteCamera(4, 3); },
         {{"DELETE", QStringLiteral("/clientes/4/cameras/3"), ""}},
         "DELETE",
         QStringLiteral("/clientes/4/cameras/3"),
         {},
         std::nullopt},
        {"fetchOrdens all",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOrdens(); },
         {{"GET", QStringLiteral("/ordens-servico"), "[]"}},
         "GET",
         QStringLiteral("/ordens-servico"),
         {},
         std::nullopt},
        {"fetchOrdens by status",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOrdens(QStringLiteral("em_andamento")); },
         {{"GET", QStringLiteral("/ordens-servico"), "[]"}},
         "GET",
         QStringLiteral("/ordens-servico"),
         QStringLiteral("status=em_andamento"),
         std::nullopt},
        {"fetchOrdem",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOrdem(8); },
         {{"GET", QStringLiteral("/ordens-servico/8"), kOrdem}},
         "GET",
         QStringLiteral("/ordens-servico/8"),
         {},
         std::nullopt},
        {"createOrdem",
         [](S& s) -> QCoro::Task<> {
             // The client goes as cliente_id. Empty text arguments are left out, and the problem
             // text is trimmed.
             co_await s.createOrdem(4, QStringLiteral("Sirene muda"), QString(), QStringLiteral("alta"),
                                    QStringLiteral(" Troca "), QString());
         },
         {{"POST", QStringLiteral("/ordens-servico"), kOrdem}},
         "POST",
         QStringLiteral("/ordens-servico"),
         {},
         json{{"cliente_id", 4}, {"motivo", "Sirene muda"}, {"problema", "Troca"}, {"prioridade", "alta"}}},
        {"createOrdem without a client",
         [](S& s) -> QCoro::Task<> {
             // With std::nullopt for the client, cliente_id is absent from the body, not null.
             co_await s.createOrdem(std::nullopt, QString(), QString(), QStringLiteral("media"), QString(),
                                    QStringLiteral("Ana"));
         },
         {{"POST", QStringLiteral("/ordens-servico"), kOrdem}},
         "POST",
         QStringLiteral("/ordens-servico"),
         {},
         json{{"prioridade", "media"}, {"tecnico", "Ana"}}},
        {"updateOrdem",
         [](S& s) -> QCoro::Task<> {
             // Blank texts become null and the others are trimmed, while prioridade and status
             // pass as given.
             json fields = {{"motivo", " Revisão"}, {"problema", ""},        {"tecnico", "Carlos"},
                            {"observacoes", " "},   {"prioridade", "baixa"}, {"status", "concluida"}};
             co_await s.updateOrdem(8, fields);
         },
         {{"PATCH", QStringLiteral("/ordens-servico/8"), kOrdem}},
         "PATCH",
         QStringLiteral("/ordens-servico/8"),
         {},
         json{{"motivo", "Revisão"},
              {"problema", nullptr},
              {"tecnico", "Carlos"},
              {"observacoes", nullptr},
              {"prioridade", "baixa"},
              {"status", "concluida"}}},
        {"fetchOrdemAnexos",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOrdemAnexos(8); },
         {{"GET", QStringLiteral("/ordens-servico/8/anexos"), "[]"}},
         "GET",
         QStringLiteral("/ordens-servico/8/anexos"),
         {},
         std::nullopt},
        {"downloadOrdemAnexo",
         [](S& s) -> QCoro::Task<> {
             // The attachment bytes are written into an in-memory buffer, which must be open for
             // writing before the call. Only the request matters here.
             QBuffer sink;
             sink.open(QIODevice::WriteOnly);
             co_await s.downloadOrdemAnexo(8, 2, &sink);
         },
         {{"GET", QStringLiteral("/ordens-servico/8/anexos/2"), "bytes"}},
         "GET",
         QStringLiteral("/ordens-servico/8/anexos/2"),
         {},
         std::nullopt},
        {"deleteOrdemAnexo",
         [](S& s) -> QCoro::Task<> { co_await s.deleteOrdemAnexo(8, 2); },
         {{"DELETE", QStringLiteral("/ordens-servico/8/anexos/2"), ""}},
         "DELETE",
         QStringLiteral("/ordens-servico/8/anexos/2"),
         {},
         std::nullopt},
        {"fetchOperadores",
         [](S& s) -> QCoro::Task<> { co_await s.fetchOperadores(); },
         {{"GET", QStringLiteral("/operadores"), "[]"}},
         "GET",
         QStringLiteral("/operadores"),
         {},
         std::nullopt},
        {"createOperador sends all sixteen permissions",
         [](S& s) -> QCoro::Task<> {
             // A default Set with only logs switched off. The body must still list every module,
             // each true except logs, which allPermissions(false) mirrors. admin goes as false and
             // the password is masked.
             OperadorPermissoes::Set permissoes;
             permissoes.set(QStringLiteral("logs"), false);
             co_await s.createOperador(false, QStringLiteral("ana"), QStringLiteral("Ana"), permissoes,
                                       QStringLiteral("segredo1"));
         },
         {{"POST", QStringLiteral("/operadores"), kOperador}},
         "POST",
         QStringLiteral("/operadores"),
         {},
         json{{"login", "ana"},
              {"nome", "Ana"},
              {"senha", "***"},
              {"admin", false},
              {"permissoes", allPermissions(false)}},
         0,
         {{"senha", "segredo1"}}},
        {"updateOperador password only",
         [](S& s) -> QCoro::Task<> {
             // Only the password is sent, masked in the log and checked through secrets.
             json body = {{"senha", "nova-senha"}};
             co_await s.updateOperador(3, body);
         },
         {{"PATCH", QStringLiteral("/operadores/3"), kOperador}},
         "PATCH",
         QStringLiteral("/operadores/3"),
         {},
         json{{"senha", "***"}},
         0,
         {{"senha", "nova-senha"}}},
        {"fetchEmpresas",
         [](S& s) -> QCoro::Task<> { co_await s.fetchEmpresas(); },
         {{"GET", QStringLiteral("/empresas"), "[]"}},
         "GET",
         QStringLiteral("/empresas"),
         {},
         std::nullopt},
    };
}

// Turns the row's callable into a task that runTask can wait on. The row is a local of the caller
// and outlives the run.
QCoro::Task<> runCase(const WireCase& row, AppServices& services) {
    co_await row.call(services);
}

} // namespace

class TestCatalogueWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    // Rows are registered by index, because a WireCase holding lambdas cannot be a QTest column.
    // The test rebuilds the table and picks the same index.
    void requestOnTheWire_data() {
        QTest::addColumn<int>("row");
        const QList<WireCase> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }
    void requestOnTheWire() {
        QFETCH(int, row);
        const WireCase wire = cases().at(row);
        // A fresh fixture per row keeps queued answers and the request log from spilling into the
        // next row.
        ServicesFixture fixture;
        // Signing in gives the requests a bearer token. Its own traffic is cleared from the log
        // just below.
        fixture.signIn();
        // Each answer is queued once, for its method and path, with its status and body.
        for (const Canned& answer : wire.answers)
            fixture.demo.server.respondNext(answer.method, answer.path, 1, answer.status, answer.body);
        // Clearing after signing in and queuing leaves only the operation's own requests in the
        // log.
        fixture.demo.server.clearRequestLog();

        test::runTask(runCase(wire, *fixture.services));

        // QTRY_COMPARE keeps processing events until every queued answer has been asked for, since
        // reloads started without waiting can still be in flight when the operation returns.
        QTRY_COMPARE(fixture.demo.server.requestLog().size(), wire.answers.size());
        const QList<demo::LoggedRequest> log = fixture.demo.server.requestLog();
        // The first logged request is always the operation's own, because the table lists it
        // first.
        const demo::LoggedRequest& sent = log.first();
        QCOMPARE(sent.method, wire.method);
        QCOMPARE(sent.path, wire.path);
        QCOMPARE(sent.query, wire.query);
        // The log masks secrets as ***. secretWas checks the value actually sent against the
        // client's current token.
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ***"));
        QVERIFY(sent.secretWas("Authorization", fixture.services->api().token()->toUtf8()));
        // Each listed field must have carried exactly the value the row names, whatever the log
        // shows.
        for (const auto& [field, value] : wire.secrets)
            QVERIFY2(sent.secretWas(field, value), field.constData());
        if (wire.body) {
            // Parsed with exceptions turned off, so a body that is not JSON yields a discarded
            // value. That value fails the comparison with a readable message instead of throwing.
            const json received = json::parse(sent.body.toStdString(), nullptr, false);
            QVERIFY2(received == *wire.body, qPrintable(QStringLiteral("sent %1, expected %2")
                                                            .arg(QString::fromUtf8(sent.body),
                                                                 QString::fromStdString(wire.body->dump()))));
        } else {
            // A row with a nullopt body requires no body at all, not even {}.
            QVERIFY2(sent.body.isEmpty(), sent.body.constData());
        }
        // Follow-up refreshes: in their order, unless reloads without waiting mix in.
        QStringList sentAfter;
        QStringList expectedAfter;
        // Follow-ups are compared by method and path only. Their queries and bodies are not
        // checked.
        for (int i = 1; i < wire.answers.size(); ++i) {
            sentAfter.append(QString::fromLatin1(log[i].method) + u' ' + log[i].path);
            expectedAfter.append(QString::fromLatin1(wire.answers[i].method) + u' ' + wire.answers[i].path);
        }
        // Reloads started without waiting can reach the server in any order, so both lists are
        // sorted. Otherwise the order must match as listed.
        if (wire.detached > 0) {
            sentAfter.sort();
            expectedAfter.sort();
        }
        QCOMPARE(sentAfter, expectedAfter);
    }

    // (Hold, reopen and conclude are the exception: their reloads are best effort.)
    void aFailingFollowUpFailsTheOperationAndStopsTheRest() {
        ServicesFixture fixture;
        fixture.signIn();
        // The block succeeds, but the first reload, of connections, gets 500. Nothing is queued
        // for the blocked-address reload, which must never be asked for.
        fixture.demo.server.respondNext("POST", QStringLiteral("/conexoes/bloquear"), 1, 200, "{}");
        fixture.demo.server.respondNext("GET", QStringLiteral("/conexoes"), 1, 500, R"({"detail":"falhou"})");
        fixture.demo.server.clearRequestLog();

        int status = 0;
        try {
            // The reload's ApiException reaches the caller of bloquearConexao with its status.
            // status stays 0 if nothing is thrown.
            test::runTask(fixture.services->bloquearConexao(
                QString(), QStringLiteral("intelbras"), QStringLiteral("10.0.0.9"), QString(), QString()));
        } catch (const ApiException& error) {
            status = error.statusCode();
        }
        QCOMPARE(status, 500);
        // Waiting until no request is pending gives a late second reload time to reach the log
        // before it is read.
        QTRY_COMPARE(fixture.services->api().pendingRequests(), 0);
        const QList<demo::LoggedRequest> log = fixture.demo.server.requestLog();
        // Two requests: the block, and the connections reload that failed.
        QCOMPARE(log.size(), 2); // the reload of the blocked addresses never started
        QCOMPARE(log[1].path, QStringLiteral("/conexoes"));
    }

    void followUpsRunInOrderEachDoingItsWork() {
        ServicesFixture fixture;
        fixture.signIn();
        // The connections reload succeeds with one record, and the blocked-address reload gets
        // 503.
        fixture.demo.server.respondNext("POST", QStringLiteral("/conexoes/bloquear"), 1, 200, "{}");
        fixture.demo.server.respondNext("GET", QStringLiteral("/conexoes"), 1, 200,
                                        R"([{"id":1,"ip":"10.0.0.1"}])");
        fixture.demo.server.respondNext("GET", QStringLiteral("/conexoes/bloqueados/lista"), 1, 503, "");
        fixture.demo.server.clearRequestLog();

        int status = 0;
        try {
            test::runTask(fixture.services->bloquearConexao(
                QString(), QStringLiteral("jfl"), QStringLiteral("10.0.0.1"), QString(), QString()));
        } catch (const ApiException& error) {
            status = error.statusCode();
        }
        // The 503 from the second reload reaches the caller, yet the list from the first reload is
        // already stored.
        QCOMPARE(status, 503);
        QCOMPARE(fixture.services->conexoes().size(), 1); // the first follow-up did its work
        const QList<demo::LoggedRequest> log = fixture.demo.server.requestLog();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[1].path, QStringLiteral("/conexoes"));
        QCOMPARE(log[2].path, QStringLiteral("/conexoes/bloqueados/lista"));
    }

    void badAnswersLeaveSharedListsUntouched_data() {
        QTest::addColumn<QByteArray>("answer");
        // Each answer fails to decode as a whole, even where some elements would decode. Decoding
        // is all or nothing, so the earlier list must survive.
        QTest::newRow("wrong type in one record") << QByteArray(R"([{"id":1,"ip":"10.0.0.1"},{"id":"2"}])");
        QTest::newRow("element not an object") << QByteArray(R"([{"id":1}, 7])");
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void badAnswersLeaveSharedListsUntouched() {
        QFETCH(QByteArray, answer);
        ServicesFixture fixture;
        fixture.signIn();
        fixture.demo.server.respondNext("GET", QStringLiteral("/conexoes"), 1, 200,
                                        R"([{"id":5,"ip":"10.0.0.5"}])");
        // A good answer first fills the list with one record, id 5.
        test::runTask(fixture.services->fetchConexoes());
        // The spy starts after the good load, so it counts only signals from the bad one.
        QSignalSpy changed(fixture.services.get(), &AppServices::changed);
        fixture.demo.server.respondNext("GET", QStringLiteral("/conexoes"), 1, 200, answer);

        bool failed = false;
        try {
            test::runTask(fixture.services->fetchConexoes());
        } catch (const DecodeError&) {
            failed = true;
        }
        // A DecodeError must reach the caller, and no other exception type is caught here.
        QVERIFY(failed);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fixture.services->conexoes().size(), 1);
        QCOMPARE(fixture.services->conexoes().first().id, 5);
    }

    // On a 503, fetchEventos returns the list it already holds instead of throwing, and emits no
    // changed signal.
    void fetchEventosSwallowsFailuresWithoutNotifying() {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.demo.server.respondNext("GET", QStringLiteral("/eventos"), 1, 200,
                                        R"([{"id":1,"descricao":"Disparo"}])");
        test::runTask(fixture.services->fetchEventos(20));
        QSignalSpy changed(fixture.services.get(), &AppServices::changed);
        fixture.demo.server.respondNext("GET", QStringLiteral("/eventos"), 1, 503, "");

        const QList<EventoModel> eventos = test::runTask(fixture.services->fetchEventos(20));

        QCOMPARE(eventos.size(), 1);
        QCOMPARE(eventos.first().descricao, QStringLiteral("Disparo"));
        QCOMPARE(changed.count(), 0);
    }

    // The open list's ids are saved to settings as text, in the server's order 9, 3, 27, not
    // sorted. One changed signal follows.
    void openOccurrencesArePersistedInListOrder() {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200,
                                        R"([{"id":9},{"id":3},{"id":27}])");
        QSignalSpy changed(fixture.services.get(), &AppServices::changed);

        test::runTask(fixture.services->fetchOcorrencias(QStringLiteral("aberta")));

        QCOMPARE(fixture.demo.settings->textList(SettingsKeys::activeOccurrenceIds),
                 QStringList({QStringLiteral("9"), QStringLiteral("3"), QStringLiteral("27")}));
        QCOMPARE(changed.count(), 1);
    }

    // The whole part of a number of at least one is used, so 12.7 gives 12. Zero, 0.9, negatives,
    // a missing key, a text value, an error status and a non-JSON body all give the fallback of 5.
    void esperaMinutosPadrao_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("minutes");
        QTest::newRow("whole part of 12.7")
            << 200 << QByteArray(R"({"ocorrencia_espera_minutes":12.7})") << 12;
        QTest::newRow("integer") << 200 << QByteArray(R"({"ocorrencia_espera_minutes":30})") << 30;
        QTest::newRow("zero") << 200 << QByteArray(R"({"ocorrencia_espera_minutes":0})") << 5;
        QTest::newRow("below one") << 200 << QByteArray(R"({"ocorrencia_espera_minutes":0.9})") << 5;
        QTest::newRow("negative") << 200 << QByteArray(R"({"ocorrencia_espera_minutes":-3})") << 5;
        QTest::newRow("missing") << 200 << QByteArray(R"({"offline_seconds":60})") << 5;
        QTest::newRow("text") << 200 << QByteArray(R"({"ocorrencia_espera_minutes":"10"})") << 5;
        QTest::newRow("error status") << 500 << QByteArray(R"({"detail":"x"})") << 5;
        QTest::newRow("not json") << 200 << QByteArray("ok") << 5;
    }
    void esperaMinutosPadrao() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, minutes);
        ServicesFixture fixture;
        fixture.signIn();
        // Queued once, with the row's status and body.
        fixture.demo.server.respondNext("GET", QStringLiteral("/config"), 1, status, answer);
        QCOMPARE(test::runTask(fixture.services->fetchEsperaMinutosPadrao()), minutes);
    }

    void serverConfigTimesOutAfterEightSeconds() {
        ServicesFixture fixture;
        fixture.signIn();
        // Both GETs of /config are held for 60000 ms, far past the limit, so the fake clock alone
        // decides. The count is two because the second call below asks again.
        fixture.demo.server.delayNext("GET", QStringLiteral("/config"), 2, 60000);

        bool timedOut = false;
        // The attempt records a TimeoutError instead of letting it escape the task.
        auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await fixture.services->fetchServerConfig();
            } catch (const TimeoutError&) {
                timedOut = true;
            }
        };
        // The task starts before the clock moves, so the 8000 ms limit counts from here.
        auto running = attempt();
        // At 7999 ms the limit has not run out. One more millisecond reaches 8000, and QTRY_VERIFY
        // then lets events run until the error is caught.
        fixture.clock.advance(std::chrono::milliseconds(7999));
        QVERIFY(!timedOut);
        fixture.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(timedOut);

        // The default hold time falls back to 5 on the same time-out.
        auto minutes = fixture.services->fetchEsperaMinutosPadrao();
        // Advancing a full 8 s times out the second held request the same way, and the fallback of
        // 5 comes back.
        fixture.clock.advance(std::chrono::seconds(8));
        QCOMPARE(test::runTask(std::move(minutes)), 5);
    }

    // A refused remote command does not throw. The status becomes an answer with ok false and a
    // message: the server's detail text when readable, otherwise Erro followed by the status, as
    // with 502.
    void remoteCommandRefusalsBecomeAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("detail text") << 409 << QByteArray(R"({"detail":"Central offline"})")
                                     << QStringLiteral("Central offline");
        QTest::newRow("no readable body") << 502 << QByteArray("<html>") << QStringLiteral("Erro 502");
    }
    void remoteCommandRefusalsBecomeAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        ServicesFixture fixture;
        fixture.signIn();
        fixture.demo.server.respondNext("POST", QStringLiteral("/clientes/4/comando-remoto"), 1, status,
                                        answer);

        // The refusal comes back as a returned value, so no try block is needed around the call.
        const json result = test::runTask(fixture.services->comandoRemoto(4, false));

        QVERIFY(result == (json{{"ok", false}, {"message", message.toStdString()}}));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueWire)
#include "test_catalogue_wire.moc"
