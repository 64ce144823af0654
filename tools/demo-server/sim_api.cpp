/*
 * Answers the test controls under /_sim/. handle() first requires a loopback peer and an X-Sim-Key
 * header equal to the key given at construction. It then picks the action by method and by the
 * path after the prefix. Actions that take a body read it through BodyReader, which gathers the
 * errors of every field before a single validation reply is sent. Each action then calls into
 * DemoServer and answers {"ok": true} or the id of the new record; an unknown action gets 404.
 */
#include "sim_api.h"

#include "body_reader.h"
#include "password_hasher.h"

#include <algorithm>

namespace korva::demo {

namespace {

ApiReply ok() {
    return ApiReply::json({{"ok", true}});
}

bool isLoopback(const QHostAddress& peer) {
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4); // also unwraps ::ffff:127.0.0.1
    return peer.isLoopback() || (isV4 && QHostAddress(v4).isLoopback());
}

} // namespace

SimApi::SimApi(DemoServer& server, const QString& key)
    : m_server(server)
    , m_key(key.toUtf8()) {}

// All three conditions must hold. A missing header fails before any comparison; otherwise the
// header is compared through PasswordHasher::equalConstantTime with the UTF-8 bytes kept at
// construction.
bool SimApi::authorized(const ApiRequest& req) const {
    return isLoopback(req.peer) && req.raw.hasHeader("X-Sim-Key") &&
           PasswordHasher::equalConstantTime(req.raw.header("X-Sim-Key"), m_key);
}

ApiReply SimApi::handle(const ApiRequest& req) {
    // Checked before the action is read, so a caller without access gets 403 even for an action
    // that does not exist.
    if (!authorized(req))
        return ApiReply::detail(403, QStringLiteral("Acesso negado."));

    const QByteArray& method = req.raw.method;
    // sizeof counts the terminating zero, so this drops the six characters of "/_sim/":
    // "/_sim/push" gives "push". It relies on the path starting with that prefix.
    const QString action = req.raw.path.mid(int(sizeof("/_sim/")) - 1);
    if (method == "POST" && action == u"push")
        return push(req);
    // The text goes to the sockets exactly as given, whereas push hands over kind and payload as
    // separate parts.
    if (method == "POST" && action == u"push-raw") {
        BodyReader body(req.raw.body);
        const auto text = body.text("text");
        if (!body.ok())
            return ApiReply::validation(body.errors());
        m_server.pushWsRaw(*text);
        return ok();
    }
    if (method == "POST" && action == u"drop-sockets") {
        m_server.dropSockets();
        return ok();
    }
    if (method == "POST" && action == u"silence-sockets") {
        m_server.silenceSockets();
        return ok();
    }
    if (method == "POST" && action == u"revoke-sessions") {
        m_server.revokeSessions();
        return ok();
    }
    if (method == "POST" && action == u"expire-tokens") {
        m_server.expireAccessTokens();
        return ok();
    }
    if (method == "POST" && action == u"respond-next")
        return respondNext(req);
    if (method == "POST" && action == u"delay-next")
        return delayNext(req);
    if (method == "GET" && action == u"requests")
        return requests();
    if (method == "DELETE" && action == u"requests") {
        m_server.clearRequestLog();
        return ok();
    }
    if (method == "GET" && action == u"ws-clients")
        return ApiReply::json({{"count", m_server.wsClientCount()}});
    if (method == "POST" && action == u"abrir-ocorrencia")
        return abrirOcorrencia(req);
    if (method == "POST" && action == u"evento")
        return evento(req);
    if (method == "POST" && action == u"conexao")
        return conexao(req);
    if (method == "POST" && action == u"avancar-relogio") {
        BodyReader body(req.raw.body);
        // From zero up to 366 days, which is 31,622,400 seconds.
        const auto segundos = body.integerInRange("segundos", 0, 366LL * 24 * 3600);
        if (!body.ok())
            return ApiReply::validation(body.errors());
        m_server.advanceClock(*segundos);
        return ok();
    }
    return ApiReply::detail(404, QStringLiteral("Não encontrado."));
}

ApiReply SimApi::push(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto kind = body.text("kind");
    // The company is optional; when it is absent, an empty string is handed on.
    const auto empresa = body.text("empresa", false);
    nlohmann::json payload = nlohmann::json::object();
    // Without a payload field the message carries an empty object. A payload that is not an object
    // is a field error of type "dict_type".
    if (body.has("payload")) {
        payload = body.value().at("payload");
        if (!payload.is_object())
            body.fail("payload", QStringLiteral("deve ser um objeto"), "dict_type");
    }
    // Reached only after every field has been read, so one reply lists all the bad fields.
    if (!body.ok())
        return ApiReply::validation(body.errors());
    m_server.pushWs(*kind, payload, empresa.value_or(QString()));
    return ok();
}

ApiReply SimApi::abrirOcorrencia(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto empresa = body.text("empresa");
    const auto clienteId = body.integer("cliente_id");
    // tipo is optional and, when given, must be one of the four values; without it "disparo" is
    // used.
    const auto tipo = body.choice("tipo",
                                  {QStringLiteral("disparo"), QStringLiteral("panico"),
                                   QStringLiteral("incendio"), QStringLiteral("desconexao")},
                                  false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    const qint64 id =
        m_server.abrirOcorrencia(*empresa, *clienteId, tipo.value_or(QStringLiteral("disparo")));
    // DemoServer answers 0 when it finds no such company or client.
    if (id == 0)
        return ApiReply::detail(404, QStringLiteral("Empresa ou cliente não encontrado."));
    return ApiReply::json({{"ocorrencia_id", id}});
}

ApiReply SimApi::evento(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto empresa = body.text("empresa");
    const auto clienteId = body.integer("cliente_id");
    const auto cid = body.nonBlank("codigo_cid");
    // zona is optional, ranges from 0 to 999, and is 0 when absent.
    const auto zona = body.integerInRange("zona", 0, 999, false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    const qint64 id = m_server.reportarEvento(*empresa, *clienteId, *cid, int(zona.value_or(0)));
    if (id == 0)
        return ApiReply::detail(404, QStringLiteral("Empresa ou cliente não encontrado."));
    return ApiReply::json({{"evento_id", id}});
}

ApiReply SimApi::conexao(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto empresa = body.text("empresa");
    const auto clienteId = body.integer("cliente_id");
    const auto status = body.choice(
        "status", {QStringLiteral("online"), QStringLiteral("sem_sinal"), QStringLiteral("offline")});
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // false means no connection was found for that company and client.
    if (!m_server.setConexaoStatus(*empresa, *clienteId, *status))
        return ApiReply::detail(404, QStringLiteral("Conexão não encontrada."));
    return ok();
}

ApiReply SimApi::respondNext(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto method = body.text("method");
    const auto path = body.text("path");
    const auto count = body.integer("count", false);
    const auto status = body.integer("status");
    const auto contentType = body.text("content_type", false);
    // The range is checked only when status parsed; a status that did not parse is left to the
    // error body.integer already recorded.
    if (status && (*status < 100 || *status > 599))
        body.fail("status", QStringLiteral("deve estar entre 100 e 599"), "value_error");
    if (!body.ok())
        return ApiReply::validation(body.errors());

    // A text is sent as it is; any other JSON value in its written form.
    QByteArray replyBody;
    // Without a body field the canned reply has an empty body. With {"body": "x"} the reply body
    // is x, without quotes.
    if (body.has("body")) {
        const nlohmann::json& b = body.value().at("body");
        replyBody = QByteArray::fromStdString(b.is_string() ? b.get<std::string>() : b.dump());
    }
    // count defaults to 1 and is clamped to the range 0 to 1,000,000: 5,000,000 becomes 1,000,000
    // and -3 becomes 0. The content type defaults to application/json.
    m_server.respondNext(method->toUtf8(), *path, int(std::clamp<qint64>(count.value_or(1), 0, 1000000)),
                         int(*status), replyBody,
                         contentType ? contentType->toUtf8() : QByteArrayLiteral("application/json"));
    return ok();
}

ApiReply SimApi::delayNext(const ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto method = body.text("method");
    const auto path = body.text("path");
    const auto count = body.integer("count", false);
    const auto ms = body.integer("ms");
    // From 0 to 600,000 ms, which is ten minutes.
    if (ms && (*ms < 0 || *ms > 600000))
        body.fail("ms", QStringLiteral("deve estar entre 0 e 600000"), "value_error");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // count defaults and is clamped the same way as in respondNext.
    m_server.delayNext(method->toUtf8(), *path, int(std::clamp<qint64>(count.value_or(1), 0, 1000000)),
                       int(*ms));
    return ok();
}

ApiReply SimApi::requests() const {
    nlohmann::json list = nlohmann::json::array();
    for (const LoggedRequest& r : m_server.requestLog()) {
        nlohmann::json headers = nlohmann::json::array();
        // Each header becomes a two-element [name, value] array, so repeated headers and their
        // order survive.
        for (const auto& [name, value] : r.headers)
            headers.push_back({name.toStdString(), value.toStdString()});
        // The logged body is decoded as UTF-8 to fit in a JSON string.
        list.push_back({{"method", r.method.toStdString()},
                        {"path", r.path.toStdString()},
                        {"query", r.query.toStdString()},
                        {"headers", headers},
                        {"body", QString::fromUtf8(r.body).toStdString()}});
    }
    return ApiReply::json(list);
}

} // namespace korva::demo
