/*
 * Checks how server responses become the client's record types: decoding each record from a JSON
 * object (required keys, type rules, defaults, kept and only-validated keys), the values derived
 * from records (ages, formatted averages, connection states, coordinates), local display of
 * timestamps, and the list and map decoders over raw bodies. Most slots are Qt data-driven pairs:
 * the _data slot adds rows and the matching slot fetches one row per run. Failures are observed as
 * DecodeError message texts through decodeErrorOf, so an empty text means success. The time zone
 * is fixed once in initTestCase, before any slot that reads local time. The byte-direct list
 * decoder is held to the tree-based one by sameBothWays, which requires identical records or
 * identical error text.
 */
#include "errors.h"
#include "models/api_models.h"
#include "models/json_parse.h"
#include "models/timestamp_text.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

using namespace korva;
using nlohmann::json;

// Registers LatLng with Qt's meta-type system; without it QTest::addColumn<LatLng> and
// QFETCH(LatLng, ...) in the coordinate tests do not compile.
Q_DECLARE_METATYPE(korva::LatLng)

namespace {

// Builds an nlohmann value from test text through its UTF-8 bytes. A malformed string throws
// nlohmann's own parse error, not DecodeError, so decodeErrorOf would not catch it; every text
// passed here must be valid JSON.
json parse(const QString& text) {
    return json::parse(text.toStdString());
}

// Decodes `object` as the named record and discards the result.
void decodeAs(const QString& record, const json& object) {
    // Built once, on the first call. Each entry wraps one record's fromJson so a data row can name
    // its record as text. The decoded value is dropped because callers only care whether a
    // DecodeError is thrown.
    static const std::map<QString, std::function<void(const json&)>> decoders = {
        {QStringLiteral("OcorrenciaModel"), [](const json& j) { OcorrenciaModel::fromJson(j); }},
        {QStringLiteral("EventoModel"), [](const json& j) { EventoModel::fromJson(j); }},
        {QStringLiteral("DashboardModel"), [](const json& j) { DashboardModel::fromJson(j); }},
        {QStringLiteral("ClienteModel"), [](const json& j) { ClienteModel::fromJson(j); }},
        {QStringLiteral("ConexaoModel"), [](const json& j) { ConexaoModel::fromJson(j); }},
        {QStringLiteral("IpBloqueadoModel"), [](const json& j) { IpBloqueadoModel::fromJson(j); }},
        {QStringLiteral("CameraModel"), [](const json& j) { CameraModel::fromJson(j); }},
        {QStringLiteral("EstatisticasModel"), [](const json& j) { EstatisticasModel::fromJson(j); }},
        {QStringLiteral("OrdemServicoModel"), [](const json& j) { OrdemServicoModel::fromJson(j); }},
        {QStringLiteral("MapaPontoModel"), [](const json& j) { MapaPontoModel::fromJson(j); }},
        {QStringLiteral("OperadorModel"), [](const json& j) { OperadorModel::fromJson(j); }},
        {QStringLiteral("ClienteSenhasStatusModel"),
         [](const json& j) { ClienteSenhasStatusModel::fromJson(j); }},
    };
    // at() throws std::out_of_range for a name missing from the table, and decodeErrorOf does not
    // catch it, so a misspelt record in a data row fails the slot instead of reading as a decode
    // error.
    decoders.at(record)(object);
}

// Runs the action and returns the DecodeError message, or an empty text when nothing is thrown;
// exceptions of any other type pass through. Callers treat isEmpty() as success.
QString decodeErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DecodeError& e) {
        return e.message();
    }
    return {};
}

// A list decoded from its bytes straight into records, and through nlohmann values as before: the
// same records, or the same error text. `error` is the expected text (or its start), empty when the
// list decodes into `count` records.
template <class T> void sameBothWays(const QByteArray& body, const QString& error, int count) {
    // Both lists start empty and are assigned only when their decode returns, so on an error each
    // stays empty and the expected count is 0.
    QList<T> viaTree;
    QList<T> direct;
    // The tree path: the body is parsed into an nlohmann value, which is then turned into records.
    const QString treeError = decodeErrorOf([&] { viaTree = decodeRecords<T>(korva::decodeList(body)); });
    // The direct path: records are built from the bytes without the intermediate value.
    const QString directError = decodeErrorOf([&] { direct = decodeRecordList<T>(body); });
    // The two texts must match exactly, not just share the expected start, so both paths report
    // the same key and reason. On failure QCOMPARE returns from this helper, not from the calling
    // slot.
    QCOMPARE(directError, treeError);
    // An empty expected error means the list must decode. Otherwise only a prefix is checked,
    // which leaves room for parse errors to carry parser detail after the shared start.
    if (error.isEmpty())
        QVERIFY2(directError.isEmpty(), qPrintable(directError));
    else
        QVERIFY2(directError.startsWith(error), qPrintable(directError));
    // Record equality catches any member the direct path reads differently, which the count alone
    // would miss.
    QVERIFY(direct == viaTree);
    QCOMPARE(direct.size(), qsizetype(count));
}

} // namespace

// Qt test object: moc turns each private slot into a test function. Slots run in declaration
// order, with initTestCase before all the others.
class TestApiModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot, so all local-time expectations below see the same zone
    // whatever the machine's setting.
    void initTestCase() {
        // A zone away from UTC, so "Z" and offsets are told apart from local time.
        qputenv("TZ", "BRT3");
        // Setting TZ alone does not make the C runtime reread it; tzset() applies the new zone to
        // later local-time conversions. The check in idadeSegundos confirms the zone took effect.
        tzset();
    }

    // Every record: a missing required key and a value of the wrong JSON type (kept or only
    // checked) fail the whole decode, naming record and key.
    // Server timestamps as the operator reads them, in local time (this test runs at UTC-3).
    void timestampsForTheOperator_data() {
        // Each row pairs a raw server text with the day/month/year form expected on screen, with
        // the machine at UTC-3.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        // An offset equal to the local one leaves the clock time unchanged.
        QTest::newRow("local offset") << "2026-12-16T11:38:35-03:00"
                                      << "16/12/2026 11:38:35";
        // 14:38 UTC minus three hours gives the 11:38 shown.
        QTest::newRow("utc") << "2026-12-16T14:38:35Z"
                             << "16/12/2026 11:38:35";
        // Fractions of a second are dropped from the display, and a +00:00 offset is treated like
        // Z.
        QTest::newRow("fraction") << "2026-12-16T14:38:35.250+00:00"
                                  << "16/12/2026 11:38:35";
        // 01:00 UTC is 22:00 local on the previous day, so the date moves back as well as the
        // hour.
        QTest::newRow("after midnight utc") << "2026-12-17T01:00:00+00:00"
                                            << "16/12/2026 22:00:00";
        // Without a zone the text is taken as already local. A space between date and time is
        // accepted in place of T.
        QTest::newRow("no zone: local, space instead of T") << "2026-12-16 14:38:35"
                                                            << "16/12/2026 14:38:35";
        // A time with no date, or any text that is not a timestamp, is returned exactly as it
        // came.
        QTest::newRow("hour only") << "14:38:35"
                                   << "14:38:35";
        QTest::newRow("not a date") << "ontem à noite"
                                    << "ontem à noite";
        // Empty input yields empty output rather than a placeholder.
        QTest::newRow("empty") << ""
                               << "";
    }
    void timestampsForTheOperator() {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(formatTimestamp(raw), shown);
    }

    // Each row gives the record to decode, its JSON object, and the exact DecodeError text. Key
    // errors name the record and then, after a dot, the key; the whole-object error has no key
    // part.
    void decodeFailures_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("message");
        QTest::newRow("required missing") << "OcorrenciaModel"
                                          << R"({"codigo_conta": "1"})"
                                          << "OcorrenciaModel.id: campo obrigatório ausente";
        // For a required key, a null value counts as absent and gives the same message as a
        // missing key.
        QTest::newRow("required null") << "OcorrenciaModel"
                                       << R"({"id": null})"
                                       << "OcorrenciaModel.id: campo obrigatório ausente";
        // 3.0 is a JSON float even though its value is whole, so it is not accepted as an integer.
        QTest::newRow("int given as 3.0") << "OcorrenciaModel"
                                          << R"({"id": 3.0})"
                                          << "OcorrenciaModel.id: esperado inteiro";
        QTest::newRow("int given as text") << "OcorrenciaModel"
                                           << R"({"id": "3"})"
                                           << "OcorrenciaModel.id: esperado inteiro";
        // One above the largest signed 64-bit value. The parser can hold it as unsigned, but an
        // int member refuses it.
        QTest::newRow("int beyond 64 bits") << "OcorrenciaModel"
                                            << R"({"id": 9223372036854775808})"
                                            << "OcorrenciaModel.id: esperado inteiro";
        // Keys with a default are still type-checked when present; only absence or null falls back
        // to the default.
        QTest::newRow("defaulted int as float") << "OcorrenciaModel"
                                                << R"({"id": 1, "prioridade": 1.5})"
                                                << "OcorrenciaModel.prioridade: esperado inteiro";
        QTest::newRow("optional string as number") << "OcorrenciaModel"
                                                   << R"({"id": 1, "cliente_nome": 5})"
                                                   << "OcorrenciaModel.cliente_nome: esperado texto";
        // A single text is not wrapped into a one-element list.
        QTest::newRow("list as text") << "OcorrenciaModel"
                                      << R"({"id": 1, "setores": "3"})"
                                      << "OcorrenciaModel.setores: esperado lista";
        // travado_em is sent in the full-object test below without appearing in its expected
        // record, yet its type is still enforced here.
        QTest::newRow("checked key travado_em") << "OcorrenciaModel"
                                                << R"({"id": 1, "travado_em": 5})"
                                                << "OcorrenciaModel.travado_em: esperado texto";
        // A value that is not an object is refused before any key is read, so the message names
        // the record only.
        QTest::newRow("not an object") << "OcorrenciaModel"
                                       << R"([{"id": 1}])"
                                       << "OcorrenciaModel: esperado objeto";
        // The full-object test leaves EventoModel's id and fabricante out of its expected record.
        // These rows pin that both keys are still validated and that id is required.
        QTest::newRow("evento id checked and required") << "EventoModel"
                                                        << R"({"descricao": "x"})"
                                                        << "EventoModel.id: campo obrigatório ausente";
        QTest::newRow("evento fabricante checked") << "EventoModel"
                                                   << R"({"id": 1, "fabricante": true})"
                                                   << "EventoModel.fabricante: esperado texto";
        // A num key takes no text, even one that holds digits.
        QTest::newRow("dashboard num as text") << "DashboardModel"
                                               << R"({"tma_segundos_hoje": "60"})"
                                               << "DashboardModel.tma_segundos_hoje: esperado número";
        // eventos_hoje is likewise absent from the full-object expectation, but it must still be a
        // JSON integer.
        QTest::newRow("dashboard checked int as float") << "DashboardModel"
                                                        << R"({"eventos_hoje": 2.5})"
                                                        << "DashboardModel.eventos_hoje: esperado inteiro";
        // ClienteModel keeps coordinates as text, while MapaPontoModel below wants numbers; each
        // refuses the other's form.
        QTest::newRow("cliente latitude as number") << "ClienteModel"
                                                    << R"({"id": 1, "latitude": -23.5})"
                                                    << "ClienteModel.latitude: esperado texto";
        // Booleans are strict: neither the text true nor the number 1 becomes a bool.
        QTest::newRow("cliente bool as text") << "ClienteModel"
                                              << R"({"id": 1, "flag_ronda": "true"})"
                                              << "ClienteModel.flag_ronda: esperado booleano";
        QTest::newRow("cliente checked ativo") << "ClienteModel"
                                               << R"({"id": 1, "ativo": 1})"
                                               << "ClienteModel.ativo: esperado booleano";
        // A postal code sent as a number is refused, not converted to text.
        QTest::newRow("cliente checked cep") << "ClienteModel"
                                             << R"({"id": 1, "cep": 12345000})"
                                             << "ClienteModel.cep: esperado texto";
        QTest::newRow("conexao porta as text") << "ConexaoModel"
                                               << R"({"porta_local": "9000"})"
                                               << "ConexaoModel.porta_local: esperado inteiro";
        // id is required for a blocked IP even though the full-object test leaves it out of its
        // expected record.
        QTest::newRow("ip bloqueado id required") << "IpBloqueadoModel"
                                                  << R"({"ip": "10.0.0.1"})"
                                                  << "IpBloqueadoModel.id: campo obrigatório ausente";
        QTest::newRow("ip bloqueado checked criado_em") << "IpBloqueadoModel"
                                                        << R"({"id": 1, "criado_em": 0})"
                                                        << "IpBloqueadoModel.criado_em: esperado texto";
        // A camera requires cliente_id even though the full-object test does not set it in its
        // expected record.
        QTest::newRow("camera cliente_id required") << "CameraModel"
                                                    << R"({"id": 1})"
                                                    << "CameraModel.cliente_id: campo obrigatório ausente";
        // An object in place of the days list is refused when decoding, although the days'
        // elements are only checked when read.
        QTest::newRow("estatisticas list as object") << "EstatisticasModel"
                                                     << R"({"eventos_por_dia": {}})"
                                                     << "EstatisticasModel.eventos_por_dia: esperado lista";
        QTest::newRow("ordem checked cliente_id") << "OrdemServicoModel"
                                                  << R"({"id": 1, "cliente_id": "7"})"
                                                  << "OrdemServicoModel.cliente_id: esperado inteiro";
        // Both coordinates of a map point are required. Longitude is present here, so the message
        // names latitude.
        QTest::newRow("mapa latitude required") << "MapaPontoModel"
                                                << R"({"id": 1, "longitude": 0})"
                                                << "MapaPontoModel.latitude: campo obrigatório ausente";
        QTest::newRow("mapa latitude as text") << "MapaPontoModel"
                                               << R"({"id": 1, "latitude": "0", "longitude": 0})"
                                               << "MapaPontoModel.latitude: esperado número";
        QTest::newRow("operador login required") << "OperadorModel"
                                                 << R"({"id": 1, "nome": "Ana"})"
                                                 << "OperadorModel.login: campo obrigatório ausente";
        // permissoes must be an object; an empty array is not taken as an empty set of overrides.
        QTest::newRow("operador permissoes as list")
            << "OperadorModel"
            << R"({"id": 1, "login": "ana", "nome": "Ana", "permissoes": []})"
            << "OperadorModel.permissoes: esperado objeto";
        QTest::newRow("operador checked nivel") << "OperadorModel"
                                                << R"({"id": 1, "login": "ana", "nome": "Ana", "nivel": 2})"
                                                << "OperadorModel.nivel: esperado texto";
        QTest::newRow("senhas bool as text") << "ClienteSenhasStatusModel"
                                             << R"({"ok": "true"})"
                                             << "ClienteSenhasStatusModel.ok: esperado booleano";
        // fabricante is validated but not kept, as the full-object test shows.
        QTest::newRow("senhas checked fabricante") << "ClienteSenhasStatusModel"
                                                   << R"({"fabricante": 1})"
                                                   << "ClienteSenhasStatusModel.fabricante: esperado texto";
    }
    void decodeFailures() {
        QFETCH(QString, record);
        QFETCH(QString, object);
        QFETCH(QString, message);
        // The whole message is compared. parse() runs inside the lambda, so a malformed row would
        // escape as an nlohmann exception rather than show up as a message mismatch.
        QCOMPARE(decodeErrorOf([&] { decodeAs(record, parse(object)); }), message);
    }

    // Absent and null alike give the defaults; checked-only keys may be absent.
    void minimalObjectsTakeDefaults() {
        // The expected value uses designated initializers, so every other member takes its
        // in-class default; the decoder's defaults must equal those.
        const OcorrenciaModel o = OcorrenciaModel::fromJson(parse(QStringLiteral(R"({"id": 7})")));
        QCOMPARE(o, (OcorrenciaModel{.id = 7}));
        // nivel defaults to normal rather than to an empty text.
        QCOMPARE(o.nivel, QStringLiteral("normal"));
        QVERIFY(o.setores.isEmpty());

        // Each defaulted or checked key set to null, travado_em included, must decode exactly as
        // if it were absent.
        const OcorrenciaModel nulls = OcorrenciaModel::fromJson(parse(QStringLiteral(
            R"({"id": 7, "nivel": null, "setores": null, "prioridade": null, "cliente_id": null, "travado_em": null})")));
        QCOMPARE(nulls, o);

        // DashboardModel has no required key, so an empty object decodes.
        const DashboardModel d = DashboardModel::fromJson(json::object());
        // Counters default to 0 and the attention SLA to 120 seconds, while a missing average
        // stays unset, which is not the same as zero.
        QCOMPARE(d.sla_segundos_atencao, 120);
        QVERIFY(!d.tma_segundos_hoje);
        QCOMPARE(d.pendentes, 0);

        // Without an id the connection keeps 0, which the registration check treats as
        // unregistered.
        const ConexaoModel c = ConexaoModel::fromJson(parse(QStringLiteral(R"({"ip": "10.0.0.5"})")));
        QCOMPARE(c.id, 0);
        QVERIFY(!c.temRegistroTcp());

        // A camera is active unless the server says otherwise.
        QVERIFY(CameraModel::fromJson(parse(QStringLiteral(R"({"id": 1, "cliente_id": 2})"))).ativo);

        const OperadorModel op =
            OperadorModel::fromJson(parse(QStringLiteral(R"({"id": 1, "login": "ana", "nome": "Ana"})")));
        // A new operator defaults to active, with neither admin flag set and the default
        // permission set.
        QVERIFY(op.ativo);
        QVERIFY(!op.admin);
        QVERIFY(!op.super_admin);
        QCOMPARE(op.permissoes, OperadorPermissoes::defaults());

        const ClienteModel cl = ClienteModel::fromJson(parse(QStringLiteral(R"({"id": 1})")));
        // The partition defaults to the text 1, not to an empty text.
        QCOMPARE(cl.particao, QStringLiteral("1"));
        QVERIFY(!cl.flag_manutencao && !cl.suprimir_desconexao);

        const OrdemServicoModel os = OrdemServicoModel::fromJson(parse(QStringLiteral(R"({"id": 1})")));
        // A service order defaults to medium priority and open status.
        QCOMPARE(os.prioridade, QStringLiteral("media"));
        QCOMPARE(os.status, QStringLiteral("aberta"));

        const EstatisticasModel e = EstatisticasModel::fromJson(json::object());
        // An absent days list still yields a JSON array, so diaCount() returns 0 instead of
        // failing; the count is unsigned.
        QVERIFY(e.eventos_por_dia.is_array());
        QCOMPARE(e.diaCount(), 0u);

        // Every member of the status record has a default, so an empty object equals a
        // default-built record.
        QCOMPARE(ClienteSenhasStatusModel::fromJson(json::object()), ClienteSenhasStatusModel{});
    }

    // One full object per record: every kept key lands in its member (catches misspelt keys), and
    // unknown keys are ignored.
    void fullObjectsKeepEveryValue() {
        // setores mixes a text and a number, and both arrive as texts. novo_campo is unknown and
        // ignored. travado_em is present in the input but not in the expected record.
        QCOMPARE(
            OcorrenciaModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 41, "cliente_id": 9, "cliente_nome": "Padaria São João", "codigo_conta": "1234",)"
                R"( "fabricante": "jfl", "tipo": "disparo", "status": "aberta", "nivel": "atencao",)"
                R"( "setores": ["B", 2], "observacao_operador": "ligar", "criado_em": "2024-05-10T10:00:00",)"
                R"( "em_espera_ate": "2024-05-10T10:30:00", "prioridade": 3, "operador_travado_id": 5,)"
                R"( "operador_travado_nome": "Ana", "travado_em": "2024-05-10T10:01:00", "novo_campo": [1]})"))),
            (OcorrenciaModel{.id = 41,
                             .cliente_id = 9,
                             .cliente_nome = QStringLiteral("Padaria São João"),
                             .codigo_conta = QStringLiteral("1234"),
                             .fabricante = QStringLiteral("jfl"),
                             .tipo = QStringLiteral("disparo"),
                             .status = QStringLiteral("aberta"),
                             .nivel = QStringLiteral("atencao"),
                             .setores = {QStringLiteral("B"), QStringLiteral("2")},
                             .observacao_operador = QStringLiteral("ligar"),
                             .criado_em = QStringLiteral("2024-05-10T10:00:00"),
                             .em_espera_ate = QStringLiteral("2024-05-10T10:30:00"),
                             .prioridade = 3,
                             .operador_travado_id = 5,
                             .operador_travado_nome = QStringLiteral("Ana")}));

        // id and fabricante are sent but not set in the expected record.
        QCOMPARE(
            EventoModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 1, "cliente_nome": "Loja", "codigo_conta": "77", "timestamp": "2024-05-10T09:00:00Z",)"
                R"( "codigo_cid": "E130", "descricao": "Disparo", "zona": "03", "fabricante": "intelbras"})"))),
            (EventoModel{.cliente_nome = QStringLiteral("Loja"),
                         .codigo_conta = QStringLiteral("77"),
                         .timestamp = QStringLiteral("2024-05-10T09:00:00Z"),
                         .codigo_cid = QStringLiteral("E130"),
                         .descricao = QStringLiteral("Disparo"),
                         .zona = QStringLiteral("03")}));

        // An integer average is accepted for the num key and compared as 75.0. eventos_hoje and
        // ocorrencias_hoje are sent but not expected in the record.
        QCOMPARE(
            DashboardModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "pendentes": 1, "em_espera": 2, "online": 3, "offline": 4, "armadas": 5,)"
                R"( "tma_segundos_hoje": 75, "sla_segundos_atencao": 300, "eventos_hoje": 9, "ocorrencias_hoje": 8})"))),
            (DashboardModel{.pendentes = 1,
                            .em_espera = 2,
                            .online = 3,
                            .offline = 4,
                            .armadas = 5,
                            .tma_segundos_hoje = 75.0,
                            .sla_segundos_atencao = 300}));

        // Every key up to suprimir_desconexao is kept. The keys after it (ativo, mac,
        // ip_referencia, numero, empresa, bairro, cep, flags_label) are sent but not set in the
        // expected record.
        QCOMPARE(
            ClienteModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 3, "codigo_conta": "0101", "nome": "Mercado", "fabricante": "intelbras",)"
                R"( "status_alarme": "armado", "telefones": "11 9999", "cidade": "Campinas", "observacoes": "cão",)"
                R"( "endereco": "Rua A", "particao": "2", "latitude": "-22.9", "longitude": "-47.06",)"
                R"( "palavra_chave": "girassol", "flag_manutencao": true, "flag_viagem": true, "flag_ronda": true,)"
                R"( "suprimir_desconexao": true, "ativo": true, "mac": "AA", "ip_referencia": "1.2.3.4",)"
                R"( "numero": "10", "empresa": "x", "bairro": "Centro", "cep": "13000-000", "flags_label": "M"})"))),
            (ClienteModel{.id = 3,
                          .codigo_conta = QStringLiteral("0101"),
                          .nome = QStringLiteral("Mercado"),
                          .fabricante = QStringLiteral("intelbras"),
                          .status_alarme = QStringLiteral("armado"),
                          .telefones = QStringLiteral("11 9999"),
                          .cidade = QStringLiteral("Campinas"),
                          .observacoes = QStringLiteral("cão"),
                          .endereco = QStringLiteral("Rua A"),
                          .particao = QStringLiteral("2"),
                          .latitude = QStringLiteral("-22.9"),
                          .longitude = QStringLiteral("-47.06"),
                          .palavra_chave = QStringLiteral("girassol"),
                          .flag_manutencao = true,
                          .flag_viagem = true,
                          .flag_ronda = true,
                          .suprimir_desconexao = true}));

        // Every key of a connection is kept, so this object checks the key spelling of each
        // member.
        QCOMPARE(
            ConexaoModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 12, "cliente_id": 3, "cliente_nome": "Mercado", "ip": "10.0.0.9", "fabricante": "jfl",)"
                R"( "status": "online", "codigo_conta_detectada": "0101", "mac_detectado": "AA:BB",)"
                R"( "porta_local": 9010, "conectado_em": "2024-05-10T08:00:00", "ultimo_keepalive": "2024-05-10T08:05:00",)"
                R"( "meio": "ethernet"})"))),
            (ConexaoModel{.id = 12,
                          .cliente_id = 3,
                          .cliente_nome = QStringLiteral("Mercado"),
                          .ip = QStringLiteral("10.0.0.9"),
                          .fabricante = QStringLiteral("jfl"),
                          .status = QStringLiteral("online"),
                          .codigo_conta_detectada = QStringLiteral("0101"),
                          .mac_detectado = QStringLiteral("AA:BB"),
                          .porta_local = 9010,
                          .conectado_em = QStringLiteral("2024-05-10T08:00:00"),
                          .ultimo_keepalive = QStringLiteral("2024-05-10T08:05:00"),
                          .meio = QStringLiteral("ethernet")}));

        // id and criado_em are sent but not set in the expected record.
        QCOMPARE(IpBloqueadoModel::fromJson(parse(QStringLiteral(
                     R"({)"
                     R"( "id": 2, "ip": "10.0.0.7", "mac": "CC", "fabricante": "jfl", "codigo_conta": "55",)"
                     R"( "motivo": "abuso", "criado_em": "2024-05-01T00:00:00"})"))),
                 (IpBloqueadoModel{.ip = QStringLiteral("10.0.0.7"),
                                   .mac = QStringLiteral("CC"),
                                   .fabricante = QStringLiteral("jfl"),
                                   .codigo_conta = QStringLiteral("55"),
                                   .motivo = QStringLiteral("abuso")}));

        // The slashes are JSON-escaped: moc reads "//" inside a raw string as a comment.
        QCOMPARE(
            CameraModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 4, "cliente_id": 3, "local": "Portão", "equipamento": "DVR", "endereco_ip": "10.0.0.2",)"
                R"( "stream_url": "rtsp:\/\/10.0.0.2\/1", "ativo": false})"))),
            (CameraModel{.id = 4,
                         .local = QStringLiteral("Portão"),
                         .equipamento = QStringLiteral("DVR"),
                         .endereco_ip = QStringLiteral("10.0.0.2"),
                         .stream_url = QStringLiteral("rtsp://10.0.0.2/1"),
                         .ativo = false}));

        // The days list is kept as the raw JSON array, so it is compared, with nlohmann equality,
        // against the same text parsed separately.
        QCOMPARE(
            EstatisticasModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "eventos_por_dia": [{"dia": "2024-05-09", "eventos": 3, "ocorrencias": 1}],)"
                R"( "ocorrencias_abertas": 2, "ocorrencias_espera": 1, "ocorrencias_resolvidas_hoje": 6})"))),
            (EstatisticasModel{.eventos_por_dia = parse(QStringLiteral(
                                   R"([{"dia": "2024-05-09", "eventos": 3, "ocorrencias": 1}])")),
                               .ocorrencias_abertas = 2,
                               .ocorrencias_espera = 1,
                               .ocorrencias_resolvidas_hoje = 6}));

        // cliente_id comes last in the object and is not set in the expected record.
        QCOMPARE(
            OrdemServicoModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 8, "cliente_nome": "Mercado", "motivo": "Sensor", "problema": "Falha", "prioridade": "alta",)"
                R"( "tecnico": "Rui", "status": "em_andamento", "observacoes": "levar escada",)"
                R"( "data_agendada": "2024-05-11", "criado_em": "2024-05-09T10:00:00",)"
                R"( "atualizado_em": "2024-05-10T10:00:00", "cliente_id": 3})"))),
            (OrdemServicoModel{.id = 8,
                               .cliente_nome = QStringLiteral("Mercado"),
                               .motivo = QStringLiteral("Sensor"),
                               .problema = QStringLiteral("Falha"),
                               .prioridade = QStringLiteral("alta"),
                               .tecnico = QStringLiteral("Rui"),
                               .status = QStringLiteral("em_andamento"),
                               .observacoes = QStringLiteral("levar escada"),
                               .data_agendada = QStringLiteral("2024-05-11"),
                               .criado_em = QStringLiteral("2024-05-09T10:00:00"),
                               .atualizado_em = QStringLiteral("2024-05-10T10:00:00")}));

        // A longitude sent as the integer -47 is accepted for the num key and stored as -47.0.
        QCOMPARE(
            MapaPontoModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 5, "nome": "Mercado", "codigo_conta": "0101", "latitude": -22.9, "longitude": -47,)"
                R"( "armado": true, "em_alarme": true, "cidade": "Campinas"})"))),
            (MapaPontoModel{.id = 5,
                            .nome = QStringLiteral("Mercado"),
                            .codigo_conta = QStringLiteral("0101"),
                            .latitude = -22.9,
                            .longitude = -47.0,
                            .armado = true,
                            .em_alarme = true,
                            .cidade = QStringLiteral("Campinas")}));

        // A permissoes object overrides only the keys it names. Starting from the defaults and
        // clearing mapa gives the set the decoder must produce from an object holding only mapa
        // set to false.
        OperadorPermissoes::Set semMapa = OperadorPermissoes::defaults();
        semMapa.set(QStringLiteral("mapa"), false);
        // nivel is sent but not set in the expected record.
        QCOMPARE(
            OperadorModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "id": 6, "login": "ana", "nome": "Ana Luísa", "admin": true, "ativo": false, "empresa_id": 2,)"
                R"( "empresa_slug": "acme", "empresa_home_id": 1, "empresa_home_slug": "korva", "super_admin": true,)"
                R"( "permissoes": {"mapa": false}, "nivel": "supervisor"})"))),
            (OperadorModel{.id = 6,
                           .login = QStringLiteral("ana"),
                           .nome = QStringLiteral("Ana Luísa"),
                           .admin = true,
                           .ativo = false,
                           .empresa_id = 2,
                           .empresa_slug = QStringLiteral("acme"),
                           .empresa_home_id = 1,
                           .empresa_home_slug = QStringLiteral("korva"),
                           .super_admin = true,
                           .permissoes = semMapa}));

        // fabricante is sent but not kept in the record.
        QCOMPARE(
            ClienteSenhasStatusModel::fromJson(parse(QStringLiteral(
                R"({)"
                R"( "ok": true, "erro": "sem senha", "tem_acesso_remoto": true, "tem_senha_operacao": true,)"
                R"( "tem_master": true, "tem_instalador": true, "online": true, "comando_remoto_disponivel": true,)"
                R"( "fabricante": "jfl"})"))),
            (ClienteSenhasStatusModel{.ok = true,
                                      .erro = QStringLiteral("sem senha"),
                                      .tem_acesso_remoto = true,
                                      .tem_senha_operacao = true,
                                      .tem_master = true,
                                      .tem_instalador = true,
                                      .online = true,
                                      .comando_remoto_disponivel = true}));
    }

    // Each row's value is placed under setores in an otherwise minimal object.
    void setoresBecomeTexts_data() {
        QTest::addColumn<QString>("setores");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number and text")
            << R"([3, "B"])" << QStringList{QStringLiteral("3"), QStringLiteral("B")};
        // Numbers become their decimal text, and a value beyond 32 bits keeps every digit.
        QTest::newRow("negative and large")
            << R"([-1, 12345678901])" << QStringList{QStringLiteral("-1"), QStringLiteral("12345678901")};
        QTest::newRow("empty") << "[]" << QStringList{};
        // A null list decodes as empty, just like an absent one.
        QTest::newRow("null") << "null" << QStringList{};
        QTest::newRow("accented text") << R"(["Área 1"])" << QStringList{QStringLiteral("Área 1")};
    }
    void setoresBecomeTexts() {
        QFETCH(QString, setores);
        QFETCH(QStringList, expected);
        // The object is built from an nlohmann initializer list, which inserts the parsed row
        // value unchanged.
        const json object = {{"id", 1}, {"setores", parse(setores)}};
        QCOMPARE(OcorrenciaModel::fromJson(object).setores, expected);
    }

    // An int must be a JSON integer; a num takes any number, integers included.
    void intAndNumRules() {
        // -0 is a JSON integer and decodes as 0.
        QCOMPARE(OcorrenciaModel::fromJson(parse(QStringLiteral(R"({"id": -0})"))).id, 0);
        // The largest signed 64-bit value is the top of the accepted range; one more is refused in
        // decodeFailures.
        QCOMPARE(OcorrenciaModel::fromJson(parse(QStringLiteral(R"({"id": 9223372036854775807})"))).id,
                 std::numeric_limits<qint64>::max());
        // 1e2 is a whole number written with an exponent, which makes it a float, so an int key
        // refuses it.
        QVERIFY(!decodeErrorOf([] {
                     OcorrenciaModel::fromJson(parse(QStringLiteral(R"({"id": 1e2})")));
                 }).isEmpty());

        // Integers are valid for num keys, 0 included.
        const MapaPontoModel p =
            MapaPontoModel::fromJson(parse(QStringLiteral(R"({"id": 1, "latitude": 0, "longitude": -47})")));
        QCOMPARE(p.latitude, 0.0);
        QCOMPARE(p.longitude, -47.0);
        // posicao() pairs the two coordinates in latitude, longitude order.
        QCOMPARE(p.posicao(), (LatLng{0.0, -47.0}));

        // A zero average stays set, holding 0.0, and is not treated as absent; tmaFormatado shows
        // it as 0s, while null shows a dash.
        const DashboardModel d =
            DashboardModel::fromJson(parse(QStringLiteral(R"({"tma_segundos_hoje": 0})")));
        QCOMPARE(d.tma_segundos_hoje, std::optional<double>(0.0));
    }

    // Each row gives a connection object and the three values it should derive.
    void conexaoDerivedValues_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("temRegistroTcp");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("bloqueado");
        QTest::newRow("registered online")
            << R"({"id": 3, "ip": "10.0.0.1", "status": "online"})" << true << true << false;
        // Without an id the connection is unregistered, yet bloqueado still follows the status
        // alone.
        QTest::newRow("no id, ip set")
            << R"({"ip": "10.0.0.1", "status": "bloqueado"})" << false << false << true;
        // An id with no ip is not registered either, so registration needs both.
        QTest::newRow("id without ip") << R"({"id": 3, "status": "sem_sinal"})" << false << false << false;
        // A negative id counts as unregistered, so the rule is a positive id, not merely a present
        // one.
        QTest::newRow("negative id") << R"({"id": -1, "ip": "10.0.0.1"})" << false << false << false;
        // Status is compared case-sensitively and without trimming, so Online and a text with a
        // trailing blank match neither state.
        QTest::newRow("status compared exactly")
            << R"({"id": 3, "ip": "x", "status": "Online"})" << true << false << false;
        QTest::newRow("status with blank")
            << R"({"id": 3, "ip": "x", "status": "bloqueado "})" << true << false << false;
    }
    void conexaoDerivedValues() {
        QFETCH(QString, object);
        QFETCH(bool, temRegistroTcp);
        QFETCH(bool, online);
        QFETCH(bool, bloqueado);
        const ConexaoModel c = ConexaoModel::fromJson(parse(object));
        QCOMPARE(c.temRegistroTcp(), temRegistroTcp);
        QCOMPARE(c.online(), online);
        QCOMPARE(c.bloqueado(), bloqueado);
    }

    // The clock is fixed at 2024-05-10 12:00:00 local time (UTC-3, so 15:00:00Z).
    void idadeSegundos_data() {
        // When present is false, criado_em is left unset, which is not the same as an empty text;
        // idade is the expected age in whole seconds.
        QTest::addColumn<QString>("criadoEm");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("idade");
        QTest::newRow("absent") << QString() << false << 0;
        QTest::newRow("empty") << "" << true << 0;
        // Texts that cannot be read as a time, or that name a month that does not exist, give age
        // 0 rather than an error.
        QTest::newRow("unparsable") << "10/05/2024 11:58" << true << 0;
        QTest::newRow("invalid month") << "2024-13-10T11:58:00" << true << 0;
        // Two minutes before the fixed noon clock gives 120 seconds, whether the text uses T or a
        // space.
        QTest::newRow("local time") << "2024-05-10T11:58:00" << true << 120;
        QTest::newRow("space separator") << "2024-05-10 11:58:00" << true << 120;
        // 14:58 UTC is 11:58 at UTC-3, and 17:58 at +03:00 is the same instant, so both give 120.
        QTest::newRow("Z is UTC") << "2024-05-10T14:58:00Z" << true << 120;
        QTest::newRow("offset") << "2024-05-10T17:58:00+03:00" << true << 120;
        // The creation time is 119.876544 seconds before the clock, and the age drops the
        // fraction, giving 119.
        QTest::newRow("microseconds and offset truncate")
            << "2024-05-10T14:58:00.123456+00:00" << true << 119;
        // Half a second after 11:58 is 119.5 seconds before noon, truncated to 119.
        QTest::newRow("half second truncates") << "2024-05-10T11:58:00.5" << true << 119;
        // A creation time at or after the clock gives 0, never a negative age, even when it is
        // only a fraction of a second ahead.
        QTest::newRow("now") << "2024-05-10T12:00:00" << true << 0;
        QTest::newRow("a moment in the future") << "2024-05-10T12:00:01" << true << 0;
        QTest::newRow("future by a fraction") << "2024-05-10T12:00:00.400" << true << 0;
        // A date alone means local midnight of that day, twelve hours before noon: 43200 seconds.
        QTest::newRow("date only is local midnight") << "2024-05-10" << true << 43200;
        // Ages are capped at ten days, 864000 seconds. One second short of that stays 863999, and
        // anything older reads as exactly 864000.
        QTest::newRow("just under ten days") << "2024-04-30T12:00:01" << true << 863999;
        QTest::newRow("ten days") << "2024-04-30T12:00:00" << true << 864000;
        QTest::newRow("eleven days") << "2024-04-29T12:00:00" << true << 864000;
        QTest::newRow("years ago") << "1999-01-01T00:00:00Z" << true << 864000;
    }
    void idadeSegundos() {
        QFETCH(QString, criadoEm);
        QFETCH(bool, present);
        QFETCH(int, idade);
        // The fixed clock is built in local time, at noon on the test day.
        const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
        // Noon local equals 15:00 UTC only when the UTC-3 zone is active, so a failure here points
        // at the environment rather than the age rule.
        QCOMPARE(now.toUTC().time(), QTime(15, 0)); // the zone set in initTestCase is in effect
        OcorrenciaModel o{.id = 1};
        if (present)
            o.criado_em = criadoEm;
        // The clock is passed in, so the result does not depend on when the test runs.
        QCOMPARE(o.idadeSegundos(now), idade);
    }

    // Guards the default clock argument, which the fixed-clock rows above never use.
    void idadeSegundosDefaultsToTheSystemClock() {
        OcorrenciaModel o{.id = 1};
        // Five minutes before now, as ISO text; the text drops the milliseconds.
        o.criado_em = QDateTime::currentDateTime().addSecs(-300).toString(Qt::ISODate);
        // Without an argument the age is measured against the system clock.
        const int idade = o.idadeSegundos();
        // The window allows for the milliseconds lost in the text and for the time spent between
        // the two calls.
        QVERIFY2(idade >= 300 && idade <= 302, qPrintable(QString::number(idade)));
    }

    void tmaFormatado_data() {
        // Each row's tma text is parsed and stored as tma_segundos_hoje; text is the expected
        // display.
        QTest::addColumn<QString>("tma");
        QTest::addColumn<QString>("text");
        // An unset average shows an em dash.
        QTest::newRow("absent") << "null"
                                << "—";
        QTest::newRow("integer zero") << "0"
                                      << "0s";
        // 0.5 rounds up to 1, so halves round away from zero.
        QTest::newRow("half rounds up") << "0.5"
                                        << "1s";
        QTest::newRow("42") << "42"
                            << "42s";
        QTest::newRow("59.4") << "59.4"
                              << "59s";
        // The choice between the seconds-only form and the minutes form is made on the unrounded
        // value: 59.6 is under 60, so it shows 60s rather than 1m 00s.
        QTest::newRow("59.6 stays in seconds") << "59.6"
                                               << "60s";
        QTest::newRow("one minute") << "60"
                                    << "1m 00s";
        QTest::newRow("75.4") << "75.4"
                              << "1m 15s";
        QTest::newRow("75.5 half away from zero") << "75.5"
                                                  << "1m 16s";
        // 125 is 2 minutes and 5 seconds, and the seconds always take two digits.
        QTest::newRow("125 padded") << "125"
                                    << "2m 05s";
        // Minutes and seconds are rounded separately: 119.6 gives 1 whole minute and 59.6 seconds,
        // which rounds to 60, hence 1m 60s.
        QTest::newRow("119.6 rounded separately") << "119.6"
                                                  << "1m 60s";
        // There is no hour unit, so an hour shows as 60 minutes.
        QTest::newRow("an hour") << "3600"
                                 << "60m 00s";
        // The sign is not shown: -30 displays as 30s.
        QTest::newRow("negative") << "-30"
                                  << "30s";
    }
    void tmaFormatado() {
        QFETCH(QString, tma);
        QFETCH(QString, text);
        // The parsed value is stored unchanged, so null reaches the record as an absent average.
        const json object = {{"tma_segundos_hoje", parse(tma)}};
        QCOMPARE(DashboardModel::fromJson(object).tmaFormatado(), text);
    }

    void latLngEquality_data() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<LatLng>("a");
        QTest::addColumn<LatLng>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << LatLng{-23.5, -46.6} << LatLng{-23.5, -46.6} << true;
        QTest::newRow("latitude differs") << LatLng{-23.5, -46.6} << LatLng{-23.4, -46.6} << false;
        QTest::newRow("swapped") << LatLng{1.0, 2.0} << LatLng{2.0, 1.0} << false;
        // Positive and negative zero compare equal, as doubles do.
        QTest::newRow("signed zeros") << LatLng{0.0, -0.0} << LatLng{-0.0, 0.0} << true;
        // A NaN in either coordinate makes a point unequal even to an identical point.
        QTest::newRow("NaN latitude") << LatLng{nan, 1.0} << LatLng{nan, 1.0} << false;
        QTest::newRow("NaN longitude") << LatLng{1.0, nan} << LatLng{1.0, nan} << false;
    }
    void latLngEquality() {
        QFETCH(LatLng, a);
        QFETCH(LatLng, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
        // Only equal points are checked for hashing; the NaN rows carry no such requirement.
        if (equal) {
            // Equal points must hash alike with the default seed and with another seed, signed
            // zeros included, so a hash of the raw bits would fail the signed-zero row.
            QCOMPARE(qHash(a), qHash(b));
            QCOMPARE(qHash(a, 42), qHash(b, 42));
            // Two equal points in a set collapse to one element.
            QCOMPARE(QSet<LatLng>({a, b}).size(), 1);
        }
    }

    void latLngText_data() {
        QTest::addColumn<LatLng>("point");
        QTest::addColumn<QString>("text");
        // Whole values keep a trailing .0, negative zero keeps its sign, and out-of-range
        // coordinates are printed as given.
        QTest::newRow("integral values keep .0") << LatLng{1.0, -48.0} << "LatLng(lat: 1.0, lng: -48.0)";
        QTest::newRow("fractions") << LatLng{-23.55052, -46.633308}
                                   << "LatLng(lat: -23.55052, lng: -46.633308)";
        QTest::newRow("zeros") << LatLng{0.0, -0.0} << "LatLng(lat: 0.0, lng: -0.0)";
        QTest::newRow("not clamped") << LatLng{91.5, 200.0} << "LatLng(lat: 91.5, lng: 200.0)";
        // Very small and very large values switch to exponent form, written exactly as e-7 and
        // e+21.
        QTest::newRow("tiny and huge") << LatLng{1.5e-7, 1e21} << "LatLng(lat: 1.5e-7, lng: 1e+21)";
        // A NaN coordinate is printed as NaN, while the other coordinate prints normally.
        QTest::newRow("NaN") << LatLng{std::numeric_limits<double>::quiet_NaN(), 0.1}
                             << "LatLng(lat: NaN, lng: 0.1)";
    }
    void latLngText() {
        QFETCH(LatLng, point);
        QFETCH(QString, text);
        QCOMPARE(point.toString(), text);
    }

    void decodeList_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("size"); // -1: DecodeError
        QTest::newRow("array") << R"([{"id": 1}, {"id": 2}])" << 2;
        QTest::newRow("empty array") << "[]" << 0;
        // Valid JSON that is not an array, such as an error object, a number or null, decodes as
        // an empty list with no error.
        QTest::newRow("error object") << R"({"detail": "x"})" << 0;
        QTest::newRow("number") << "42" << 0;
        QTest::newRow("null") << "null" << 0;
        // Only bodies that are not JSON at all fail.
        QTest::newRow("empty body") << "" << -1;
        QTest::newRow("html") << "<html>502</html>" << -1;
        QTest::newRow("truncated") << R"([{"id": 1)" << -1;
    }
    void decodeList() {
        QFETCH(QString, body);
        QFETCH(int, size);
        // Each row runs through both overloads, UTF-8 bytes and QString, and the two must agree.
        for (const bool asBytes : {true, false}) {
            json list;
            const QString error = decodeErrorOf(
                [&] { list = asBytes ? korva::decodeList(body.toUtf8()) : korva::decodeList(body); });
            // For failing rows only the presence of a message is checked, not its text.
            if (size < 0) {
                QVERIFY(!error.isEmpty());
                continue;
            }
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(list.is_array());
            // An empty array and a non-array body both give size 0 here, so these rows cannot tell
            // them apart.
            QCOMPARE(list.size(), std::size_t(size));
        }
    }

    void decodeMap_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << R"({"nome": "Joaquim", "n": 1})" << true;
        QTest::newRow("empty object") << "{}" << true;
        // Unlike decodeList, any value that is not an object is an error here, valid JSON or not.
        QTest::newRow("array") << "[]" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("text") << R"("ok")" << false;
        QTest::newRow("not json") << "ok" << false;
        QTest::newRow("empty body") << "" << false;
    }
    void decodeMap() {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        for (const bool asBytes : {true, false}) {
            json map;
            const QString error = decodeErrorOf(
                [&] { map = asBytes ? korva::decodeMap(body.toUtf8()) : korva::decodeMap(body); });
            // Success must match the row exactly, so an unexpected failure and an unexpected
            // success are both caught.
            QCOMPARE(error.isEmpty(), ok);
            // A decoded map must equal nlohmann's parse of the same text.
            if (ok)
                QVERIFY(map == parse(body));
        }
    }

    void decodedTextsAreUtf8() {
        // The body is encoded to UTF-8 and decoded back, and the accented letters and the dash
        // must survive unchanged.
        const QString body = QStringLiteral(R"([{"id": 1, "cliente_nome": "Açougue Irmãos — 24h"}])");
        const QList<OcorrenciaModel> list = decodeRecords<OcorrenciaModel>(korva::decodeList(body.toUtf8()));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().cliente_nome, QStringLiteral("Açougue Irmãos — 24h"));
        // A byte sequence that is not valid UTF-8 inside a text makes the list decode fail.
        QVERIFY(!decodeErrorOf([] { korva::decodeList(QByteArray("[\"\xC3\x28\"]")); }).isEmpty());
    }

    // The server's JSON keeps its number kinds (3 an integer, 3.0 not), a repeated key its last
    // value, and nesting beyond the limit is refused instead of exhausting the stack.
    void parsedValuesKeepTheirKindsAndDepthIsBounded() {
        // parseJson keeps each number's kind: 3 as integer, 3.0 as float, -7 as signed, and the
        // largest unsigned 64-bit value as unsigned. k appears twice.
        const json parsed = parseJson(R"({"i": 3, "f": 3.0, "n": -7, "u": 18446744073709551615,
                                          "s": "a\u00e7", "b": true, "z": null, "k": 1, "k": 2})");
        QVERIFY(parsed.at("i").is_number_integer() && !parsed.at("i").is_number_float());
        QVERIFY(parsed.at("f").is_number_float());
        QCOMPARE(parsed.at("n").get<qint64>(), -7);
        QVERIFY(parsed.at("u").is_number_unsigned());
        // The escaped character comes back as its UTF-8 bytes in the std::string.
        QCOMPARE(parsed.at("s").get<std::string>(), std::string("a\xC3\xA7"));
        QVERIFY(parsed.at("b").get<bool>() && parsed.at("z").is_null());
        // When a key is repeated, the last value is kept.
        QCOMPARE(parsed.at("k").get<int>(), 2);
        // The whole value equals nlohmann's parse of the same object written with k only once.
        QVERIFY(parsed == json::parse(R"({"i":3,"f":3.0,"n":-7,"u":18446744073709551615,"s":"a\u00e7",
                                         "b":true,"z":null,"k":2})"));

        // Builds depth nested empty arrays: depth opening brackets followed by as many closing
        // ones.
        const auto nested = [](qsizetype depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        // Exactly kMaxJsonDepth levels are accepted and one more is refused, so the limit is
        // inclusive.
        QVERIFY(parseJson(nested(kMaxJsonDepth)).is_array());
        QVERIFY(!decodeErrorOf([&] { parseJson(nested(kMaxJsonDepth + 1)); }).isEmpty());
        // A far deeper body passed to decodeList must also fail with a DecodeError rather than
        // recurse until the stack runs out.
        QVERIFY(!decodeErrorOf([&] { korva::decodeList(nested(100000)); }).isEmpty());
        // For an unbalanced, deeply opened body, tryParseJson must report failure through a false
        // result rather than by throwing.
        QVERIFY(!tryParseJson(QByteArray(100000, '{')));
    }

    void decodeRecordsKeepsOrderAndFailsAsAWhole() {
        // Records come out in array order, not sorted by id.
        const QList<OcorrenciaModel> list =
            decodeRecords<OcorrenciaModel>(parse(QStringLiteral(R"([{"id": 3}, {"id": 1}, {"id": 2}])")));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, 3);
        QCOMPARE(list[1].id, 1);
        QCOMPARE(list[2].id, 2);

        // An empty array yields an empty list without error.
        QVERIFY(decodeRecords<EventoModel>(json::array()).isEmpty());
        // An element that is not an object fails the whole list, and the message gives its
        // zero-based index; null counts as not an object.
        QCOMPARE(
            decodeErrorOf([] { decodeRecords<OcorrenciaModel>(parse(QStringLiteral(R"([{"id": 1}, 5])"))); }),
            QStringLiteral("OcorrenciaModel[1]: esperado objeto"));
        QCOMPARE(decodeErrorOf(
                     [] { decodeRecords<OcorrenciaModel>(parse(QStringLiteral(R"([{"id": 1}, null])"))); }),
                 QStringLiteral("OcorrenciaModel[1]: esperado objeto"));
        // A key error inside an element is reported with the record name and the key, but without
        // the index.
        QCOMPARE(decodeErrorOf([] {
                     decodeRecords<OcorrenciaModel>(parse(QStringLiteral(R"([{"id": 1}, {"id": "2"}])")));
                 }),
                 QStringLiteral("OcorrenciaModel.id: esperado inteiro"));
    }

    // The big lists go from simdjson's DOM to their records without nlohmann values: every rule of
    // the records holds the same way (types, null as absent, integer range, repeated keys, depth).
    void listsDecodeTheSameWithoutTheTree_data() {
        // Each row gives the record, the raw body, the expected start of the error (empty when
        // decoding succeeds), and the record count on success.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("count");
        // The start of the parse-failure text. The detail that follows depends on the parser, so
        // rows match only this prefix.
        const QString notJson = QStringLiteral("Resposta do servidor não é JSON válido (");
        // A full object, a minimal one and one with every key null, all of which must decode alike
        // on both paths.
        QTest::newRow("conexoes full, minimal and all null")
            << "ConexaoModel"
            << QByteArray(
                   R"([{"id": 12, "cliente_id": 3, "cliente_nome": "Mercado", "ip": "10.0.0.9",)"
                   R"( "fabricante": "jfl", "status": "online", "codigo_conta_detectada": "0101",)"
                   R"( "mac_detectado": "AA:BB", "porta_local": 9010, "conectado_em": "2024-05-10T08:00:00",)"
                   R"( "ultimo_keepalive": "2024-05-10T08:05:00", "meio": "ethernet"}, {"ip": "10.0.0.5"},)"
                   R"( {"id": null, "cliente_id": null, "cliente_nome": null, "ip": null, "meio": null}])")
            << "" << 3;
        // Texts repeated from record to record are shared; a text never leaks into the next record.
        QTest::newRow("repeated, changing and vanishing texts")
            << "ConexaoModel"
            << QByteArray(
                   R"([{"status": "online", "meio": "GPRS"}, {"status": "online", "meio": "GPRS"},)"
                   R"( {"status": "", "meio": "Ethernet"}, {"meio": null}, {"status": "online", "meio": ""},)"
                   R"( {"status": "bloqueado", "meio": "GPRS"}])")
            << "" << 6;
        // Keys come in a different order in each record, so the direct path cannot rely on one
        // record's key order for the next.
        QTest::newRow("keys in another order in every record")
            << "ConexaoModel"
            << QByteArray(R"([{"id": 1, "ip": "a", "status": "online"}, {"status": "x", "ip": "b", "id": 2},)"
                          R"( {"meio": "m", "id": 3}, {"id": 4, "ip": "a"}])")
            << "" << 4;
        // An error in a later element fails the whole list; since no list is assigned, the count
        // stays 0.
        QTest::newRow("int as text") << "ConexaoModel"
                                     << QByteArray(R"([{"id": 1}, {"porta_local": "9000"}])")
                                     << "ConexaoModel.porta_local: esperado inteiro" << 0;
        QTest::newRow("required null") << "OcorrenciaModel" << QByteArray(R"([{"id": null}])")
                                       << "OcorrenciaModel.id: campo obrigatório ausente" << 0;
        QTest::newRow("required absent")
            << "OcorrenciaModel" << QByteArray(R"([{"id": 1}, {"codigo_conta": "1"}])")
            << "OcorrenciaModel.id: campo obrigatório ausente" << 0;
        // Both ends of the signed 64-bit range, -0, and a negative value for a defaulted int are
        // all accepted.
        QTest::newRow("int extremes")
            << "OcorrenciaModel"
            << QByteArray(R"([{"id": 9223372036854775807}, {"id": -9223372036854775808},)"
                          R"( {"id": -0}, {"id": 0, "prioridade": -1}])")
            << "" << 4;
        QTest::newRow("int beyond 64 bits")
            << "OcorrenciaModel" << QByteArray(R"([{"id": 9223372036854775808}])")
            << "OcorrenciaModel.id: esperado inteiro" << 0;
        // 2^64 overflows even the unsigned form, so it fails as a parse error rather than a type
        // error, with the same text on both paths.
        QTest::newRow("int beyond unsigned 64 bits is no JSON number here")
            << "OcorrenciaModel" << QByteArray(R"([{"id": 18446744073709551616}])") << notJson << 0;
        // The unsigned maximum parses, but it is beyond the signed range of an int member.
        QTest::newRow("unsigned max") << "OcorrenciaModel" << QByteArray(R"([{"id": 18446744073709551615}])")
                                      << "OcorrenciaModel.id: esperado inteiro" << 0;
        QTest::newRow("3.0 as int") << "OcorrenciaModel" << QByteArray(R"([{"id": 3.0}])")
                                    << "OcorrenciaModel.id: esperado inteiro" << 0;
        QTest::newRow("1e2 as int") << "OcorrenciaModel" << QByteArray(R"([{"id": 1e2}])")
                                    << "OcorrenciaModel.id: esperado inteiro" << 0;
        QTest::newRow("optional text as number")
            << "OcorrenciaModel" << QByteArray(R"([{"id": 1, "cliente_nome": 5}])")
            << "OcorrenciaModel.cliente_nome: esperado texto" << 0;
        QTest::newRow("checked key") << "OcorrenciaModel" << QByteArray(R"([{"id": 1, "travado_em": 5}])")
                                     << "OcorrenciaModel.travado_em: esperado texto" << 0;
        // With repeated keys the last value wins, whether it is null replacing a text or a text
        // replacing null.
        QTest::newRow("repeated key: the last counts")
            << "OcorrenciaModel"
            << QByteArray(R"([{"id": 1, "id": 2, "cliente_nome": "a", "cliente_nome": null, "nivel": null,)"
                          R"( "nivel": "atencao"}, {"id": 3}])")
            << "" << 2;
        QTest::newRow("repeated key: the last is of the wrong type")
            << "OcorrenciaModel" << QByteArray(R"([{"id": 1, "id": "x"}])")
            << "OcorrenciaModel.id: esperado inteiro" << 0;
        // setores holds numbers of every size, a bool, null, an object, an array and an escaped
        // text, and both paths must turn them into the same texts. The empty and null lists give
        // none.
        QTest::newRow("setores of every kind")
            << "OcorrenciaModel"
            << QByteArray(
                   R"([{"id": 1, "setores": [3, "B", -1.5, 1e300, 12345678901, true, null, {"a": [1]}, [2],)"
                   " \"\\u00c1rea \\\"1\\\"\"]}, {\"id\": 2, \"setores\": []}, {\"id\": 3, \"setores\": "
                   "null}]")
            << "" << 3;
        QTest::newRow("setores as text") << "OcorrenciaModel" << QByteArray(R"([{"id": 1, "setores": "3"}])")
                                         << "OcorrenciaModel.setores: esperado lista" << 0;
        // The parser catches invalid UTF-8, so the error is the parse-failure text rather than a
        // key error.
        QTest::newRow("invalid UTF-8")
            << "OcorrenciaModel" << QByteArray("[{\"id\": 1, \"cliente_nome\": \"\xC3\x28\"}]") << notJson
            << 0;
        // The outer array and the record object take two levels, so kMaxJsonDepth - 2 brackets
        // inside setores reach the limit exactly, and kMaxJsonDepth - 1 in the next row goes one
        // level past it.
        QTest::newRow("depth at the limit")
            << "OcorrenciaModel"
            << QByteArray("[{\"id\": 1, \"setores\": " + QByteArray(kMaxJsonDepth - 2, '[') +
                          QByteArray(kMaxJsonDepth - 2, ']') + "}]")
            << "" << 1;
        QTest::newRow("depth beyond the limit")
            << "OcorrenciaModel"
            << QByteArray("[{\"id\": 1, \"setores\": " + QByteArray(kMaxJsonDepth - 1, '[') +
                          QByteArray(kMaxJsonDepth - 1, ']') + "}]")
            << notJson << 0;
        QTest::newRow("truncated") << "OcorrenciaModel" << QByteArray(R"([{"id": 1})") << notJson << 0;
        QTest::newRow("empty body") << "OcorrenciaModel" << QByteArray() << notJson << 0;
        // Valid JSON that is not an array yields no records and no error, as with decodeList.
        QTest::newRow("error object is no list")
            << "OcorrenciaModel" << QByteArray(R"({"detail": "x"})") << "" << 0;
        QTest::newRow("null is no list") << "OcorrenciaModel" << QByteArray("null") << "" << 0;
        QTest::newRow("element not an object") << "OcorrenciaModel" << QByteArray(R"([{"id": 1}, 5])")
                                               << "OcorrenciaModel[1]: esperado objeto" << 0;
        // A null element is reported with its index, here 0.
        QTest::newRow("null element")
            << "OcorrenciaModel" << QByteArray("[null]") << "OcorrenciaModel[0]: esperado objeto" << 0;
        QTest::newRow("evento id required") << "EventoModel" << QByteArray(R"([{"descricao": "x"}])")
                                            << "EventoModel.id: campo obrigatório ausente" << 0;
        QTest::newRow("evento checked fabricante")
            << "EventoModel" << QByteArray(R"([{"id": 1, "fabricante": true}])")
            << "EventoModel.fabricante: esperado texto" << 0;
        QTest::newRow("eventos")
            << "EventoModel"
            << QByteArray(R"([{"id": 1, "cliente_nome": "Loja", "zona": "03", "descricao": "Disparo"},)"
                          R"( {"id": 2, "zona": "03", "descricao": "Disparo"}])")
            << "" << 2;
        // Covers escaped quotes, unicode escapes including a surrogate pair, raw accented bytes, a
        // null defaulted key and an unknown empty key, which is ignored.
        QTest::newRow("clientes with escapes and accents")
            << "ClienteModel"
            << QByteArray("[{\"id\": 3, \"nome\": \"A\\u00e7ougue \\\"Irm\\u00e3os\\\" \\ud83d\\ude00\", "
                          "\"cidade\": \"São Paulo\","
                          R"( "particao": null, "flag_ronda": true, "ativo": false, "cep": "1", "": 1}])")
            << "" << 1;
        QTest::newRow("cliente bool as text")
            << "ClienteModel" << QByteArray(R"([{"id": 1, "flag_ronda": "true"}])")
            << "ClienteModel.flag_ronda: esperado booleano" << 0;
        // Num keys accept a negative integer, a huge float, the unsigned maximum and negative
        // zero.
        QTest::newRow("mapa numbers")
            << "MapaPontoModel"
            << QByteArray(R"([{"id": 1, "latitude": -23, "longitude": 1.5e300},)"
                          R"( {"id": 2, "latitude": 18446744073709551615, "longitude": -0.0}])")
            << "" << 2;
        QTest::newRow("mapa num as text")
            << "MapaPontoModel" << QByteArray(R"([{"id": 1, "latitude": "0", "longitude": 0}])")
            << "MapaPontoModel.latitude: esperado número" << 0;
        QTest::newRow("operador permissoes")
            << "OperadorModel"
            << QByteArray(R"([{"id": 1, "login": "ana", "nome": "Ana", "permissoes": {"clientes": false}}])")
            << "" << 1;
        QTest::newRow("operador permissoes as list")
            << "OperadorModel"
            << QByteArray(R"([{"id": 1, "login": "ana", "nome": "Ana", "permissoes": []}])")
            << "OperadorModel.permissoes: esperado objeto" << 0;
        // A day element that is not an object is kept when decoding, since days are only checked
        // when read.
        QTest::newRow("estatisticas days kept")
            << "EstatisticasModel" << QByteArray(R"([{"eventos_por_dia": [{"dia": "x", "eventos": 3}, 7]}])")
            << "" << 1;
        // One record with 300 unknown keys before cliente_nome, then one with its keys reversed;
        // the known keys must still be found in both.
        QByteArray wide = R"([{"id": 1)";
        for (int i = 0; i < 300; ++i)
            wide += ", \"extra" + QByteArray::number(i) + "\": " + QByteArray::number(i);
        wide += R"(, "cliente_nome": "fim"}, {"cliente_nome": "x", "id": 2}])";
        QTest::newRow("hundreds of keys") << "OcorrenciaModel" << wide << "" << 2;
        // Thousands of texts, recurring and not, beside long, accented and empty ones, in the same member
        // from record to record.
        QByteArray many = "[";
        // 3000 connection records whose names depend on the index. Multiples of 5 get an escaped
        // accented name, other multiples of 7 a 300-character run, other multiples of 11 an empty
        // text, and the rest a plain numbered name.
        for (int i = 0; i < 3000; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray nome = i % 5 == 0    ? "Jos\\u00e9 " + n
                                    : i % 7 == 0  ? QByteArray(300, 'x') + n
                                    : i % 11 == 0 ? QByteArray()
                                                  : "Cliente " + n;
            // Status is bloqueado for multiples of 3, 0 included, and online otherwise, so the
            // same two texts recur throughout.
            const QByteArray status = i % 3 ? "online" : "bloqueado";
            // A comma precedes every record except the first.
            many += QByteArray(i ? ", " : "") + "{\"id\": " + n + ", \"cliente_nome\": \"" + nome +
                    "\", \"ip\": \"10.0." + n + "\", \"status\": \"" + status + "\"}";
        }
        many += "]";
        QTest::newRow("thousands of texts") << "ConexaoModel" << many << "" << 3000;
    }
    void listsDecodeTheSameWithoutTheTree() {
        QFETCH(QString, record);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, count);
        // Maps each record name to its instantiation of sameBothWays, so rows can choose the type
        // by text.
        static const std::map<QString, std::function<void(const QByteArray&, const QString&, int)>> kinds = {
            {QStringLiteral("OcorrenciaModel"), sameBothWays<OcorrenciaModel>},
            {QStringLiteral("EventoModel"), sameBothWays<EventoModel>},
            {QStringLiteral("ClienteModel"), sameBothWays<ClienteModel>},
            {QStringLiteral("ConexaoModel"), sameBothWays<ConexaoModel>},
            {QStringLiteral("MapaPontoModel"), sameBothWays<MapaPontoModel>},
            {QStringLiteral("OperadorModel"), sameBothWays<OperadorModel>},
            {QStringLiteral("EstatisticasModel"), sameBothWays<EstatisticasModel>},
        };
        // at() throws for a name absent from the table. This is the slot's last statement, so a
        // QCOMPARE failure that returns from the helper skips nothing.
        kinds.at(record)(body, error, count);
    }

    // A repeated key's last value, read straight from the bytes (the tree path is checked above
    // against this same rule).
    void repeatedKeyKeepsTheLastValue() {
        // id repeats with 2 last, and cliente_nome is first a text and then null.
        const QList<OcorrenciaModel> list = decodeRecordList<OcorrenciaModel>(
            QByteArray(R"([{"id": 1, "id": 2, "cliente_nome": "a", "cliente_nome": null}])"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].id, 2);
        // The final null leaves cliente_nome unset rather than holding the earlier text.
        QVERIFY(!list[0].cliente_nome);
    }

    // Texts counted while their list is decoded, or kept for the process when they recur: each one
    // outlives the list and changes alone.
    void listTextsOutliveTheListAndChangeAlone() {
        // Copies taken inside the block must stay valid after the decoded list is destroyed.
        QString first;
        QString second;
        QString status;
        {
            const QList<ConexaoModel> list = decodeRecordList<ConexaoModel>(QByteArray(
                R"([{"ip": "10.0.0.1", "status": "online"}, {"ip": "10.0.0.2", "status": "online"},)"
                R"( {"ip": "10.0.0.3", "status": "online"}])"));
            QCOMPARE(list.size(), 3);
            first = list[0].ip;
            second = list[1].ip;
            status = list[2].status;
        }
        // Appending to one copy must change no other text, wherever their data came from.
        first += QStringLiteral("0");
        QCOMPARE(first, QStringLiteral("10.0.0.10"));
        QCOMPARE(second, QStringLiteral("10.0.0.2"));
        second.clear();
        first.append(QStringLiteral(" e mais"));
        QCOMPARE(first, QStringLiteral("10.0.0.10 e mais"));
        // Writing through operator[] detaches this copy of the recurring status text from any data
        // it shares.
        status[0] = u'O';
        QCOMPARE(status, QStringLiteral("Online"));
        // A later decode must still produce the lowercase status, so the write above must not have
        // reached a text reused between lists.
        const QList<ConexaoModel> again =
            decodeRecordList<ConexaoModel>(QByteArray(R"([{"status": "online"}, {"status": "online"}])"));
        QCOMPARE(again[1].status, QStringLiteral("online"));
    }

    // Days are only checked to be objects when read.
    void estatisticasDaysCheckedWhenRead() {
        // A day that is not an object is accepted when decoding and counted.
        const EstatisticasModel e = EstatisticasModel::fromJson(
            parse(QStringLiteral(R"({"eventos_por_dia": [{"dia": "2024-05-09", "eventos": 3}, 7]})")));
        QCOMPARE(e.diaCount(), 2u);
        // dia() returns the element as a JSON object whose keys can be read directly.
        QCOMPARE(e.dia(0).at("eventos").get<int>(), 3);
        // Reading the bad element throws, and the message names the list and the element's index.
        QCOMPARE(decodeErrorOf([&] { e.dia(1); }),
                 QStringLiteral("EstatisticasModel.eventos_por_dia[1]: esperado objeto"));
    }
};

// Creates a core application without a GUI and runs every slot of the class.
QTEST_GUILESS_MAIN(TestApiModels)
#include "test_api_models.moc"
