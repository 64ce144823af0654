/*
 * Serves the demo monitoring API for the tenant attached to each request: dashboard counters,
 * seven-day statistics, event lists and search, connection lists, IP/MAC blocks, connection
 * deletion, map points and armed panels. registerRoutes binds each path to a member handler.
 * Handlers that take input check it first with QueryReader or BodyReader and return the collected
 * validation errors before touching tenant data. Replies are built with JsonWriter. Blocking,
 * unblocking and deleting change the tenant's vectors, move connection statuses through
 * Monitoramento and record an audit line through the context.
 */
#include "monitoring_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_store.h"
#include "json_writer.h"
#include "monitoramento.h"
#include "query_reader.h"
#include "tenant.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korva::demo {

namespace {

// Only these manufacturer values pass body.choice when blocking or unblocking, so a block's
// fabricante is always one of them.
const QStringList kMonitoringFabricantes = {QStringLiteral("intelbras"), QStringLiteral("jfl")};

// Connection statuses as the dashboard counts them: the "Offline" counter opens the list of every
// panel that does not talk (without signal, offline, blocked, never connected).
bool conexaoAtiva(const QString& status) {
    // Only the exact status "online" counts as active, so an empty or unknown status lands in the
    // offline count.
    return status == u"online";
}

bool macValido(const QString& mac) {
    // Six hex pairs, each of the first five followed by ':' or '-'. Separators may be mixed, so
    // "aa-BB:cc-DD:ee:FF" matches. The static object compiles the pattern once.
    static const QRegularExpression re(QStringLiteral("^([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$"));
    return re.match(mac).hasMatch();
}

// Ids of clients with an open alarm (not a lost connection): the map marks them.
QSet<qint64> clientesEmAlarme(const Tenant& t) {
    QSet<qint64> ids;
    for (const Ocorrencia& o : t.ocorrencias) {
        // Open occurrences of type "desconexao" are left out, so a client whose only open
        // occurrence is a lost connection is not marked as in alarm.
        if (o.aberta() && o.tipo != u"desconexao")
            ids.insert(o.clienteId);
    }
    return ids;
}

bool contem(const QString& campo, const QString& texto) {
    return campo.contains(texto, Qt::CaseInsensitive);
}

} // namespace

MonitoringApi::MonitoringApi(DemoContext& ctx, Monitoramento& monitoramento)
    : m_ctx(ctx)
    , m_monitoramento(monitoramento) {}

void MonitoringApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/dashboard"), this, &MonitoringApi::dashboard);
    router.add("GET", QStringLiteral("/dashboard/estatisticas"), this, &MonitoringApi::estatisticas);
    router.add("GET", QStringLiteral("/eventos"), this, &MonitoringApi::eventos);
    router.add("GET", QStringLiteral("/eventos/search"), this, &MonitoringApi::buscarEventos);
    router.add("GET", QStringLiteral("/conexoes"), this, &MonitoringApi::conexoes);
    router.add("GET", QStringLiteral("/conexoes/bloqueados/lista"), this, &MonitoringApi::bloqueados);
    router.add("POST", QStringLiteral("/conexoes/bloquear"), this, &MonitoringApi::bloquear);
    router.add("POST", QStringLiteral("/conexoes/desbloquear"), this, &MonitoringApi::desbloquear);
    router.add("DELETE", QStringLiteral("/conexoes/{id}"), this, &MonitoringApi::excluirConexao);
    router.add("GET", QStringLiteral("/clientes/mapa/pontos"), this, &MonitoringApi::mapaPontos);
    router.add("GET", QStringLiteral("/centrais/armadas"), this, &MonitoringApi::centraisArmadas);
}

ApiReply MonitoringApi::dashboard(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    // Start of the current local day in ms; records at or after it count as today.
    const qint64 hoje = m_ctx.clock().inicioDoDiaMs();

    qint64 pendentes = 0, emEspera = 0, ocorrenciasHoje = 0, atendidasHoje = 0;
    double somaAtendimento = 0;
    for (const Ocorrencia& o : t.ocorrencias) {
        // Pending and on-hold counts cover all occurrences of any date, so they are taken before
        // the today filter.
        pendentes += o.aberta() ? 1 : 0;
        emEspera += o.emEspera() ? 1 : 0;
        if (o.criadoEm < hoje)
            continue;
        ++ocorrenciasHoje;
        // atendidaEm of 0 means not yet attended. Handling time is summed in seconds: created
        // 10:00:00 and attended 10:01:30 adds 90.
        if (o.atendidaEm > 0) {
            ++atendidasHoje;
            somaAtendimento += double(o.atendidaEm - o.criadoEm) / 1000.0;
        }
    }
    qint64 online = 0, offline = 0;
    QSet<qint64> comRegistro;
    for (const Conexao& c : t.conexoes) {
        (conexaoAtiva(c.status) ? online : offline) += 1;
        // A clienteId of 0 or less is a connection with no client and gives that client no record.
        if (c.clienteId > 0)
            comRegistro.insert(c.clienteId);
    }
    qint64 armadas = 0;
    for (const Cliente& c : t.clientes) {
        armadas += c.statusAlarme == u"armado" ? 1 : 0;
        // Clients with no connection record are added to offline. With connections online,
        // offline, offline and four clients, one of them without a record, online is 1 and offline
        // is 3.
        offline += comRegistro.contains(c.id) ? 0 : 1;
    }
    qint64 eventosHoje = 0;
    // Walks from the newest event and stops at the first one before today, so the count is right
    // only while eventos is in ascending timestamp order.
    for (auto it = t.eventos.rbegin(); it != t.eventos.rend() && it->timestamp >= hoje; ++it)
        ++eventosHoje;

    JsonWriter w;
    // The average handling time is null when nothing was attended today, which avoids dividing by
    // zero. The SLA is a fixed 120 seconds.
    w.beginObject()
        .field("pendentes", pendentes)
        .field("em_espera", emEspera)
        .field("online", online)
        .field("offline", offline)
        .field("armadas", armadas)
        .numberOrNull("tma_segundos_hoje",
                      atendidasHoje > 0 ? std::optional<double>(somaAtendimento / double(atendidasHoje))
                                        : std::nullopt)
        .field("sla_segundos_atencao", 120)
        .field("eventos_hoje", eventosHoje)
        .field("ocorrencias_hoje", ocorrenciasHoje)
        .endObject();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::estatisticas(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    constexpr int kDias = 7;
    std::array<qint64, kDias + 1> inicio{}; // inicio[i]: start of the day i days ago; [kDias]: open end
    for (int i = 0; i < kDias; ++i)
        inicio[std::size_t(i)] = m_ctx.clock().inicioDoDiaMs(i);
    const auto diaDe = [&inicio](qint64 ms) {
        // Returns the first index whose day start is at or before ms. A time yesterday afternoon
        // fails inicio[0] and passes inicio[1], giving 1. Times before six days ago give -1, and
        // future times give 0.
        for (int i = 0; i < kDias; ++i) {
            if (ms >= inicio[std::size_t(i)])
                return i;
        }
        return -1;
    };

    std::array<qint64, kDias> eventos{}, ocorrencias{};
    for (auto it = t.eventos.rbegin(); it != t.eventos.rend(); ++it) {
        const int d = diaDe(it->timestamp);
        // Break rather than skip: walking backwards, every later event is older still.
        if (d < 0)
            break;
        ++eventos[std::size_t(d)];
    }
    qint64 abertas = 0, espera = 0, resolvidasHoje = 0;
    for (const Ocorrencia& o : t.ocorrencias) {
        abertas += o.aberta() ? 1 : 0;
        espera += o.emEspera() ? 1 : 0;
        // Resolved today is judged by resolution time, so an occurrence opened last week and
        // resolved this morning counts.
        resolvidasHoje += o.resolvida() && o.resolvidaEm >= inicio[0] ? 1 : 0;
        const int d = diaDe(o.criadoEm);
        if (d >= 0)
            ++ocorrencias[std::size_t(d)];
    }

    JsonWriter w;
    w.beginObject().key("eventos_por_dia").beginArray();
    // Days are written oldest first, from six days ago through today.
    for (int i = kDias - 1; i >= 0; --i) {
        w.beginObject()
            .field("dia", DemoClock::diaLocal(inicio[std::size_t(i)]).toString(Qt::ISODate))
            .field("eventos", eventos[std::size_t(i)])
            .field("ocorrencias", ocorrencias[std::size_t(i)])
            .endObject();
    }
    w.endArray()
        .field("ocorrencias_abertas", abertas)
        .field("ocorrencias_espera", espera)
        .field("ocorrencias_resolvidas_hoje", resolvidasHoje)
        .endObject();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::eventos(ApiRequest& req) {
    QueryReader query(req.query);
    // Defaults to 50. QueryReader checks the 1–1000 range, and an out-of-range value returns a
    // validation error.
    const auto limit = query.integer("limit", 50, 1, 1000);
    if (!query.ok())
        return ApiReply::validation(query.errors());
    const Tenant& t = *req.empresa;
    // The buffer size is an estimate of about 330 bytes per event.
    JsonWriter w(std::size_t(*limit) * 330);
    w.beginArray();
    qint64 n = 0;
    // Returns the newest events first, up to limit.
    for (auto it = t.eventos.rbegin(); it != t.eventos.rend() && n < *limit; ++it, ++n)
        it->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::buscarEventos(ApiRequest& req) {
    QueryReader query(req.query);
    const auto limit = query.integer("limit", 200, 1, 1000);
    const auto texto = query.text("texto");
    const auto conta = query.text("codigo_conta");
    const auto fabricante = query.text("fabricante");
    if (!query.ok())
        return ApiReply::validation(query.errors());
    // A blank or whitespace-only texto turns the text filter off.
    const QString procurado = texto.value_or(QString()).trimmed();
    const Tenant& t = *req.empresa;

    JsonWriter w(std::size_t(*limit) * 330);
    w.beginArray();
    qint64 n = 0;
    for (auto it = t.eventos.rbegin(); it != t.eventos.rend() && n < *limit; ++it) {
        const Evento& e = *it;
        // Account and manufacturer must match exactly, ignoring case, after the parameter is
        // trimmed. The text filter is a substring search over description, client name, CID code
        // and account. n only grows when an event is written, so limit counts matches and the walk
        // can cover every event.
        if (conta && e.codigoConta.compare(conta->trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (fabricante && e.fabricante.compare(fabricante->trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (!procurado.isEmpty() && !contem(e.descricao, procurado) && !contem(e.clienteNome, procurado) &&
            !contem(e.codigoCid, procurado) && !contem(e.codigoConta, procurado))
            continue;
        e.write(w, m_ctx.clock());
        ++n;
    }
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::conexoes(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    // Client lookup by id for owner names. A connection whose client is missing is written with an
    // empty name.
    const QHash<qint64, const Cliente*> clientes = t.indiceClientes();
    QSet<qint64> comRegistro;
    comRegistro.reserve(qsizetype(t.conexoes.size()));

    JsonWriter w((t.conexoes.size() + t.clientes.size()) * 330 + 2);
    w.beginArray();
    for (const Conexao& c : t.conexoes) {
        const Cliente* dono = clientes.value(c.clienteId);
        c.write(w, m_ctx.clock(), dono ? dono->nome : QString());
        if (c.clienteId > 0)
            comRegistro.insert(c.clienteId);
    }
    // Clients with no connection record get a generated row, the same set the dashboard adds to
    // offline.
    for (const Cliente& c : t.clientes) {
        if (!comRegistro.contains(c.id))
            Conexao::writeSemRegistro(w, c.id, c.nome, c.fabricante);
    }
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::bloqueados(ApiRequest& req) {
    JsonWriter w;
    w.beginArray();
    // Blocks are appended at the back, so this lists the newest first.
    for (auto it = req.empresa->bloqueados.rbegin(); it != req.empresa->bloqueados.rend(); ++it)
        it->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::bloquear(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto ip = body.nonBlank("ip");
    const auto fabricante = body.choice("fabricante", kMonitoringFabricantes);
    const auto conta = body.text("codigo_conta", false);
    const auto motivo = body.text("motivo", false);
    const auto mac = body.text("mac", false);
    // QHostAddress is null for text that does not parse as an address. Errors accumulate in body,
    // so a bad ip and a bad mac are reported together.
    if (ip && QHostAddress(*ip).isNull())
        body.fail("ip", QStringLiteral("endereço IP inválido"), "value_error");
    // A blank MAC is allowed and means the block has no MAC.
    if (mac && !mac->trimmed().isEmpty() && !macValido(mac->trimmed()))
        body.fail("mac", QStringLiteral("use o formato AA:BB:CC:DD:EE:FF"), "value_error");
    if (!body.ok())
        return ApiReply::validation(body.errors());

    Tenant& t = *req.empresa;
    IpBloqueado novo;
    novo.ip = *ip;
    novo.fabricante = *fabricante;
    // The MAC is stored in upper case with colons, "aa-bb-cc-dd-ee-ff" becoming
    // "AA:BB:CC:DD:EE:FF". The duplicate check and desbloquear compare against this form.
    novo.mac = mac.value_or(QString()).trimmed().toUpper().replace(u'-', u':');
    novo.codigoConta = conta.value_or(QString()).trimmed();
    novo.motivo = motivo.value_or(QString()).trimmed();
    novo.operadorNome = req.operador->nome;
    // A duplicate needs the same ip, fabricante and normalized MAC. The same IP with another MAC,
    // or with no MAC, is a separate block.
    for (const IpBloqueado& b : t.bloqueados) {
        if (b.ip == novo.ip && b.fabricante == novo.fabricante && b.mac == novo.mac)
            return ApiReply::detail(409, QStringLiteral("Este IP/MAC já está bloqueado."));
    }
    // The id and creation time are assigned only after the duplicate check, so a 409 uses up no
    // id.
    novo.id = m_ctx.store().nextId();
    novo.criadoEm = m_ctx.agora();
    t.bloqueados.push_back(novo);

    // Every connection the new block covers is moved to "bloqueado" through Monitoramento.
    for (Conexao& c : t.conexoes) {
        if (novo.cobre(c))
            m_monitoramento.mudarStatusConexao(t, c, QStringLiteral("bloqueado"));
    }
    m_ctx.auditar(req, QStringLiteral("conexao_bloqueada"),
                  QStringLiteral("Bloqueado %1 (%2)%3. Motivo: %4")
                      .arg(novo.ip, novo.fabricante,
                           novo.mac.isEmpty() ? QString() : QStringLiteral(" MAC ") + novo.mac,
                           novo.motivo.isEmpty() ? QStringLiteral("—") : novo.motivo));
    JsonWriter w;
    // back() is the entry just pushed, so the reply carries its stored id and timestamp, with
    // status 201.
    t.bloqueados.back().write(w, m_ctx.clock());
    return ApiReply::jsonText(w.take(), 201);
}

ApiReply MonitoringApi::desbloquear(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto ip = body.nonBlank("ip");
    const auto fabricante = body.choice("fabricante", kMonitoringFabricantes);
    const auto mac = body.text("mac", false);
    if (!body.ok())
        return ApiReply::validation(body.errors());

    Tenant& t = *req.empresa;
    const QString macNormal = mac.value_or(QString()).trimmed().toUpper().replace(u'-', u':');
    // A block matches on fabricante plus either the same IP or, when a MAC is given, the same MAC.
    // One request can therefore remove several blocks: ip A with MAC M also removes a block on ip
    // B with MAC M.
    const auto casa = [&](const IpBloqueado& b) {
        return b.fabricante == *fabricante && (b.ip == *ip || (!macNormal.isEmpty() && b.mac == macNormal));
    };
    // Counting first lets a request with no match return 404 with nothing changed.
    const auto removidos = std::count_if(t.bloqueados.begin(), t.bloqueados.end(), casa);
    if (removidos == 0)
        return naoEncontrado(QStringLiteral("Nenhum bloqueio encontrado para este IP/MAC."));
    t.bloqueados.erase(std::remove_if(t.bloqueados.begin(), t.bloqueados.end(), casa), t.bloqueados.end());

    // A blocked connection still covered by any remaining block stays blocked. The others go to
    // "offline", not to the status they had before.
    for (Conexao& c : t.conexoes) {
        if (c.status != u"bloqueado")
            continue;
        const bool aindaBloqueada = std::any_of(t.bloqueados.begin(), t.bloqueados.end(),
                                                [&c](const IpBloqueado& b) { return b.cobre(c); });
        if (!aindaBloqueada)
            m_monitoramento.mudarStatusConexao(t, c, QStringLiteral("offline"));
    }
    // The audit line uses the values from the request, not the removed records.
    m_ctx.auditar(
        req, QStringLiteral("conexao_desbloqueada"),
        QStringLiteral("Desbloqueado %1 (%2)%3.")
            .arg(*ip, *fabricante, macNormal.isEmpty() ? QString() : QStringLiteral(" MAC ") + macNormal));
    return ApiReply::ok();
}

ApiReply MonitoringApi::excluirConexao(ApiRequest& req) {
    Tenant& t = *req.empresa;
    // The connection id comes from the {id} path segment; value(0) yields 0 when it is absent.
    const qint64 id = req.ids.value(0);
    const auto it =
        std::find_if(t.conexoes.begin(), t.conexoes.end(), [id](const Conexao& c) { return c.id == id; });
    if (it == t.conexoes.end())
        return naoEncontrado(QStringLiteral("Conexão não encontrada."));
    // Description and client id are copied before erase, which invalidates it.
    const QString descricao = QStringLiteral("%1 (%2)").arg(it->ip, it->fabricante);
    const qint64 clienteId = it->clienteId;
    t.conexoes.erase(it);
    // The push message has status "excluida". cliente_id is null when the connection had no
    // client.
    m_ctx.push(t, QStringLiteral("connection"),
               {{"id", id},
                {"cliente_id", clienteId > 0 ? nlohmann::json(clienteId) : nlohmann::json()},
                {"status", "excluida"}});
    m_ctx.auditar(req, QStringLiteral("conexao_excluida"),
                  QStringLiteral("Registro TCP de %1 excluído.").arg(descricao));
    return ApiReply::ok();
}

ApiReply MonitoringApi::mapaPontos(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    const QSet<qint64> emAlarme = clientesEmAlarme(t);
    JsonWriter w(t.clientes.size() * 200 + 2);
    w.beginArray();
    for (const Cliente& c : t.clientes) {
        bool latOk = false, lonOk = false;
        const double lat = c.latitude.trimmed().toDouble(&latOk);
        const double lon = c.longitude.trimmed().toDouble(&lonOk);
        if (!latOk || !lonOk)
            continue;
        w.beginObject()
            .field("id", c.id)
            .field("nome", c.nome)
            .field("codigo_conta", c.codigoConta)
            .numberField("latitude", lat)
            .numberField("longitude", lon)
            .field("armado", c.statusAlarme == u"armado")
            .field("em_alarme", emAlarme.contains(c.id))
            .textOrNull("cidade", c.cidade)
            .endObject();
    }
    w.endArray();
    return ApiReply::jsonText(w.take());
}

ApiReply MonitoringApi::centraisArmadas(ApiRequest& req) {
    QueryReader query(req.query);
    // Defaults to "armado", and any value outside the three choices returns a validation error.
    const QString status = query
                               .choice("status", {QStringLiteral("armado"), QStringLiteral("desarmado"),
                                                  QStringLiteral("todas")})
                               .value_or(QStringLiteral("armado"));
    if (!query.ok())
        return ApiReply::validation(query.errors());
    std::vector<const Cliente*> lista;
    for (const Cliente& c : req.empresa->clientes) {
        // "todas" keeps only clients that are armed or disarmed, not every client.
        const bool conhecido = c.statusAlarme == u"armado" || c.statusAlarme == u"desarmado";
        if (status == u"todas" ? conhecido : c.statusAlarme == status)
            lista.push_back(&c);
    }
    // Sorted by codigoConta as text, so "10" comes before "9".
    std::sort(lista.begin(), lista.end(),
              [](const Cliente* a, const Cliente* b) { return a->codigoConta < b->codigoConta; });
    JsonWriter w(lista.size() * 700 + 2);
    w.beginArray();
    for (const Cliente* c : lista)
        c->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

} // namespace korva::demo
