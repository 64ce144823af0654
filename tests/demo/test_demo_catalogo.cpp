// The demo back end's catalogue: every monitoring and administration resource over real HTTP, the
// occurrence life cycle with its pushes, and the typing the console's records rely on.

#include "clientes_seed.h"
#include "csv_field.h"
#include "demo_http.h"
#include "demo_server.h"

#include <QElapsedTimer>
#include <QTest>

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

using korva::demo::DemoOptions;
using korva::demo::DemoServer;
using nlohmann::json;
using namespace Qt::StringLiterals;

// Compares two values by their compact JSON dumps, so a failure prints both sides as text. Each
// side is first wrapped in json, so a std::size_t, a qint64 or a C string can be compared with a
// member of an answer; for example, painel["pendentes"] against abertas.size() compares two JSON
// numbers.
#define COMPARE_JSON(actual, expected)                                                                       \
    QCOMPARE(QString::fromStdString(json(actual).dump()), QString::fromStdString(json(expected).dump()))

namespace {

// --- Typing of the records: ints are JSON integers, texts are strings, no number in a string. ---

enum class T { Int, Num, Str, Bool, List, Obj };

// One typing rule: the key, the JSON type its value must have, and whether the key must be present
// and not null.
struct Regra {
    const char* chave;
    T tipo;
    bool obrigatoria = false;
};
using Regras = std::vector<Regra>;

// T::Num also accepts integers, while T::Int rejects a floating value; for example, 1.0 parsed
// from an answer fails T::Int and passes T::Num.
bool temTipo(const json& v, T t) {
    switch (t) {
    case T::Int:
        return v.is_number_integer();
    case T::Num:
        return v.is_number();
    case T::Str:
        return v.is_string();
    case T::Bool:
        return v.is_boolean();
    case T::List:
        return v.is_array();
    case T::Obj:
        return v.is_object();
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// The first broken rule, or an empty text. Absent and null are alike for optional keys.
QString violacao(const json& obj, const Regras& regras) {
    // A value that is not an object fails before any rule is tried, and its whole dump becomes the
    // message.
    if (!obj.is_object())
        return u"não é um objeto: "_s + QString::fromStdString(obj.dump());
    for (const Regra& r : regras) {
        const auto it = obj.find(r.chave);
        const bool ausente = it == obj.end() || it->is_null();
        // An absent or null key fails only when the rule marks it required, and a present key
        // fails only when its type is wrong. For example, {"id":null} under the ocorrencia rules
        // fails on id, while {"id":3,"cliente_id":null} passes. Rules are tried in table order, so
        // only the first failure is reported.
        if (ausente ? r.obrigatoria : !temTipo(*it, r.tipo))
            return QString::fromLatin1(r.chave) + u" em "_s + QString::fromStdString(obj.dump()).left(300);
    }
    // An empty text means every rule held. Keys that the rules do not name are not checked at all.
    return {};
}

// Maps each schema name used by recordsAreTyped and scaledConnectionsAreServed to its rules. As a
// function-local static, the table is built on the first call and shared by every later one.
const std::map<QString, Regras>& esquemas() {
    static const std::map<QString, Regras> tabela = {
        {u"ocorrencia"_s,
         {{"id", T::Int, true},
          {"cliente_id", T::Int},
          {"cliente_nome", T::Str},
          {"codigo_conta", T::Str},
          {"fabricante", T::Str},
          {"tipo", T::Str},
          {"status", T::Str},
          {"nivel", T::Str},
          {"setores", T::List},
          {"observacao_operador", T::Str},
          {"criado_em", T::Str},
          {"em_espera_ate", T::Str},
          {"prioridade", T::Int},
          {"operador_travado_id", T::Int},
          {"operador_travado_nome", T::Str},
          {"travado_em", T::Str}}},
        {u"evento"_s,
         {{"id", T::Int, true},
          {"cliente_nome", T::Str},
          {"codigo_conta", T::Str},
          {"timestamp", T::Str},
          {"codigo_cid", T::Str},
          {"descricao", T::Str},
          {"zona", T::Str},
          {"fabricante", T::Str}}},
        {u"dashboard"_s,
         {{"pendentes", T::Int, true},
          {"em_espera", T::Int, true},
          {"online", T::Int, true},
          {"offline", T::Int, true},
          {"armadas", T::Int, true},
          {"tma_segundos_hoje", T::Num},
          {"sla_segundos_atencao", T::Int, true},
          {"eventos_hoje", T::Int, true},
          {"ocorrencias_hoje", T::Int, true}}},
        {u"cliente"_s,
         {{"id", T::Int, true},
          {"codigo_conta", T::Str, true},
          {"nome", T::Str, true},
          {"fabricante", T::Str, true},
          {"status_alarme", T::Str},
          {"telefones", T::Str},
          {"cidade", T::Str},
          {"observacoes", T::Str},
          {"endereco", T::Str},
          {"particao", T::Str},
          {"latitude", T::Str},
          {"longitude", T::Str},
          {"palavra_chave", T::Str},
          {"flag_manutencao", T::Bool},
          {"flag_viagem", T::Bool},
          {"flag_ronda", T::Bool},
          {"suprimir_desconexao", T::Bool},
          {"ativo", T::Bool},
          {"mac", T::Str},
          {"ip_referencia", T::Str},
          {"numero", T::Str},
          {"empresa", T::Str},
          {"bairro", T::Str},
          {"cep", T::Str},
          {"flags_label", T::Str}}},
        {u"conexao"_s,
         {{"id", T::Int, true},
          {"cliente_id", T::Int},
          {"cliente_nome", T::Str},
          {"ip", T::Str, true},
          {"fabricante", T::Str, true},
          {"status", T::Str, true},
          {"codigo_conta_detectada", T::Str},
          {"mac_detectado", T::Str},
          {"porta_local", T::Int},
          {"conectado_em", T::Str},
          {"ultimo_keepalive", T::Str},
          {"meio", T::Str}}},
        {u"bloqueado"_s,
         {{"id", T::Int, true},
          {"ip", T::Str, true},
          {"mac", T::Str},
          {"fabricante", T::Str, true},
          {"codigo_conta", T::Str},
          {"motivo", T::Str},
          {"criado_em", T::Str}}},
        {u"camera"_s,
         {{"id", T::Int, true},
          {"cliente_id", T::Int, true},
          {"local", T::Str},
          {"equipamento", T::Str},
          {"endereco_ip", T::Str},
          {"stream_url", T::Str},
          {"ativo", T::Bool}}},
        {u"estatisticas"_s,
         {{"eventos_por_dia", T::List, true},
          {"ocorrencias_abertas", T::Int, true},
          {"ocorrencias_espera", T::Int, true},
          {"ocorrencias_resolvidas_hoje", T::Int, true}}},
        {u"dia"_s, {{"dia", T::Str, true}, {"eventos", T::Num, true}, {"ocorrencias", T::Num, true}}},
        {u"ordem"_s,
         {{"id", T::Int, true},
          {"cliente_id", T::Int},
          {"cliente_nome", T::Str},
          {"motivo", T::Str},
          {"problema", T::Str},
          {"prioridade", T::Str},
          {"tecnico", T::Str},
          {"status", T::Str},
          {"observacoes", T::Str},
          {"data_agendada", T::Str},
          {"criado_em", T::Str},
          {"atualizado_em", T::Str}}},
        {u"mapa"_s,
         {{"id", T::Int, true},
          {"nome", T::Str},
          {"codigo_conta", T::Str},
          {"latitude", T::Num, true},
          {"longitude", T::Num, true},
          {"armado", T::Bool},
          {"em_alarme", T::Bool},
          {"cidade", T::Str}}},
        {u"operador"_s,
         {{"id", T::Int, true},
          {"login", T::Str, true},
          {"nome", T::Str, true},
          {"admin", T::Bool},
          {"ativo", T::Bool},
          {"empresa_id", T::Int},
          {"empresa_slug", T::Str},
          {"empresa_home_id", T::Int},
          {"empresa_home_slug", T::Str},
          {"super_admin", T::Bool},
          {"permissoes", T::Obj},
          {"nivel", T::Str}}},
        {u"senhas"_s,
         {{"ok", T::Bool, true},
          {"erro", T::Str},
          {"tem_acesso_remoto", T::Bool, true},
          {"tem_senha_operacao", T::Bool, true},
          {"tem_master", T::Bool, true},
          {"tem_instalador", T::Bool, true},
          {"online", T::Bool, true},
          {"comando_remoto_disponivel", T::Bool, true},
          {"fabricante", T::Str}}},
        {u"contato"_s,
         {{"id", T::Int, true},
          {"nome", T::Str, true},
          {"telefone", T::Str},
          {"ramal", T::Str},
          {"celular", T::Str},
          {"local", T::Str},
          {"email", T::Str}}},
        {u"usuario"_s,
         {{"id", T::Int, true},
          {"codigo_usuario", T::Str, true},
          {"nome", T::Str, true},
          {"telefone", T::Str},
          {"celular", T::Str},
          {"palavra_chave", T::Str},
          {"ativo", T::Bool}}},
        {u"zona"_s,
         {{"id", T::Int, true}, {"numero", T::Int, true}, {"nome", T::Str, true}, {"equipamento", T::Str}}},
        {u"setor"_s,
         {{"id", T::Int, true},
          {"nome", T::Str, true},
          {"zona_inicio", T::Int, true},
          {"zona_fim", T::Int, true}}},
        {u"info"_s,
         {{"flags_label", T::Str},
          {"endereco", T::Str},
          {"numero", T::Str},
          {"cidade", T::Str},
          {"telefones", T::Str},
          {"palavra_chave", T::Str},
          {"empresa", T::Str}}},
        {u"cliente_conexao"_s, {{"status", T::Str, true}, {"ip", T::Str}, {"ultimo", T::Str}}},
        {u"ocorrencia_evento"_s,
         {{"disparo", T::Bool, true},
          {"descricao", T::Str, true},
          {"hora", T::Str, true},
          {"cid", T::Str, true},
          {"zona", T::Str, true},
          {"via", T::Str, true}}},
        {u"log"_s, {{"acao", T::Str, true}, {"detalhe", T::Str}, {"criado_em", T::Str, true}}},
        {u"auditoria"_s,
         {{"acao", T::Str, true},
          {"criado_em", T::Str, true},
          {"operador_nome", T::Str},
          {"detalhe", T::Str}}},
        {u"anexo"_s, {{"id", T::Int, true}, {"nome_arquivo", T::Str, true}, {"criado_em", T::Str}}},
        {u"config"_s,
         {{"intelbras_port", T::Int, true},
          {"jfl_port", T::Int, true},
          {"api_port", T::Int, true},
          {"offline_seconds", T::Int, true},
          {"ocorrencia_desconexao_seconds", T::Int, true},
          {"ocorrencia_espera_minutes", T::Int, true},
          {"bind_host", T::Str},
          {"api_bind_host", T::Str},
          {"listen_ports_label", T::Str}}},
        {u"comunicacao_config"_s,
         {{"smtp_enabled", T::Bool, true},
          {"smtp_tls", T::Bool, true},
          {"sms_enabled", T::Bool, true},
          {"smtp_host", T::Str},
          {"smtp_user", T::Str},
          {"smtp_from", T::Str},
          {"sms_api_url", T::Str},
          {"sms_sender", T::Str},
          {"smtp_port", T::Int, true}}},
    };
    return tabela;
}

// Turns a JSON literal into the bytes of a request body for the data tables, which store bodies as
// QByteArray.
QByteArray corpo(const json& valor) {
    return QByteArray::fromStdString(valor.dump());
}

} // namespace

// Runs each test against its own DemoServer. init starts a server with default options and signs
// in three sessions, and cleanup drops both client and server. Tests that need other options call
// start again, which replaces the server and the client. Tokens are read over /auth/login and
// passed with each call, so one client serves every session.
class TestDemoCatalogo : public QObject {
    Q_OBJECT

private:
    // Resets the client before replacing the server, because DemoHttp holds a reference to the
    // server that make_unique is about to destroy. It then listens, builds a new client on the new
    // server and logs in.
    void start(const DemoOptions& options = {}) {
        m_http.reset();
        m_server = std::make_unique<DemoServer>(options);
        // A zero from listen fails the test before any request is sent.
        QVERIFY(m_server->listen() != 0);
        m_http = std::make_unique<DemoHttp>(*m_server);
        m_sulAdmin = m_http->login(u"central-sul"_s, u"admin"_s);
        m_sulOperador = m_http->login(u"central-sul"_s, u"operador"_s);
        m_norteAdmin = m_http->login(u"vigilancia-norte"_s, u"admin"_s);
        // The tests below rely on all three tokens, so an empty one is reported here rather than
        // as a later 401.
        QVERIFY(!m_sulAdmin.isEmpty() && !m_sulOperador.isEmpty() && !m_norteAdmin.isEmpty());
    }

    // Any status other than 200, or a body that is not an array, becomes an empty list. Callers
    // can iterate without checks, and a failing endpoint shows up as an empty result.
    json lista(const QString& path, const QByteArray& token) {
        const Answer a = m_http->get(path, token);
        return a.status == 200 && a.body.is_array() ? a.body : json::array();
    }

    // An open occurrence nobody holds.
    qint64 ocorrenciaLivre() {
        // Reads the open queue with the administrator token and returns the first entry whose
        // operador_travado_id is null.
        for (const json& o : lista(u"/ocorrencias?status=aberta"_s, m_sulAdmin)) {
            if (o["operador_travado_id"].is_null())
                return o["id"].get<qint64>();
        }
        // 0 when every open occurrence is locked.
        return 0;
    }

    // A registered client whose panel is online, of the given manufacturer.
    qint64 clienteOnline(const std::string& fabricante) {
        // Goes through the connections rather than the clients, since only connections carry an
        // online status. An entry whose cliente_id is not an integer, an unregistered panel, is
        // skipped.
        for (const json& c : lista(u"/conexoes"_s, m_sulAdmin)) {
            if (c["status"] == "online" && c["cliente_id"].is_number_integer() &&
                c["fabricante"] == fabricante)
                return c["cliente_id"].get<qint64>();
        }
        return 0;
    }

    // Makes one camera request per client, in list order, until one returns a list that is not
    // empty, and returns 0 if none does.
    qint64 clienteComCameras() {
        for (const json& c : lista(u"/clientes"_s, m_sulAdmin)) {
            const qint64 id = c["id"].get<qint64>();
            if (!lista(u"/clientes/%1/cameras"_s.arg(id), m_sulAdmin).empty())
                return id;
        }
        return 0;
    }

    // Owned here, replaced by start and released in cleanup.
    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<DemoHttp> m_http;
    // Bearer tokens: an administrator and an operator of the first company, and an administrator
    // of the second.
    QByteArray m_sulAdmin, m_sulOperador, m_norteAdmin;

private Q_SLOTS:
    void init() { start(); }
    // The client is released before the server whose reference it holds.
    void cleanup() {
        m_http.reset();
        m_server.reset();
    }

    // Every object a list or record endpoint returns decodes under the records' typing rules.
    void recordsAreTyped_data() {
        QTest::addColumn<QString>("path");
        // Names the entry of esquemas that each returned object must satisfy.
        QTest::addColumn<QString>("esquema");
        QTest::newRow("open occurrences") << u"/ocorrencias?status=aberta"_s << u"ocorrencia"_s;
        QTest::newRow("occurrences on hold") << u"/ocorrencias?status=espera"_s << u"ocorrencia"_s;
        // Braced names are placeholders that the test replaces with ids read from the server at
        // run time.
        QTest::newRow("one occurrence") << u"/ocorrencias/{ocorrencia}"_s << u"ocorrencia"_s;
        QTest::newRow("occurrence events")
            << u"/ocorrencias/{ocorrencia}/eventos"_s << u"ocorrencia_evento"_s;
        QTest::newRow("occurrence history") << u"/ocorrencias/{ocorrencia}/logs"_s << u"log"_s;
        QTest::newRow("events") << u"/eventos?limit=200"_s << u"evento"_s;
        QTest::newRow("event search") << u"/eventos/search?limit=200&fabricante=jfl"_s << u"evento"_s;
        QTest::newRow("dashboard") << u"/dashboard"_s << u"dashboard"_s;
        QTest::newRow("statistics") << u"/dashboard/estatisticas"_s << u"estatisticas"_s;
        QTest::newRow("clients") << u"/clientes"_s << u"cliente"_s;
        QTest::newRow("one client") << u"/clientes/{cliente}"_s << u"cliente"_s;
        QTest::newRow("armed panels, all") << u"/centrais/armadas?status=todas"_s << u"cliente"_s;
        QTest::newRow("connections") << u"/conexoes"_s << u"conexao"_s;
        QTest::newRow("blocked addresses") << u"/conexoes/bloqueados/lista"_s << u"bloqueado"_s;
        QTest::newRow("map points") << u"/clientes/mapa/pontos"_s << u"mapa"_s;
        QTest::newRow("client info") << u"/clientes/{cliente}/info"_s << u"info"_s;
        QTest::newRow("client connection") << u"/clientes/{cliente}/conexao"_s << u"cliente_conexao"_s;
        QTest::newRow("client contacts") << u"/clientes/{cliente}/contatos"_s << u"contato"_s;
        QTest::newRow("password status") << u"/clientes/{cliente}/senhas-remoto"_s << u"senhas"_s;
        QTest::newRow("contacts") << u"/clientes/{cliente}/contatos-providencia"_s << u"contato"_s;
        QTest::newRow("panel users") << u"/clientes/{cliente}/usuarios"_s << u"usuario"_s;
        QTest::newRow("zones") << u"/clientes/{cliente}/setores-zona"_s << u"zona"_s;
        QTest::newRow("sectors") << u"/clientes/{cliente}/setores"_s << u"setor"_s;
        QTest::newRow("cameras") << u"/clientes/{camera}/cameras"_s << u"camera"_s;
        QTest::newRow("service orders") << u"/ordens-servico"_s << u"ordem"_s;
        QTest::newRow("attachments") << u"/ordens-servico/{ordem}/anexos"_s << u"anexo"_s;
        QTest::newRow("operators") << u"/operadores"_s << u"operador"_s;
        QTest::newRow("audit log") << u"/auditoria?limit=200"_s << u"auditoria"_s;
        QTest::newRow("server configuration") << u"/config"_s << u"config"_s;
        QTest::newRow("communication configuration") << u"/comunicacao/config"_s << u"comunicacao_config"_s;
    }

    void recordsAreTyped() {
        QFETCH(QString, path);
        QFETCH(QString, esquema);
        // Takes index 0 of the on-hold list, so this row assumes that list has an entry.
        if (path.contains(u"{ocorrencia}"))
            path.replace(
                u"{ocorrencia}"_s,
                QString::number(lista(u"/ocorrencias?status=espera"_s, m_sulAdmin)[0]["id"].get<qint64>()));
        if (path.contains(u"{cliente}"))
            path.replace(u"{cliente}"_s,
                         QString::number(lista(u"/clientes"_s, m_sulAdmin)[0]["id"].get<qint64>()));
        // {camera} stands for a client that has cameras, found by clienteComCameras.
        if (path.contains(u"{camera}"))
            path.replace(u"{camera}"_s, QString::number(clienteComCameras()));
        // Uses the first concluded order that has attachments. Once the placeholder is replaced it
        // is gone from path, so replace does nothing for later matches even though the loop goes
        // on.
        if (path.contains(u"{ordem}")) {
            for (const json& o : lista(u"/ordens-servico?status=concluida"_s, m_sulAdmin)) {
                if (!lista(u"/ordens-servico/%1/anexos"_s.arg(o["id"].get<qint64>()), m_sulAdmin).empty())
                    path.replace(u"{ordem}"_s, QString::number(o["id"].get<qint64>()));
            }
        }

        const Answer a = m_http->get(path, m_sulAdmin);
        QCOMPARE(a.status, 200);
        // Compared with the exact bytes application/json, with no charset suffix.
        QCOMPARE(a.contentType, QByteArray("application/json"));
        // A single record is wrapped in a one-element array, so lists and records go through the
        // same loop.
        const json itens = a.body.is_array() ? a.body : json::array({a.body});
        QVERIFY2(!itens.empty(), qPrintable(path)); // an empty list would prove nothing
        // violacao runs a second time only to put its message in the failure text.
        for (const json& item : itens)
            QVERIFY2(violacao(item, esquemas().at(esquema)).isEmpty(),
                     qPrintable(violacao(item, esquemas().at(esquema))));
        // Statistics also nest a per-day list that must hold seven entries, each checked under the
        // dia rules.
        if (esquema == u"estatisticas") {
            QCOMPARE(a.body["eventos_por_dia"].size(), std::size_t(7));
            for (const json& dia : a.body["eventos_por_dia"])
                QVERIFY(violacao(dia, esquemas().at(u"dia"_s)).isEmpty());
        }
    }

    // The seeded centre looks like one: every connection status, both manufacturers, accounts of
    // four digits, occurrences open, held and locked.
    void seededDataCoversEveryState() {
        std::set<std::string> status, fabricantes;
        for (const json& c : lista(u"/conexoes"_s, m_sulAdmin))
            status.insert(c["status"].get<std::string>());
        // Exactly these four connection statuses must appear: none may be missing and no other may
        // show up.
        QVERIFY((std::set<std::string>{"online", "sem_sinal", "offline", "bloqueado"}) == status);

        const json clientes = lista(u"/clientes"_s, m_sulAdmin);
        // At least 50 clients. The city count further down only counts clients whose cidade is a
        // string, so nulls do not add to the six needed.
        QVERIFY(clientes.size() >= 50);
        std::set<std::string> cidades;
        for (const json& c : clientes) {
            fabricantes.insert(c["fabricante"].get<std::string>());
            if (c["cidade"].is_string())
                cidades.insert(c["cidade"].get<std::string>());
            // Each account code is four characters from 0-9 and A-F, in capitals only. For
            // example, 0049 matches, while 7e02 or 049 would not.
            QVERIFY(QRegularExpression(u"^[0-9A-F]{4}$"_s)
                        .match(QString::fromStdString(c["codigo_conta"].get<std::string>()))
                        .hasMatch());
        }
        // "Paradox": a record kept with a manufacturer the receivers do not take.
        QVERIFY((std::set<std::string>{"intelbras", "jfl", "Paradox"}) == fabricantes);
        QVERIFY(cidades.size() >= 6);

        const json abertas = lista(u"/ocorrencias?status=aberta"_s, m_sulAdmin);
        QVERIFY(abertas.size() >= 4);
        // At least one open occurrence is already locked, so the seeded queue has both locked and
        // free entries.
        QVERIFY(std::any_of(abertas.begin(), abertas.end(),
                            [](const json& o) { return o["operador_travado_id"].is_number_integer(); }));
        QVERIFY(lista(u"/ocorrencias?status=espera"_s, m_sulAdmin).size() >= 2);
        const json ordens = lista(u"/ordens-servico"_s, m_sulAdmin);
        std::set<std::string> statusOrdem;
        for (const json& o : ordens)
            statusOrdem.insert(o["status"].get<std::string>());
        // Service orders must cover exactly these four statuses.
        QVERIFY((std::set<std::string>{"aberta", "em_andamento", "concluida", "cancelada"}) == statusOrdem);

        // The dashboard counts what the lists hold.
        const json painel = m_http->get(u"/dashboard"_s, m_sulAdmin).body;
        // pendentes must equal the length of the open list, and armadas the length of the armado
        // list.
        COMPARE_JSON(painel["pendentes"], abertas.size());
        COMPARE_JSON(painel["armadas"], lista(u"/centrais/armadas?status=armado"_s, m_sulAdmin).size());
    }

    // Same seed, same data; times are relative to the start, so they are left out of the comparison.
    void seedIsDeterministic() {
        // Erases criado_em from each client before comparing, leaving only the seeded fields.
        const auto clientes = [this] {
            json lista = this->lista(u"/clientes"_s, m_sulAdmin);
            for (json& c : lista)
                c.erase("criado_em");
            return lista;
        };
        const json primeiro = clientes();
        QVERIFY(!primeiro.empty());
        // A second server with the same default options must list the same clients.
        start();
        COMPARE_JSON(clientes(), primeiro);
        DemoOptions outra;
        outra.seed = 7;
        start(outra);
        // Seed 7 must give a different list, which holds only as long as the default seed is not
        // 7.
        QVERIFY(clientes() != primeiro);
    }

    // Lock, refusal naming the holder, take-over by an administrator, release; each change pushed.
    void lockConflictAndTakeOver() {
        // The socket is opened first. The wait for one client on the server means the pushes below
        // are not sent before the socket is registered.
        SocketEscuta sul(*m_server, m_sulAdmin);
        QTRY_COMPARE(m_server->wsClientCount(), 1);
        const qint64 id = ocorrenciaLivre();
        QVERIFY(id > 0);
        const QString travar = u"/ocorrencias/%1/travar"_s.arg(id);

        // The operator locks first, and forcar false asks for no take-over.
        const Answer minha = m_http->post(travar, {{"forcar", false}}, m_sulOperador);
        QCOMPARE(minha.status, 200);
        // The answer names the operator now holding the lock.
        COMPARE_JSON(minha.body["operador_travado_nome"], "Juliana Ramos");
        // Frame counts are cumulative over the test, and QTRY keeps polling until the push
        // arrives.
        QTRY_COMPARE(sul.contar("ocorrencia_trava"), 1);
        COMPARE_JSON(sul.ultima("ocorrencia_trava")["payload"]["ocorrencia_id"], id);

        // The administrator, without forcar, is refused with 409, and the detail names the current
        // holder.
        const Answer recusada = m_http->post(travar, {{"forcar", false}}, m_sulAdmin);
        QCOMPARE(recusada.status, 409);
        QVERIFY2(recusada.detail().contains(u"Juliana Ramos"_s), qPrintable(recusada.detail()));
        // Locking again keeps the lock and pushes nothing new.
        QCOMPARE(m_http->post(travar, {{"forcar", false}}, m_sulOperador).status, 200);

        // With forcar the administrator takes the lock over, producing a second trava push.
        const Answer assumida = m_http->post(travar, {{"forcar", true}}, m_sulAdmin);
        QCOMPARE(assumida.status, 200);
        COMPARE_JSON(assumida.body["operador_travado_nome"], "Ricardo Menezes");
        QTRY_COMPARE(sul.contar("ocorrencia_trava"), 2);
        // The operator who lost the lock cannot take it back by force, nor release it.
        QCOMPARE(m_http->post(travar, {{"forcar", true}}, m_sulOperador).status, 403);
        // Release and resolve by the operator who lost the lock both answer 409, a conflict,
        // whereas the forced lock above is 403.
        QCOMPARE(m_http->post(u"/ocorrencias/%1/liberar"_s.arg(id), json::object(), m_sulOperador).status,
                 409);
        QCOMPARE(
            m_http->post(u"/ocorrencias/%1/resolver"_s.arg(id), {{"descricao", "x"}}, m_sulOperador).status,
            409);

        QCOMPARE(m_http->post(u"/ocorrencias/%1/liberar"_s.arg(id), json::object(), m_sulAdmin).status, 200);
        // The administrator's release pushes a third trava frame whose operador_travado_id is
        // null.
        QTRY_COMPARE(sul.contar("ocorrencia_trava"), 3);
        QVERIFY(sul.ultima("ocorrencia_trava")["payload"]["operador_travado_id"].is_null());
        QVERIFY(m_http->get(u"/ocorrencias/%1"_s.arg(id), m_sulAdmin).body["operador_travado_id"].is_null());

        // The history must hold one travada, one travada_forcada, and liberada last. The operator
        // locked twice but travada appears once, so a repeated lock by the holder adds no entry.
        std::vector<std::string> acoes;
        for (const json& l : lista(u"/ocorrencias/%1/logs"_s.arg(id), m_sulAdmin))
            acoes.push_back(l["acao"].get<std::string>());
        QCOMPARE(std::count(acoes.begin(), acoes.end(), "travada"), 1);
        QCOMPARE(std::count(acoes.begin(), acoes.end(), "travada_forcada"), 1);
        QCOMPARE(acoes.back(), std::string("liberada"));
    }

    // A hold takes the occurrence out of the queue until its time is up; then it comes back by itself.
    void holdEndsBackInTheQueue() {
        SocketEscuta sul(*m_server, m_sulOperador);
        QTRY_COMPARE(m_server->wsClientCount(), 1);
        const qint64 id = ocorrenciaLivre();
        // The operator locks it first, with no forcar member in the body.
        QCOMPARE(m_http->post(u"/ocorrencias/%1/travar"_s.arg(id), json::object(), m_sulOperador).status,
                 200);
        // Ids of the occurrences currently listed under one status, read with the operator token.
        const auto ids = [this](const QString& status) {
            std::set<qint64> out;
            for (const json& o : lista(u"/ocorrencias?status="_s + status, m_sulOperador))
                out.insert(o["id"].get<qint64>());
            return out;
        };

        const QString espera = u"/ocorrencias/%1/espera"_s.arg(id);
        // 0 and 1441 minutes are refused and so is the text "10", while the number 10 below is
        // accepted; validation failures answer 422.
        QCOMPARE(m_http->post(espera, {{"espera_minutos", 0}, {"observacao", nullptr}}, m_sulOperador).status,
                 422);
        QCOMPARE(m_http->post(espera, {{"espera_minutos", 1441}}, m_sulOperador).status, 422);
        QCOMPARE(m_http->post(espera, {{"espera_minutos", "10"}}, m_sulOperador).status, 422);
        QCOMPARE(m_http
                     ->post(espera, {{"espera_minutos", 10}, {"observacao", "Cliente verificando."}},
                            m_sulOperador)
                     .status,
                 200);
        QTRY_COMPARE(sul.contar("ocorrencia_status"), 1);
        COMPARE_JSON(sul.ultima("ocorrencia_status")["payload"]["status"], "espera");
        QVERIFY(ids(u"espera"_s).count(id) && !ids(u"aberta"_s).count(id));
        const json held = m_http->get(u"/ocorrencias/%1"_s.arg(id), m_sulOperador).body;
        // em_espera_ate holds the end of the hold as text.
        QVERIFY(held["em_espera_ate"].is_string());
        QVERIFY(held["operador_travado_id"].is_null()); // the hold gives the lock back

        // Advances 590 s into a 600 s hold, so the occurrence is still on hold 10 s before its
        // end.
        m_server->advanceClock(9 * 60 + 50);
        QVERIFY(ids(u"espera"_s).count(id));
        // Counted before the end, so the new alarm push after reopening shows up as exactly one
        // more.
        const int ocorrenciasAntes = sul.contar("ocorrencia");
        // 20 more seconds take the clock to 610 s, past the 600 s end, and the server reopens the
        // occurrence without any request.
        m_server->advanceClock(20);
        QTRY_COMPARE(sul.contar("ocorrencia_status"), 2);
        COMPARE_JSON(sul.ultima("ocorrencia_status")["payload"],
                     json({{"ocorrencia_id", id}, {"status", "aberta"}, {"em_espera_ate", nullptr}}));
        // Back in the queue it alarms again.
        QTRY_COMPARE(sul.contar("ocorrencia"), ocorrenciasAntes + 1);
        COMPARE_JSON(sul.ultima("ocorrencia")["payload"]["ocorrencia_id"], id);
        QVERIFY(ids(u"aberta"_s).count(id) && !ids(u"espera"_s).count(id));
        // The last history entry records the reopening.
        COMPARE_JSON(lista(u"/ocorrencias/%1/logs"_s.arg(id), m_sulOperador).back()["acao"],
                     "reativada_espera");
    }

    // Concluding removes the occurrence from the queue, tells the company's consoles (only them), and is
    // audited.
    void resolvePushesStatusToTheCompanyOnly() {
        SocketEscuta sul(*m_server, m_sulOperador);
        SocketEscuta norte(*m_server, m_norteAdmin);
        // Both sockets are registered before anything is pushed, which the check on the second
        // company's first frame below depends on.
        QTRY_COMPARE(m_server->wsClientCount(), 2);
        const qint64 id = ocorrenciaLivre();
        // The queue size before resolving; it must drop by exactly one.
        const int pendentes = m_http->get(u"/dashboard"_s, m_sulAdmin).body["pendentes"].get<int>();
        const QString resolver = u"/ocorrencias/%1/resolver"_s.arg(id);

        // A descricao of only spaces counts as empty, and loc points at body.descricao. An unknown
        // motivo is refused next, also with 422.
        const Answer vazia =
            m_http->post(resolver, {{"descricao", "   "}, {"motivo", "falso_alarme"}}, m_sulAdmin);
        QCOMPARE(vazia.status, 422);
        COMPARE_JSON(vazia.body["detail"][0]["loc"], json({"body", "descricao"}));
        QCOMPARE(m_http->post(resolver, {{"descricao", "ok"}, {"motivo", "talvez"}}, m_sulAdmin).status, 422);
        QCOMPARE(m_http
                     ->post(resolver,
                            {{"descricao", "  Cliente confirmou entrada.  "}, {"motivo", "falso_alarme"}},
                            m_sulAdmin)
                     .status,
                 200);

        QTRY_COMPARE(sul.contar("ocorrencia_status"), 1);
        COMPARE_JSON(sul.ultima("ocorrencia_status")["payload"]["ocorrencia_id"], id);
        COMPARE_JSON(sul.ultima("ocorrencia_status")["payload"]["status"], "resolvida");
        // A later push to the other company arrives first there: nothing of this one went to it.
        m_server->pushWs(u"marca"_s, json::object(), u"vigilancia-norte"_s);
        // The only frame on the second company's socket is the marca push sent after the resolve.
        QTRY_COMPARE(norte.frames.size(), 1);
        COMPARE_JSON(norte.frames[0]["kind"], "marca");

        const json o = m_http->get(u"/ocorrencias/%1"_s.arg(id), m_sulAdmin).body;
        COMPARE_JSON(o["status"], "resolvida");
        // The stored description is trimmed: the two spaces on each side are gone.
        COMPARE_JSON(o["conclusao_descricao"], "Cliente confirmou entrada.");
        COMPARE_JSON(m_http->get(u"/dashboard"_s, m_sulAdmin).body["pendentes"], pendentes - 1);
        // Resolving an occurrence that is already resolved answers 409.
        QCOMPARE(m_http->post(resolver, {{"descricao", "de novo"}}, m_sulAdmin).status, 409);
        const json auditoria = lista(u"/auditoria?limit=1"_s, m_sulAdmin);
        // The test reads the first entry of limit=1 as the newest, which must be this resolve by
        // the administrator.
        COMPARE_JSON(auditoria[0]["acao"], "ocorrencia_resolvida");
        COMPARE_JSON(auditoria[0]["operador_nome"], "Ricardo Menezes");
        // Another company's token does not reach this occurrence.
        QCOMPARE(m_http->get(u"/ocorrencias/%1"_s.arg(id), m_norteAdmin).status, 404);
    }

    // A panel alarm opens an occurrence pushed to its company's sockets; a second alarm of the same
    // site joins it and is pushed as an activation.
    void panelAlarmsOpenAndJoinOccurrences() {
        SocketEscuta sul(*m_server, m_sulAdmin);
        SocketEscuta norte(*m_server, m_norteAdmin);
        QTRY_COMPARE(m_server->wsClientCount(), 2);
        // An online client of that manufacturer in the first company. The same id is used with the
        // other company at the end.
        const qint64 cliente = clienteOnline("intelbras");

        // Opened on the server object itself, not over HTTP, and returns the new id.
        const qint64 id = m_server->abrirOcorrencia(u"central-sul"_s, cliente, u"panico"_s);
        QVERIFY(id > 0);
        QTRY_COMPARE(sul.contar("ocorrencia"), 1);
        const json payload = sul.ultima("ocorrencia")["payload"];
        COMPARE_JSON(payload["ocorrencia_id"], id);
        COMPARE_JSON(payload["tipo"], "panico");
        COMPARE_JSON(payload["nivel"], "atencao");
        QVERIFY(payload["cliente_nome"].is_string());
        // Opening also pushes one event frame, whose codigo_cid is compared as a string.
        QCOMPARE(sul.contar("event"), 1);
        COMPARE_JSON(sul.ultima("event")["payload"]["codigo_cid"], "1120");

        // A second report for the same client joins the open occurrence. That gives one ativacao
        // frame, no new ocorrencia frame, and two events listed under the occurrence.
        QVERIFY(m_server->reportarEvento(u"central-sul"_s, cliente, u"1130"_s, 2) > 0);
        QTRY_COMPARE(sul.contar("ativacao"), 1);
        COMPARE_JSON(sul.ultima("ativacao")["payload"]["ocorrencia_id"], id);
        QCOMPARE(sul.contar("ocorrencia"), 1);
        QCOMPARE(lista(u"/ocorrencias/%1/eventos"_s.arg(id), m_sulAdmin).size(), std::size_t(2));
        // Arming is a report, not an alarm.
        QVERIFY(m_server->reportarEvento(u"central-sul"_s, cliente, u"3401"_s, 1) > 0);
        // Three event frames in all: the opening one, the joined report and this one.
        QTRY_COMPARE(sul.contar("event"), 3);
        // After this report the stored client reads armado.
        COMPARE_JSON(m_http->get(u"/clientes/%1"_s.arg(cliente), m_sulAdmin).body["status_alarme"], "armado");

        // Changing the connection status pushes a connection frame carrying the new status.
        QVERIFY(m_server->setConexaoStatus(u"central-sul"_s, cliente, u"sem_sinal"_s));
        QTRY_COMPARE(sul.contar("connection"), 1);
        COMPARE_JSON(sul.ultima("connection")["payload"]["status"], "sem_sinal");

        m_server->pushWs(u"marca"_s, json::object(), u"vigilancia-norte"_s);
        QTRY_COMPARE(norte.frames.size(), 1);
        COMPARE_JSON(norte.frames[0]["kind"], "marca");
        // The same client id under the other company opens nothing and returns 0.
        QCOMPARE(m_server->abrirOcorrencia(u"vigilancia-norte"_s, cliente, u"disparo"_s), qint64(0));
    }

    // With alarmIntervalMs at 20 the server produces reports by itself. A fresh socket must
    // receive at least two event frames, each with text codigo_cid and descricao.
    void alarmIntervalGeneratesReports() {
        DemoOptions options;
        options.alarmIntervalMs = 20;
        start(options);
        SocketEscuta sul(*m_server, m_sulAdmin);
        QTRY_VERIFY(sul.contar("event") >= 2);
        const json evento = sul.ultima("event")["payload"];
        QVERIFY(evento["codigo_cid"].is_string() && evento["descricao"].is_string());
    }

    // Calls are recorded with the destination taken from the named contact.
    void communicationRecordsTheAttempt() {
        const qint64 id = ocorrenciaLivre();
        const json ocorrencia = m_http->get(u"/ocorrencias/%1"_s.arg(id), m_sulAdmin).body;
        const json contatos =
            lista(u"/clientes/%1/contatos"_s.arg(ocorrencia["cliente_id"].get<qint64>()), m_sulAdmin);
        QVERIFY(!contatos.empty());
        const json contato = contatos[0];
        // The expected destination is the contact's celular when that is a string, and telefone
        // otherwise.
        const std::string fone = contato["celular"].is_string() ? contato["celular"].get<std::string>()
                                                                : contato["telefone"].get<std::string>();

        const Answer a = m_http->post(u"/ocorrencias/%1/comunicacao"_s.arg(id),
                                      {{"tipo", "ligacao"}, {"contato_nome", contato["nome"]}}, m_sulAdmin);
        QCOMPARE(a.status, 200);
        COMPARE_JSON(a.body["ok"], true);
        COMPARE_JSON(a.body["destino"], fone);
        QString digitos = QString::fromStdString(fone);
        digitos.remove(QRegularExpression(u"\\D"_s));
        // tel_uri is tel:+55 followed by the destination with every non-digit removed; for example
        // "(12) 345-6" gives tel:+55123456.
        COMPARE_JSON(a.body["tel_uri"], (u"tel:+55"_s + digitos).toStdString());
        QVERIFY(a.body["detalhe"].is_string());

        // An unknown contact name still answers with ok false, and it still leaves a record: the
        // failed second entry below.
        const Answer ninguem =
            m_http->post(u"/ocorrencias/%1/comunicacao"_s.arg(id),
                         {{"tipo", "sms"}, {"contato_nome", "Pessoa Inexistente"}}, m_sulAdmin);
        COMPARE_JSON(ninguem.body["ok"], false);
        // An unknown tipo is a validation error and leaves no record, so three posts give two
        // records.
        QCOMPARE(m_http->post(u"/ocorrencias/%1/comunicacao"_s.arg(id), {{"tipo", "fax"}}, m_sulAdmin).status,
                 422);

        const json registros = lista(u"/ocorrencias/%1/comunicacao/logs"_s.arg(id), m_sulAdmin);
        QCOMPARE(registros.size(), std::size_t(2));
        COMPARE_JSON(registros[0]["tipo"], "ligacao");
        COMPARE_JSON(registros[0]["destino"], fone);
        // Records keep the order of the requests: the call first, then the failed message.
        COMPARE_JSON(registros[1]["status"], "falha");
        COMPARE_JSON(lista(u"/ocorrencias/%1/logs"_s.arg(id), m_sulAdmin).back()["acao"],
                     "ligacao_registrada");
    }

    void remoteCommand_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("texto");
        // The common start of the refusal for both rows refused because of their manufacturer.
        const QString soIntelbras = u"Comando remoto disponível apenas para Intelbras."_s;
        QTest::newRow("JFL panel") << u"jfl"_s << 400 << soIntelbras;
        QTest::newRow("unknown manufacturer") << u"Paradox"_s << 400 << soIntelbras;
        QTest::newRow("panel offline") << u"offline"_s << 409 << u"Central offline."_s;
        // The trailing space is there because the detail continues with the erro text of the
        // password status, checked below.
        QTest::newRow("passwords missing") << u"sem senhas"_s << 409 << u"Senhas da central incompletas. "_s;
        QTest::newRow("arm") << u"armar"_s << 200 << u"Central armada."_s;
        QTest::newRow("disarm") << u"desarmar"_s << 200 << u"Central desarmada."_s;
    }

    void remoteCommand() {
        QFETCH(QString, caso);
        QFETCH(int, status);
        QFETCH(QString, texto);
        // An online panel of the manufacturer; for "sem senhas" one whose passwords are not all on record.
        // The Paradox record has no connection: the receivers do not take that manufacturer.
        qint64 cliente = 0;
        json senhas;
        // For the unknown-manufacturer row the client comes from the client list, since that
        // record has no connection.
        for (const json& c : lista(u"/clientes"_s, m_sulAdmin)) {
            if (caso == u"Paradox" && c["fabricante"] == "Paradox")
                cliente = c["id"].get<qint64>();
        }
        // Picks the first online connection with an integer client id whose manufacturer matches
        // the row: the jfl row wants that manufacturer, and every other row wants a different one.
        // Once cliente is set, every later connection is skipped.
        for (const json& c : lista(u"/conexoes"_s, m_sulAdmin)) {
            if (cliente > 0 || c["status"] != "online" || !c["cliente_id"].is_number_integer() ||
                (c["fabricante"] == "jfl") != (caso == u"jfl"))
                continue;
            const qint64 id = c["cliente_id"].get<qint64>();
            senhas = m_http->get(u"/clientes/%1/senhas-remoto"_s.arg(id), m_sulAdmin).body;
            // For the missing-password row, clients whose remote access and operation password are
            // both on record are passed over, leaving senhas holding the status of the client
            // chosen.
            if (caso == u"sem senhas" && senhas["tem_acesso_remoto"] == true &&
                senhas["tem_senha_operacao"] == true)
                continue;
            cliente = id;
        }
        QVERIFY(cliente > 0);
        // Except for the missing-password row and the row refused for its manufacturer, valid
        // passwords are saved first, so only each row's own condition can make the command fail.
        if (caso != u"sem senhas" && caso != u"jfl") {
            QCOMPARE(m_http
                         ->patch(u"/clientes/%1"_s.arg(cliente),
                                 {{"senha_acesso_remoto", "580713"}, {"senha_master", "2468"}}, m_sulAdmin)
                         .status,
                     200);
        }
        // The offline row takes the connection offline on the server after the passwords are
        // saved.
        if (caso == u"offline")
            QVERIFY(m_server->setConexaoStatus(u"central-sul"_s, cliente, u"offline"_s));
        // The alarm status before the command, so that a refusal can be shown to leave it
        // unchanged.
        const json antes = m_http->get(u"/clientes/%1"_s.arg(cliente), m_sulAdmin).body["status_alarme"];

        const Answer a = m_http->post(u"/clientes/%1/comando-remoto"_s.arg(cliente),
                                      {{"arm", caso != u"desarmar"}}, m_sulOperador);
        QCOMPARE(a.status, status);
        if (status != 200) {
            // The console reads `detail`; both readings of a refusal say the same.
            COMPARE_JSON(a.body["ok"], false);
            // A refusal carries message and detail with the same text.
            COMPARE_JSON(a.body["message"], a.body["detail"]);
            QVERIFY2(a.detail().startsWith(texto), qPrintable(a.detail()));
            if (caso == u"sem senhas") // names what is missing, as the password status does
                QCOMPARE(a.detail(), texto + QString::fromStdString(senhas["erro"].get<std::string>()));
            COMPARE_JSON(m_http->get(u"/clientes/%1"_s.arg(cliente), m_sulAdmin).body["status_alarme"],
                         antes);
            return;
        }
        COMPARE_JSON(a.body["ok"], true);
        COMPARE_JSON(a.body["message"], texto.toStdString());
        // Success sets status_alarme in the answer and in the stored record, and the newest audit
        // entry is comando_remoto.
        const char* esperado = caso == u"armar" ? "armado" : "desarmado";
        COMPARE_JSON(a.body["status_alarme"], esperado);
        COMPARE_JSON(m_http->get(u"/clientes/%1"_s.arg(cliente), m_sulAdmin).body["status_alarme"], esperado);
        COMPARE_JSON(lista(u"/auditoria?limit=1"_s, m_sulAdmin)[0]["acao"], "comando_remoto");
    }

    // Saving passwords through the client record turns on the matching presence flags; an empty text
    // keeps what is on record.
    void passwordStatusFollowsSavedPasswords() {
        // A new client with no passwords, so the steps below start from a known state.
        const Answer criado = m_http->post(
            u"/clientes"_s,
            {{"codigo_conta", "7E10"}, {"nome", "Residência Teste"}, {"fabricante", "intelbras"}},
            m_sulAdmin);
        QCOMPARE(criado.status, 201);
        const QString base = u"/clientes/%1"_s.arg(criado.body["id"].get<qint64>());
        struct Passo {
            json corpo;
            json esperado; // the flags and erro after the change
        };
        // Builds the expected password status, with tem_senha_operacao true when either master or
        // installer is set. For example, flags(false, false, true, ...) expects tem_senha_operacao
        // true and tem_acesso_remoto false.
        const auto flags = [](bool remoto, bool master, bool instalador, const char* erro) {
            return json{{"tem_acesso_remoto", remoto},
                        {"tem_senha_operacao", master || instalador},
                        {"tem_master", master},
                        {"tem_instalador", instalador},
                        {"erro", erro}};
        };
        // The steps apply in order to the same client: nothing, installer, remote access, master,
        // and finally empty texts that must keep the stored master and installer.
        const std::vector<Passo> passos = {
            {json::object(), flags(false, false, false, "Senha de acesso remoto não cadastrada.")},
            {{{"senha_instalador", "7391"}},
             flags(false, false, true, "Senha de acesso remoto não cadastrada.")},
            {{{"senha_acesso_remoto", "482915"}}, flags(true, false, true, "")},
            {{{"senha_master", "24681357"}}, flags(true, true, true, "")},
            {{{"senha_master", ""}, {"senha_instalador", ""}}, flags(true, true, true, "")},
        };
        for (const Passo& p : passos) {
            // The first step sends no PATCH and only reads the initial status.
            if (!p.corpo.empty())
                QCOMPARE(m_http->patch(base, p.corpo, m_sulAdmin).status, 200);
            const json status = m_http->get(base + u"/senhas-remoto"_s, m_sulAdmin).body;
            // Only the keys named in the expectation are copied, so other members of the status do
            // not affect the comparison.
            json lido;
            for (const auto& item : p.esperado.items())
                lido[item.key()] = status[item.key()];
            COMPARE_JSON(lido, p.esperado);
            // Never connected: known passwords do not make the command available.
            COMPARE_JSON(status["online"], false);
            COMPARE_JSON(status["comando_remoto_disponivel"], false);
        }

        // Clients created with their passwords, as the console's new-client form sends them.
        const std::vector<Passo> criacoes = {
            {{{"senha_acesso_remoto", "193746"}},
             flags(true, false, false, "Cadastre a senha master ou a de instalador.")},
            {{{"senha_acesso_remoto", "193746"}, {"senha_master", "5820"}}, flags(true, true, false, "")},
        };
        // 0x7E11 formats as 7E11 and the next code as 7E12, both distinct from the 7E10 created
        // above.
        int conta = 0x7E11;
        for (const Passo& p : criacoes) {
            json novo = p.corpo;
            novo["codigo_conta"] = QString::number(conta++, 16).toUpper().toStdString();
            novo["nome"] = "Loja Teste";
            novo["fabricante"] = "intelbras";
            const Answer comSenhas = m_http->post(u"/clientes"_s, novo, m_sulAdmin);
            QCOMPARE(comSenhas.status, 201);
            const json status =
                m_http
                    ->get(u"/clientes/%1/senhas-remoto"_s.arg(comSenhas.body["id"].get<qint64>()), m_sulAdmin)
                    .body;
            json lido;
            for (const auto& item : p.esperado.items())
                lido[item.key()] = status[item.key()];
            COMPARE_JSON(lido, p.esperado);
        }
    }

    // Panel passwords are stored and reported as present, never sent back anywhere.
    void panelPasswordsNeverLeaveTheServer() {
        const qint64 id = clienteOnline("intelbras");
        const json senhas = {{"senha_acesso_remoto", "905317"},
                             {"senha_master", "86420975"},
                             {"senha_instalador", "13572468"}};
        const Answer salvo = m_http->patch(u"/clientes/%1"_s.arg(id), senhas, m_sulAdmin);
        QCOMPARE(salvo.status, 200);
        // A five-digit remote password is refused with loc body.senha_acesso_remoto, while the
        // six-digit one above was accepted.
        const Answer curta =
            m_http->patch(u"/clientes/%1"_s.arg(id), {{"senha_acesso_remoto", "12345"}}, m_sulAdmin);
        QCOMPARE(curta.status, 422);
        COMPARE_JSON(curta.body["detail"][0]["loc"], json({"body", "senha_acesso_remoto"}));

        const json status = m_http->get(u"/clientes/%1/senhas-remoto"_s.arg(id), m_sulAdmin).body;
        // The client is online and of the command's manufacturer, so after the full save every
        // presence flag and the command availability read true.
        for (const char* chave : {"tem_acesso_remoto", "tem_master", "tem_instalador", "tem_senha_operacao",
                                  "comando_remoto_disponivel"})
            COMPARE_JSON(status[chave], true);

        const QStringList caminhos = {u"/clientes/%1"_s.arg(id),
                                      u"/clientes/%1/info"_s.arg(id),
                                      u"/clientes/%1/senhas-remoto"_s.arg(id),
                                      u"/clientes"_s,
                                      u"/auditoria?limit=20"_s,
                                      u"/centrais/armadas?status=todas"_s};
        // The PATCH answer is checked along with each read path.
        QList<QByteArray> corpos = {salvo.raw};
        for (const QString& c : caminhos)
            corpos << m_http->get(c, m_sulAdmin).raw;
        for (const QByteArray& corpo : corpos) {
            QVERIFY(!corpo.isEmpty());
            // Besides the three values, no body may contain the quoted start of any key beginning
            // with senha_.
            for (const char* segredo : {"905317", "86420975", "13572468", "\"senha_"})
                QVERIFY2(!corpo.contains(segredo), segredo);
        }
    }

    // The SMTP password and the SMS key are kept but never answered, and only administrators change them.
    void communicationSecretsAreNeverReturned() {
        const json novo = {{"smtp_enabled", true},
                           {"smtp_host", " smtp.exemplo.com.br "},
                           {"smtp_port", 465},
                           {"smtp_user", "alertas"},
                           {"smtp_from", "Central <alertas@exemplo.com.br>"},
                           {"smtp_tls", true},
                           {"sms_enabled", false},
                           {"sms_api_url", "https://sms.exemplo.com.br/v1"},
                           {"sms_sender", "CENTRAL"},
                           {"smtp_password", "S3gredo!smtp"},
                           {"sms_api_key", "chave-sms-xyz"}};
        // The operator is refused with 403.
        QCOMPARE(m_http->patch(u"/comunicacao/config"_s, novo, m_sulOperador).status, 403);
        const Answer salvo = m_http->patch(u"/comunicacao/config"_s, novo, m_sulAdmin);
        QCOMPARE(salvo.status, 200);
        // smtp_host is stored without its surrounding spaces.
        COMPARE_JSON(salvo.body["smtp_host"], "smtp.exemplo.com.br");
        COMPARE_JSON(salvo.body["smtp_port"], 465);
        // An empty secret keeps the stored one.
        QCOMPARE(
            m_http->patch(u"/comunicacao/config"_s, {{"smtp_password", ""}, {"smtp_port", 587}}, m_sulAdmin)
                .status,
            200);

        const Answer lido = m_http->get(u"/comunicacao/config"_s, m_sulAdmin);
        // The secrets appear only as two booleans saying they are on record, still true after the
        // empty smtp_password was sent.
        COMPARE_JSON(lido.body["smtp_senha_cadastrada"], true);
        COMPARE_JSON(lido.body["sms_chave_cadastrada"], true);
        // The save answer, the read and the latest audit entries must not contain the secret
        // values or their key names.
        for (const QByteArray& corpo :
             {salvo.raw, lido.raw, m_http->get(u"/auditoria?limit=5"_s, m_sulAdmin).raw}) {
            for (const char* proibido :
                 {"S3gredo!smtp", "chave-sms-xyz", "\"smtp_password\"", "\"sms_api_key\""})
                QVERIFY2(!corpo.contains(proibido), proibido);
        }

        // Port changes: the operator gets 403, while the same port for both receivers, or port 80,
        // gets 422.
        QCOMPARE(m_http->patch(u"/config"_s, {{"intelbras_port", 9000}}, m_sulOperador).status, 403);
        const Answer iguais =
            m_http->patch(u"/config"_s, {{"intelbras_port", 9000}, {"jfl_port", 9000}}, m_sulAdmin);
        QCOMPARE(iguais.status, 422);
        QCOMPARE(m_http->patch(u"/config"_s, {{"intelbras_port", 80}}, m_sulAdmin).status, 422);
        // An accepted change is returned at once and read back with the operator token.
        const Answer config = m_http->patch(u"/config"_s, {{"ocorrencia_espera_minutes", 12}}, m_sulAdmin);
        COMPARE_JSON(config.body["ocorrencia_espera_minutes"], 12);
        COMPARE_JSON(m_http->get(u"/config"_s, m_sulOperador).body["ocorrencia_espera_minutes"], 12);
    }

    void attachmentRoundTrip() {
        const qint64 cliente = lista(u"/clientes"_s, m_sulAdmin)[0]["id"].get<qint64>();
        // An operator may create service orders, and a new one starts as aberta.
        const Answer ordem = m_http->post(
            u"/ordens-servico"_s,
            {{"cliente_id", cliente}, {"motivo", "Troca de sirene"}, {"prioridade", "alta"}}, m_sulOperador);
        QCOMPARE(ordem.status, 201);
        COMPARE_JSON(ordem.body["status"], "aberta");
        const qint64 id = ordem.body["id"].get<qint64>();
        const QString anexos = u"/ordens-servico/%1/anexos"_s.arg(id);

        // The explicit length makes QByteArray take exactly the first 40 bytes of the literal,
        // keeping the embedded NUL instead of stopping there.
        QByteArray bytes("%PDF-1.4\n\0\x01\xff\xfe binário\r\n--não é limite", 40);
        // Adds 200000 bytes of 0x7f to make the upload large.
        bytes += QByteArray(200000, '\x7f');
        const Answer enviado = m_http->upload(anexos, u"relatório técnico.pdf"_s, bytes, m_sulOperador);
        QCOMPARE(enviado.status, 201);
        // The non-ASCII file name comes back unchanged.
        COMPARE_JSON(enviado.body["nome_arquivo"], "relatório técnico.pdf");
        const json lista1 = lista(anexos, m_sulOperador);
        QCOMPARE(lista1.size(), std::size_t(1));
        const qint64 anexo = lista1[0]["id"].get<qint64>();

        const Answer baixado = m_http->get(u"%1/%2"_s.arg(anexos).arg(anexo), m_sulOperador);
        QCOMPARE(baixado.status, 200);
        // The download must match the upload byte for byte, NUL and CR LF included.
        QCOMPARE(baixado.raw, bytes);
        QCOMPARE(baixado.contentType, QByteArray("application/pdf"));
        QVERIFY(baixado.contentDisposition.startsWith("attachment"));

        // A JSON body posted to the upload path is refused with 422.
        QCOMPARE(m_http->call("POST", anexos, "{}", m_sulOperador).status, 422); // not a multipart upload
        QCOMPARE(m_http->del(u"%1/%2"_s.arg(anexos).arg(anexo), m_sulOperador).status, 200);
        // After the delete the file is unknown and the list is empty.
        QCOMPARE(m_http->get(u"%1/%2"_s.arg(anexos).arg(anexo), m_sulOperador).status, 404);
        QVERIFY(lista(anexos, m_sulOperador).empty());
    }

    // No cell a spreadsheet sees starts a formula, whatever it splits on.
    void csvFieldsNeverStartAFormula_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("campo");
        QTest::newRow("plain") << u"Padaria Sol"_s << u"Padaria Sol"_s;
        QTest::newRow("formula first") << u"=1+1"_s << u"'=1+1"_s;
        // A field that contains a separator is quoted with its inner quotes doubled, and a quote
        // mark is put before the formula start that follows the comma.
        QTest::newRow("after a comma") << u"ok,=HYPERLINK(\"x\")"_s << u"\"ok,'=HYPERLINK(\"\"x\"\")\""_s;
        QTest::newRow("after a semicolon") << u"a;+cmd"_s << u"\"a;'+cmd\""_s;
        QTest::newRow("after a tab") << u"a\t@SUM(A1)"_s << u"\"a\t'@SUM(A1)\""_s;
        QTest::newRow("after a line break") << u"a\n-2"_s << u"\"a\n'-2\""_s;
        // The minus is left alone, as it neither starts the field nor follows a separator or line
        // break.
        QTest::newRow("a minus inside a word") << u"Jean-Paul"_s << u"Jean-Paul"_s;
        // Empty in, empty out.
        QTest::newRow("empty") << QString() << QString();
    }
    void csvFieldsNeverStartAFormula() {
        QFETCH(QString, texto);
        QFETCH(QString, campo);
        QCOMPARE(korva::demo::csvField(texto), campo);
    }

    void reportFormats_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("inicio");
        QTest::newRow("occurrences CSV")
            << u"ocorrencias?formato=csv&limit=500"_s << QByteArray("text/csv; charset=utf-8")
            << QByteArray("ID;Aberta em;");
        QTest::newRow("occurrences JSON") << u"ocorrencias?formato=json&limit=500&status=resolvida"_s
                                          << QByteArray("application/json") << QByteArray("[{");
        QTest::newRow("occurrences PDF")
            << u"ocorrencias?formato=pdf&limit=500"_s << QByteArray("application/pdf") << QByteArray("%PDF");
        QTest::newRow("events CSV") << u"eventos?formato=csv&limit=10000&codigo_cid=1130"_s
                                    << QByteArray("text/csv; charset=utf-8") << QByteArray("ID;Data/hora;");
        QTest::newRow("events PDF") << u"eventos?formato=pdf&limit=300"_s << QByteArray("application/pdf")
                                    << QByteArray("%PDF");
        // The TMA JSON report is an object rather than a list.
        QTest::newRow("TMA JSON") << u"tma?formato=json&limit=500"_s << QByteArray("application/json")
                                  << QByteArray("{");
        QTest::newRow("TMA PDF") << u"tma?formato=pdf&limit=500"_s << QByteArray("application/pdf")
                                 << QByteArray("%PDF");
    }

    void reportFormats() {
        QFETCH(QString, query);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, inicio);
        const Answer a = m_http->get(u"/relatorios/"_s + query, m_sulAdmin);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.contentType, contentType);
        QVERIFY2(a.raw.startsWith(inicio), a.raw.left(40).constData());
        // The TMA body is checked only when it parsed as an object, so the PDF row, whose body is
        // a discarded value, skips the checks.
        if (query.startsWith(u"tma")) {
            if (a.body.is_object()) {
                for (const char* chave : {"tma_atendimento_formatado", "tma_resolucao_formatado"})
                    QVERIFY(a.body[chave].is_string());
                for (const char* chave : {"com_atendimento", "resolvidas", "total_ocorrencias"})
                    QVERIFY(a.body[chave].is_number_integer());
                // The resolved count can never exceed the total.
                QVERIFY(a.body["total_ocorrencias"].get<int>() >= a.body["resolvidas"].get<int>());
            }
        } else if (query.contains(u"json")) {
            // The status=resolvida filter must hold for every row returned.
            for (const json& o : a.body)
                COMPARE_JSON(o["status"], "resolvida");
        } else if (query.contains(u"csv")) {
            // A header plus at least one data line.
            const QList<QByteArray> linhas = a.raw.trimmed().split('\n');
            QVERIFY(linhas.size() > 1);
            // With the codigo_cid filter, every data line must hold that code as a whole field
            // between semicolons.
            if (query.contains(u"1130")) {
                for (qsizetype i = 1; i < linhas.size(); ++i)
                    QVERIFY(linhas[i].contains(";1130;"));
            }
        }
        QCOMPARE(m_http->get(u"/relatorios/"_s + query, m_sulOperador).status,
                 403); // no "relatorios" permission
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("operador");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown occurrence")
            << QByteArray("GET") << u"/ocorrencias/999999"_s << QByteArray() << false << 404;
        QTest::newRow("unknown client")
            << QByteArray("PATCH") << u"/clientes/999999"_s << QByteArray("{}") << false << 404;
        // {cliente} and {fabricante} are filled in at run time from the client whose account code
        // is 0049.
        QTest::newRow("unknown zone") << QByteArray("DELETE") << u"/clientes/{cliente}/setores-zona/999999"_s
                                      << QByteArray() << false << 404;
        QTest::newRow("unknown order")
            << QByteArray("GET") << u"/ordens-servico/999999/anexos"_s << QByteArray() << false << 404;
        QTest::newRow("unknown connection")
            << QByteArray("DELETE") << u"/conexoes/999999"_s << QByteArray() << false << 404;
        QTest::newRow("bad status filter")
            << QByteArray("GET") << u"/ocorrencias?status=fechada"_s << QByteArray() << false << 422;
        QTest::newRow("limit not a number")
            << QByteArray("GET") << u"/eventos?limit=vinte"_s << QByteArray() << false << 422;
        QTest::newRow("bad report date")
            << QByteArray("GET") << u"/relatorios/eventos?formato=csv&de=05/03/2024"_s << QByteArray()
            << false << 422;
        QTest::newRow("operator creates operator")
            << QByteArray("POST") << u"/operadores"_s
            << corpo({{"login", "novo"}, {"nome", "Novo"}, {"senha", "segredo1"}, {"admin", false}}) << true
            << 403;
        QTest::newRow("audit without permission")
            << QByteArray("GET") << u"/auditoria?limit=200"_s << QByteArray() << true << 403;
        // Reuses account 0049 with the manufacturer of the existing client, so only the uniqueness
        // rule can refuse it.
        QTest::newRow("duplicate account")
            << QByteArray("POST") << u"/clientes"_s
            << corpo({{"codigo_conta", "0049"}, {"nome", "Outra"}, {"fabricante", "{fabricante}"}}) << false
            << 409;
        // Three digits break the four-character account format.
        QTest::newRow("account of three digits")
            << QByteArray("POST") << u"/clientes"_s
            << corpo({{"codigo_conta", "049"}, {"nome", "Outra"}, {"fabricante", "jfl"}}) << false << 422;
        QTest::newRow("zone number 0") << QByteArray("POST") << u"/clientes/{cliente}/setores-zona"_s
                                       << corpo({{"numero", 0}, {"nome", "Sala"}}) << false << 422;
        QTest::newRow("sector range reversed")
            << QByteArray("POST") << u"/clientes/{cliente}/setores"_s
            << corpo({{"nome", "X"}, {"zona_inicio", 9}, {"zona_fim", 2}}) << false << 422;
        QTest::newRow("camera address not rtsp") << QByteArray("POST") << u"/clientes/{cliente}/cameras"_s
                                                 << corpo({{"local", "Fundos"},
                                                           {"equipamento", ""},
                                                           {"endereco_ip", nullptr},
                                                           {"configuracoes", "http://x"}})
                                                 << false << 422;
        QTest::newRow("blocking a bad address")
            << QByteArray("POST") << u"/conexoes/bloquear"_s
            << corpo({{"ip", "999.1.1.1"}, {"fabricante", "jfl"}}) << false << 422;
    }

    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, operador);
        QFETCH(int, status);
        // The client found by searching 0049, which is ClientesSeed::conta(0) as
        // accountCodesStayUnique checks.
        const json cliente = lista(u"/clientes?query=0049"_s, m_sulAdmin)[0];
        path.replace(u"{cliente}"_s, QString::number(cliente["id"].get<qint64>()));
        body.replace("{fabricante}", QByteArray::fromStdString(cliente["fabricante"].get<std::string>()));
        const Answer a = m_http->call(method, path, body, operador ? m_sulOperador : m_sulAdmin);
        QCOMPARE(a.status, status);
        // Validation errors carry a non-empty list detail with loc arrays, and every other refusal
        // carries a text detail.
        if (status == 422) {
            QVERIFY(a.body["detail"].is_array() && !a.body["detail"].empty());
            QVERIFY(a.body["detail"][0]["loc"].is_array());
        } else {
            QVERIFY(!a.detail().isEmpty());
        }
    }

    // Client and sub-resource writes, as the client screens send them, land in the record and the audit log.
    void clientWritesAreStoredAndAudited() {
        // Created by the operator, with code, name and MAC in forms the server normalizes.
        const Answer criado = m_http->post(u"/clientes"_s,
                                           {{"codigo_conta", "7e02"},
                                            {"nome", " Mercado Nova Era "},
                                            {"fabricante", "jfl"},
                                            {"mac", "aa-bb-cc-dd-ee-ff"}},
                                           m_sulOperador);
        QCOMPARE(criado.status, 201);
        // 7e02 becomes 7E02, the name loses its outer spaces, and aa-bb-cc-dd-ee-ff becomes
        // AA:BB:CC:DD:EE:FF.
        COMPARE_JSON(criado.body["codigo_conta"], "7E02");
        COMPARE_JSON(criado.body["nome"], "Mercado Nova Era");
        COMPARE_JSON(criado.body["mac"], "AA:BB:CC:DD:EE:FF");
        const qint64 id = criado.body["id"].get<qint64>();
        const QString base = u"/clientes/%1"_s.arg(id);

        const Answer dados = m_http->patch(base,
                                           {{"nome", "Mercado Nova Era"},
                                            {"cidade", ""},
                                            {"latitude", "-23.5"},
                                            {"longitude", "-46.6"},
                                            {"flag_viagem", true},
                                            {"fabricante", "intelbras"}},
                                           m_sulOperador);
        QCOMPARE(dados.status, 200);
        // An empty cidade is stored as null.
        QVERIFY(dados.body["cidade"].is_null());
        // With flag_viagem set, flags_label reads Viagem.
        COMPARE_JSON(dados.body["flags_label"], "Viagem");
        // The latitude must be numeric text, so a word is refused.
        QCOMPARE(m_http->patch(base, {{"latitude", "norte"}}, m_sulOperador).status, 422);

        const Answer zona =
            m_http->post(base + u"/setores-zona"_s, {{"numero", 3}, {"nome", "Sala"}}, m_sulOperador);
        QCOMPARE(zona.status, 201);
        // A second zone numbered 3 under the same client is a conflict.
        QCOMPARE(
            m_http->post(base + u"/setores-zona"_s, {{"numero", 3}, {"nome", "Outra"}}, m_sulOperador).status,
            409);
        const QString zonaPath = base + u"/setores-zona/%1"_s.arg(zona.body["id"].get<qint64>());
        const Answer editada = m_http->patch(
            zonaPath, {{"numero", 3}, {"nome", "Sala"}, {"equipamento", nullptr}}, m_sulOperador);
        // Sending null for equipamento clears it.
        QVERIFY(editada.body["equipamento"].is_null());

        const Answer camera = m_http->post(base + u"/cameras"_s,
                                           {{"local", "Entrada"},
                                            {"equipamento", "Dome"},
                                            {"endereco_ip", nullptr},
                                            {"configuracoes", "rtsp://10.0.0.5:554/stream1"}},
                                           m_sulOperador);
        QCOMPARE(camera.status, 201);
        // configuracoes is answered as stream_url, and the null endereco_ip stays null.
        COMPARE_JSON(camera.body["stream_url"], "rtsp://10.0.0.5:554/stream1");
        QVERIFY(camera.body["endereco_ip"].is_null());

        const Answer usuario = m_http->post(base + u"/usuarios"_s,
                                            {{"codigo_usuario", "01"}, {"nome", "Ana Souza"}}, m_sulOperador);
        QCOMPARE(usuario.status, 201);
        const Answer inativo = m_http->patch(base + u"/usuarios/%1"_s.arg(usuario.body["id"].get<qint64>()),
                                             {{"nome", "Ana Souza"},
                                              {"telefone", nullptr},
                                              {"celular", nullptr},
                                              {"palavra_chave", nullptr},
                                              {"ativo", false}},
                                             m_sulOperador);
        COMPARE_JSON(inativo.body["ativo"], false);

        // Seven writes above succeeded: the client created and updated, the zone created and
        // updated, the camera, and the user created and updated. The seven newest entries must all
        // name the operator and include the six actions listed.
        const json auditoria = lista(u"/auditoria?limit=7"_s, m_sulAdmin);
        std::set<std::string> acoes;
        for (const json& a : auditoria) {
            acoes.insert(a["acao"].get<std::string>());
            COMPARE_JSON(a["operador_nome"], "Juliana Ramos");
        }
        for (const char* acao : {"cliente_criado", "cliente_atualizado", "zona_criado", "zona_atualizado",
                                 "camera_criado", "usuario_atualizado"})
            QVERIFY2(acoes.count(acao), acao);

        // The operator may delete the client, after which the record is unknown.
        QCOMPARE(m_http->del(base, m_sulOperador).status, 200);
        QCOMPARE(m_http->get(base, m_sulOperador).status, 404);
    }

    // Both companies' clients, and what hangs under them, hold the variety the client screens draw; the
    // password status of each agrees with its record and its connection.
    void seededClientsVaryInEachCompany() {
        // Each case must occur at least once among the clients of each company, read with that
        // company's administrator token.
        const std::vector<std::string> casos = {
            "sem cidade",         "com cidade",           "com coordenadas",
            "sem coordenadas",    "status vazio",         "armado",
            "desarmado",          "flag_manutencao",      "flag_viagem",
            "flag_ronda",         "suprimir_desconexao",  "online",
            "não online",         "comando disponível",   "comando indisponível",
            "com acesso remoto",  "sem acesso remoto",    "com master",
            "sem master",         "com instalador",       "senhas completas",
            "senhas incompletas", "zona sem equipamento", "usuário inativo",
            "usuário sem ativo",  "câmera por IP",        "câmera por RTSP",
            "contato com ramal",  "contato com e-mail"};
        for (const QByteArray& token : {m_sulAdmin, m_norteAdmin}) {
            // Connection status by client id, taken from connections with an integer cliente_id. A
            // client with no entry is treated as not online.
            std::map<qint64, std::string> conexao;
            for (const json& c : lista(u"/conexoes"_s, token)) {
                if (c["cliente_id"].is_number_integer())
                    conexao[c["cliente_id"].get<qint64>()] = c["status"].get<std::string>();
            }
            const json clientes = lista(u"/clientes"_s, token);
            QVERIFY(clientes.size() >= 50);
            std::set<std::string> vistos;
            std::map<std::string, int> fabricantes;
            // Records a case only when its condition holds for some client.
            const auto marca = [&vistos](bool sim, const char* caso) {
                if (sim)
                    vistos.insert(caso);
            };
            for (const json& c : clientes) {
                const qint64 id = c["id"].get<qint64>();
                const QString base = u"/clientes/%1"_s.arg(id);
                fabricantes[c["fabricante"].get<std::string>()] += 1;
                marca(c["cidade"].is_null(), "sem cidade");
                marca(c["cidade"].is_string(), "com cidade");
                marca(c["latitude"].is_string() && c["longitude"].is_string(), "com coordenadas");
                marca(c["latitude"].is_null(), "sem coordenadas");
                marca(c["status_alarme"].is_null(), "status vazio");
                marca(c["status_alarme"] == "armado", "armado");
                marca(c["status_alarme"] == "desarmado", "desarmado");
                for (const char* flag :
                     {"flag_manutencao", "flag_viagem", "flag_ronda", "suprimir_desconexao"})
                    marca(c[flag] == true, flag);

                const Answer senhas = m_http->get(base + u"/senhas-remoto"_s, token);
                QCOMPARE(senhas.status, 200);
                const json& s = senhas.body;
                // Online only when a connection exists for the client and reads online.
                const bool online = conexao.count(id) && conexao[id] == "online";
                COMPARE_JSON(s["online"], online);
                // The command is available exactly when the client is online and its manufacturer
                // is the one the command accepts.
                COMPARE_JSON(s["comando_remoto_disponivel"], online && c["fabricante"] == "intelbras");
                COMPARE_JSON(s["tem_senha_operacao"], s["tem_master"] == true || s["tem_instalador"] == true);
                const bool completas = s["tem_acesso_remoto"] == true && s["tem_senha_operacao"] == true;
                // erro is empty exactly when remote access and an operation password are both on
                // record.
                COMPARE_JSON(s["erro"].get<std::string>().empty(), completas);
                marca(online, "online");
                marca(!online, "não online");
                marca(s["comando_remoto_disponivel"] == true, "comando disponível");
                marca(s["comando_remoto_disponivel"] == false, "comando indisponível");
                marca(s["tem_acesso_remoto"] == true, "com acesso remoto");
                marca(s["tem_acesso_remoto"] == false, "sem acesso remoto");
                marca(s["tem_master"] == true, "com master");
                marca(s["tem_master"] == false, "sem master");
                marca(s["tem_instalador"] == true, "com instalador");
                marca(completas, "senhas completas");
                marca(!completas, "senhas incompletas");

                // Sector ranges are never reversed: zona_inicio is at most zona_fim.
                for (const json& setor : lista(base + u"/setores"_s, token))
                    QVERIFY(setor["zona_inicio"].get<int>() <= setor["zona_fim"].get<int>());
                const json zonas = lista(base + u"/setores-zona"_s, token);
                // Every client has at least one zone.
                QVERIFY(!zonas.empty());
                for (const json& z : zonas)
                    marca(z["equipamento"].is_null(), "zona sem equipamento");
                for (const json& u : lista(base + u"/usuarios"_s, token)) {
                    // A user with ativo false and a user with no ativo key must both occur.
                    marca(u.contains("ativo") && u["ativo"] == false, "usuário inativo");
                    marca(!u.contains("ativo"), "usuário sem ativo");
                }
                for (const json& cam : lista(base + u"/cameras"_s, token)) {
                    marca(cam["endereco_ip"].is_string(), "câmera por IP");
                    marca(cam["stream_url"].is_string(), "câmera por RTSP");
                }
                for (const json& contato : lista(base + u"/contatos-providencia"_s, token)) {
                    marca(contato["ramal"].is_string(), "contato com ramal");
                    marca(contato["email"].is_string(), "contato com e-mail");
                }
            }
            for (const std::string& caso : casos)
                QVERIFY2(vistos.count(caso), caso.c_str());
            // Mostly Intelbras, some JFL, one record of a manufacturer the console does not know.
            QVERIFY(fabricantes["intelbras"] > fabricantes["jfl"] && fabricantes["jfl"] > 0);
            // Exactly one record of the unknown manufacturer per company, and three manufacturers
            // in all.
            QCOMPARE(fabricantes["Paradox"], 1);
            QCOMPARE(fabricantes.size(), std::size_t(3));
        }
    }

    // The search the client list sends (`query`) finds every client whose name, account or city holds
    // the text, in any case, and nothing else of the company's (an address may also match).
    void clientSearch_data() {
        QTest::addColumn<QString>("termo");
        QTest::newRow("account code") << u"{conta}"_s;
        QTest::newRow("city, lower case") << u"curitiba"_s;
        QTest::newRow("city with accents") << u"FLORIANÓPOLIS"_s;
        QTest::newRow("part of a name") << u"{nome}"_s;
        QTest::newRow("no match") << u"xyzzy"_s;
    }

    void clientSearch() {
        QFETCH(QString, termo);
        const json todos = lista(u"/clientes"_s, m_sulAdmin);
        QVERIFY(todos.size() > 10);
        const auto texto = [](const json& c, const char* chave) {
            return c[chave].is_string() ? QString::fromStdString(c[chave].get<std::string>()) : QString();
        };
        // {conta} becomes the account code of the client at index 7.
        termo.replace(u"{conta}"_s, texto(todos[7], "codigo_conta"));
        // The last word of a name, lower-cased: a piece, not the whole name.
        termo.replace(u"{nome}"_s, texto(todos[3], "nome").split(u' ').last().toLower());

        // devem holds clients that must be found, by name, account or city. podem holds those that
        // may be found, which also admits a match on endereco or bairro.
        std::set<qint64> devem, podem;
        for (const json& c : todos) {
            const auto tem = [&](const char* chave) {
                return texto(c, chave).contains(termo, Qt::CaseInsensitive);
            };
            if (tem("nome") || tem("codigo_conta") || tem("cidade"))
                devem.insert(c["id"].get<qint64>());
            if (tem("nome") || tem("codigo_conta") || tem("cidade") || tem("endereco") || tem("bairro"))
                podem.insert(c["id"].get<qint64>());
        }
        // Percent-encodes the term as UTF-8, so accented text such as FLORIANÓPOLIS reaches the
        // query intact.
        const QString caminho = u"/clientes?query="_s + QString::fromLatin1(QUrl::toPercentEncoding(termo));
        std::set<qint64> achados;
        for (const json& c : lista(caminho, m_sulAdmin))
            achados.insert(c["id"].get<qint64>());
        // achados must contain every entry of devem and lie within podem. std::includes works here
        // because std::set iterates in sorted order.
        QVERIFY(std::includes(achados.begin(), achados.end(), devem.begin(), devem.end()));
        QVERIFY(std::includes(podem.begin(), podem.end(), achados.begin(), achados.end()));
        if (termo == u"xyzzy")
            QVERIFY(achados.empty());
        else
            QVERIFY(!devem.empty() && achados.size() < todos.size());
        // Another company's search never reaches these clients.
        for (const json& c : lista(caminho, m_norteAdmin))
            QVERIFY(!podem.count(c["id"].get<qint64>()));
    }

    // Every client call with another company's client id is unknown, and leaves the record as it was.
    void clientEndpointsAreScopedToTheCompany_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("sufixo");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("record") << QByteArray("GET") << QString() << QByteArray();
        // The edit also tries to set a remote password, which the password status comparison below
        // would reveal.
        QTest::newRow("edit") << QByteArray("PATCH") << QString()
                              << corpo({{"nome", "Outro nome"}, {"senha_acesso_remoto", "123456"}});
        QTest::newRow("removal") << QByteArray("DELETE") << QString() << QByteArray();
        QTest::newRow("information") << QByteArray("GET") << u"/info"_s << QByteArray();
        QTest::newRow("password status") << QByteArray("GET") << u"/senhas-remoto"_s << QByteArray();
        QTest::newRow("remote command")
            << QByteArray("POST") << u"/comando-remoto"_s << corpo({{"arm", true}});
    }

    void clientEndpointsAreScopedToTheCompany() {
        QFETCH(QByteArray, method);
        QFETCH(QString, sufixo);
        QFETCH(QByteArray, body);
        // A client of the first company whose paths the other company's administrator then calls.
        const qint64 id = clienteOnline("intelbras");
        const QString caminho = u"/clientes/%1"_s.arg(id) + sufixo;
        const Answer antes = m_http->get(u"/clientes/%1"_s.arg(id), m_sulAdmin);
        const json senhasAntes = m_http->get(u"/clientes/%1/senhas-remoto"_s.arg(id), m_sulAdmin).body;

        const Answer alheio = m_http->call(method, caminho, body, m_norteAdmin);
        QCOMPARE(alheio.status, 404);
        // The refusal text is the one given for a client that does not exist.
        QCOMPARE(alheio.detail(), u"Cliente não encontrado."_s);
        const Answer depois = m_http->get(u"/clientes/%1"_s.arg(id), m_sulAdmin);
        // Raw bytes are compared, so no field of the record may have changed.
        QCOMPARE(depois.raw, antes.raw);
        COMPARE_JSON(m_http->get(u"/clientes/%1/senhas-remoto"_s.arg(id), m_sulAdmin).body, senhasAntes);
        // The company's own session reaches it.
        QVERIFY(m_http->call(method, caminho, body, m_sulAdmin).status != 404);
    }

    // Sub-resources: created, changed and removed under one client of one company; the same item id
    // under another client, or from another company, is unknown.
    void clientItemsAreScopedToClientAndCompany_data() {
        QTest::addColumn<QString>("recurso");
        QTest::addColumn<QByteArray>("novo");
        QTest::addColumn<QByteArray>("alteracao");
        QTest::addColumn<QString>("campo"); // an answered field the change sets
        QTest::addColumn<QByteArray>("valor");
        // Each row gives the sub-resource path, a creation body, a change body, one field the
        // change sets, and that field's expected JSON value.
        QTest::newRow("sectors") << u"setores"_s
                                 << corpo({{"nome", "Garagem"}, {"zona_inicio", 1}, {"zona_fim", 4}})
                                 << corpo({{"nome", "Garagem e fundos"}, {"zona_inicio", 1}, {"zona_fim", 6}})
                                 << u"zona_fim"_s << QByteArray("6");
        QTest::newRow("zones") << u"setores-zona"_s << corpo({{"numero", 901}, {"nome", "Portão"}})
                               << corpo({{"numero", 901},
                                         {"nome", "Portão"},
                                         {"equipamento", "Sensor magnético"}})
                               << u"equipamento"_s << corpo("Sensor magnético");
        QTest::newRow("panel users") << u"usuarios"_s
                                     << corpo({{"codigo_usuario", "0901"}, {"nome", "Carla Nunes"}})
                                     << corpo({{"nome", "Carla Nunes"},
                                               {"telefone", nullptr},
                                               {"celular", "(11) 98888-7777"},
                                               {"palavra_chave", nullptr},
                                               {"ativo", false}})
                                     << u"ativo"_s << QByteArray("false");
        QTest::newRow("contacts") << u"contatos-providencia"_s
                                  << corpo({{"nome", "Pedro Lima"},
                                            {"telefone", "(11) 3222-1111"},
                                            {"celular", ""}})
                                  << corpo({{"nome", "Pedro Lima"},
                                            {"telefone", nullptr},
                                            {"ramal", "210"},
                                            {"celular", nullptr},
                                            {"local", "Zelador"},
                                            {"email", "pedro.lima@exemplo.com.br"}})
                                  << u"email"_s << corpo("pedro.lima@exemplo.com.br");
        QTest::newRow("cameras") << u"cameras"_s
                                 << corpo({{"local", "Portão"},
                                           {"equipamento", "DVR"},
                                           {"endereco_ip", "192.168.0.30"},
                                           {"configuracoes", nullptr}})
                                 << corpo({{"local", "Portão"},
                                           {"equipamento", "DVR"},
                                           {"endereco_ip", nullptr},
                                           {"configuracoes", "rtsp://192.168.0.30:554/stream1"}})
                                 << u"stream_url"_s << corpo("rtsp://192.168.0.30:554/stream1");
    }

    void clientItemsAreScopedToClientAndCompany() {
        QFETCH(QString, recurso);
        QFETCH(QByteArray, novo);
        QFETCH(QByteArray, alteracao);
        QFETCH(QString, campo);
        QFETCH(QByteArray, valor);
        const json sul = lista(u"/clientes"_s, m_sulAdmin);
        const json norte = lista(u"/clientes"_s, m_norteAdmin);
        // Needs two clients of the first company and one of the other.
        QVERIFY(sul.size() >= 2 && !norte.empty());
        const auto itens = [&recurso](const json& cliente) {
            return u"/clientes/%1/"_s.arg(cliente["id"].get<qint64>()) + recurso;
        };
        const QString dono = itens(sul[0]);

        const Answer criado = m_http->call("POST", dono, novo, m_sulOperador);
        QCOMPARE(criado.status, 201);
        // The /id suffix that is appended to a client's sub-resource path.
        const QString item = u"/%1"_s.arg(criado.body["id"].get<qint64>());
        const auto ids = [this](const QString& path, const QByteArray& token) {
            std::set<qint64> out;
            for (const json& i : lista(path, token))
                out.insert(i["id"].get<qint64>());
            return out;
        };
        QVERIFY(ids(dono, m_sulAdmin).count(criado.body["id"].get<qint64>()));
        // The new item must not appear in the second client's list.
        QVERIFY(!ids(itens(sul[1]), m_sulAdmin).count(criado.body["id"].get<qint64>()));

        // Another company's session does not know the client, whatever the call.
        QCOMPARE(m_http->get(dono, m_norteAdmin).status, 404);
        QCOMPARE(m_http->call("POST", dono, novo, m_norteAdmin).status, 404);
        QCOMPARE(m_http->call("PATCH", dono + item, alteracao, m_norteAdmin).status, 404);
        QCOMPARE(m_http->del(dono + item, m_norteAdmin).status, 404);
        // The item belongs to its client: under another one, of this company or not, it is unknown.
        for (const QString& outro : {itens(sul[1]), itens(norte[0])}) {
            // Chooses the token of the company owning outro.
            const QByteArray token = outro == itens(sul[1]) ? m_sulAdmin : m_norteAdmin;
            QCOMPARE(m_http->call("PATCH", outro + item, alteracao, token).status, 404);
            QCOMPARE(m_http->del(outro + item, token).status, 404);
        }

        const Answer alterado = m_http->call("PATCH", dono + item, alteracao, m_sulOperador);
        QCOMPARE(alterado.status, 200);
        const json esperado = json::parse(valor.toStdString());
        // The change is checked both in the PATCH answer and in the listed item.
        COMPARE_JSON(alterado.body[campo.toStdString()], esperado);
        for (const json& i : lista(dono, m_sulAdmin)) {
            if (i["id"] == criado.body["id"])
                COMPARE_JSON(i[campo.toStdString()], esperado);
        }

        QCOMPARE(m_http->del(dono + item, m_sulOperador).status, 200);
        QVERIFY(!ids(dono, m_sulAdmin).count(criado.body["id"].get<qint64>()));
        // A second delete of the same item answers 404.
        QCOMPARE(m_http->del(dono + item, m_sulOperador).status, 404);
    }

    // A record kept with a manufacturer the receivers do not know survives edits that send it back;
    // choosing it for another record is refused.
    void unknownManufacturerIsKept() {
        qint64 paradox = 0, outro = 0;
        for (const json& c : lista(u"/clientes"_s, m_sulAdmin))
            (c["fabricante"] == "Paradox" ? paradox : outro) = c["id"].get<qint64>();
        QVERIFY(paradox > 0 && outro > 0);

        // Sending the unknown manufacturer back unchanged is accepted, and the other field in the
        // same edit is applied.
        const Answer editado = m_http->patch(u"/clientes/%1"_s.arg(paradox),
                                             {{"fabricante", "Paradox"}, {"flag_ronda", true}}, m_sulAdmin);
        QCOMPARE(editado.status, 200);
        COMPARE_JSON(editado.body["fabricante"], "Paradox");
        COMPARE_JSON(editado.body["flag_ronda"], true);
        const json senhas = m_http->get(u"/clientes/%1/senhas-remoto"_s.arg(paradox), m_sulAdmin).body;
        COMPARE_JSON(senhas["fabricante"], "Paradox");
        // The remote command is never available for this record.
        COMPARE_JSON(senhas["comando_remoto_disponivel"], false);

        const Answer recusado =
            m_http->patch(u"/clientes/%1"_s.arg(outro), {{"fabricante", "Paradox"}}, m_sulAdmin);
        // Setting that manufacturer on a different record is refused with loc body.fabricante, and
        // so is a lower-case spelling on its own record.
        QCOMPARE(recusado.status, 422);
        COMPARE_JSON(recusado.body["detail"][0]["loc"], json({"body", "fabricante"}));
        QCOMPARE(
            m_http->patch(u"/clientes/%1"_s.arg(paradox), {{"fabricante", "paradox"}}, m_sulAdmin).status,
            422);
    }

    // Account codes stay four hexadecimal digits and unique for as many clients as a company can hold.
    void accountCodesStayUnique() {
        using korva::demo::ClientesSeed;
        const QRegularExpression formato(u"^[0-9A-F]{4}$"_s);
        QSet<QString> codigos;
        // Reserves room for kMaxContas codes, each checked against the format and against all the
        // codes before it.
        codigos.reserve(ClientesSeed::kMaxContas);
        for (int i = 0; i < ClientesSeed::kMaxContas; ++i) {
            const QString codigo = ClientesSeed::conta(i);
            // Fails at the first index whose code is malformed or repeated, naming the index and
            // the code.
            if (!formato.match(codigo).hasMatch() || codigos.contains(codigo))
                QFAIL(qPrintable(u"%1: %2"_s.arg(i).arg(codigo)));
            codigos.insert(codigo);
        }
        // The first code is 0049, the account that the refusals test searches for.
        QCOMPARE(ClientesSeed::conta(0), u"0049"_s);
    }

    // With --scale the connection list reaches 10,000 entries and the client list 10,000 clients; both,
    // and a search, are still served at once.
    void scaledConnectionsAreServed() {
        DemoOptions options;
        // Starts a new server with scale set. The sizes below are the floors the test requires of
        // that setting.
        options.scale = 179;
        start(options);
        // The measured time includes parsing the answer, since finish parses the body before call
        // returns.
        QElapsedTimer relogio;
        relogio.start();
        const Answer a = m_http->get(u"/conexoes"_s, m_sulAdmin);
        const qint64 ms = relogio.elapsed();
        QCOMPARE(a.status, 200);
        QVERIFY2(a.body.size() >= 10000, qPrintable(QString::number(a.body.size())));
        qInfo("%zu conexões, %lld bytes em %lld ms", a.body.size(), qint64(a.raw.size()), ms);
        // Checked after qInfo has printed the count, size and time.
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        for (const json& c : a.body)
            QVERIFY(violacao(c, esquemas().at(u"conexao"_s)).isEmpty());

        for (const QString& caminho : {u"/clientes"_s, u"/clientes?query=curitiba"_s}) {
            relogio.restart();
            // Client lists are read with the other company's administrator token.
            const Answer clientes = m_http->get(caminho, m_norteAdmin);
            const qint64 msClientes = relogio.elapsed();
            QCOMPARE(clientes.status, 200);
            qInfo("%s: %zu clientes, %lld bytes em %lld ms", qPrintable(caminho), clientes.body.size(),
                  qint64(clientes.raw.size()), msClientes);
            QVERIFY2(msClientes < 5000, qPrintable(QString::number(msClientes)));
            // The search must return at least 1000 clients and the full list at least 10000.
            QVERIFY(clientes.body.size() >= (caminho.contains(u'?') ? 1000 : 10000));
            std::set<qint64> ids;
            std::set<std::string> contas;
            for (const json& c : clientes.body) {
                QVERIFY(violacao(c, esquemas().at(u"cliente"_s)).isEmpty());
                ids.insert(c["id"].get<qint64>());
                contas.insert(c["codigo_conta"].get<std::string>());
            }
            // Ids and account codes are unique: each set is as large as the list.
            QCOMPARE(ids.size(), clientes.body.size());
            QCOMPARE(contas.size(), clientes.body.size());
        }
    }
};

// Creates the application object and runs every private slot in order. The network replies,
// sockets and QTRY waits rely on its event loop.
QTEST_MAIN(TestDemoCatalogo)
#include "test_demo_catalogo.moc"
