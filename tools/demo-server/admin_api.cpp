/*
 * Serves the company administration endpoints: operators, receiver settings, communication
 * settings and the audit log. Each change follows the same steps. The body is read field by field
 * with BodyReader, so every error comes back in a single 422; conflicts and refusals are checked
 * next, and only then is the company's data touched and an audit line written. Settings are edited
 * on a copy of Configuracao that replaces the stored one only after every check has passed.
 */
#include "admin_api.h"

#include "api_guards.h"
#include "body_reader.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_store.h"
#include "json_writer.h"
#include "query_reader.h"
#include "tenant.h"

namespace korva::demo {

namespace {

constexpr int kSenhaMinima = 6;

// A full or partial permission object: members outside the module table are ignored, a missing
// module keeps its current value, and a value that is not a boolean is refused.
std::optional<Permissoes> lerPermissoes(BodyReader& body, Permissoes base) {
    // Absent and refused both return nullopt; callers tell them apart through body.ok().
    if (!body.has("permissoes"))
        return std::nullopt;
    const nlohmann::json& obj = body.value().at("permissoes");
    if (!obj.is_object()) {
        body.fail("permissoes", QStringLiteral("deve ser um objeto"), "dict_type");
        return std::nullopt;
    }
    // Module i of kModulos maps to slot i of the permission set. Example: with base taken from the
    // operator and a body naming only one module, that slot changes and every other slot keeps its
    // value.
    for (std::size_t i = 0; i < kModulos.size(); ++i) {
        const auto it = obj.find(std::string(kModulos[i]));
        if (it == obj.end())
            continue;
        if (!it->is_boolean()) {
            body.fail("permissoes",
                      QStringLiteral("o módulo %1 deve ser verdadeiro ou falso")
                          .arg(QString::fromLatin1(kModulos[i].data(), qsizetype(kModulos[i].size()))),
                      "bool_type");
            return std::nullopt;
        }
        base[i] = it->get<bool>();
    }
    return base;
}

void exigirSenha(BodyReader& body, const std::optional<QString>& senha) {
    // An absent password passes; "abc" (3 < 6) is refused.
    if (senha && senha->size() < kSenhaMinima) {
        body.fail("senha", QStringLiteral("deve ter pelo menos %1 caracteres").arg(kSenhaMinima),
                  "string_too_short");
    }
}

ApiReply operadorJson(const Tenant& t, const Operador& op, int status = 200) {
    // The company's slug fills both slug arguments, unlike /auth/me, which passes the home
    // company's slug.
    return ApiReply::json(op.toJson(t.id, t.slug, t.slug), status);
}

} // namespace

AdminApi::AdminApi(DemoContext& ctx)
    : m_ctx(ctx) {}

void AdminApi::registerRoutes(Router& router) {
    router.add("GET", QStringLiteral("/operadores"), this, &AdminApi::operadores);
    router.add("POST", QStringLiteral("/operadores"), this, &AdminApi::criarOperador);
    router.add("PATCH", QStringLiteral("/operadores/{id}"), this, &AdminApi::atualizarOperador);
    router.add("GET", QStringLiteral("/config"), this, &AdminApi::config);
    router.add("PATCH", QStringLiteral("/config"), this, &AdminApi::atualizarConfig);
    router.add("GET", QStringLiteral("/comunicacao/config"), this, &AdminApi::comunicacao);
    router.add("PATCH", QStringLiteral("/comunicacao/config"), this, &AdminApi::atualizarComunicacao);
    router.add("GET", QStringLiteral("/auditoria"), this, &AdminApi::auditoria);
}

ApiReply AdminApi::operadores(ApiRequest& req) {
    const Tenant& t = *req.empresa;
    nlohmann::json lista = nlohmann::json::array();
    for (const Operador& op : t.operadores)
        lista.push_back(op.toJson(t.id, t.slug, t.slug));
    return ApiReply::json(lista);
}

ApiReply AdminApi::criarOperador(ApiRequest& req) {
    if (auto recusa = exigirAdmin(req))
        return *recusa;
    BodyReader body(req.raw.body);
    // All fields are read before any check, so a single 422 lists every problem; the required
    // values are dereferenced only after body.ok().
    const auto login = body.nonBlank("login");
    const auto nome = body.nonBlank("nome");
    const auto senha = body.text("senha");
    const auto admin = body.boolean("admin", false);
    const auto permissoes = lerPermissoes(body, Operador::todasPermissoes());
    if (login && login->size() < 3)
        body.fail("login", QStringLiteral("deve ter pelo menos 3 caracteres"), "string_too_short");
    exigirSenha(body, senha);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    Tenant& t = *req.empresa;
    // The duplicate-login 409 comes only after the body is valid.
    if (t.operadorPorLogin(*login))
        return ApiReply::detail(409, QStringLiteral("Já existe um operador com o login %1.").arg(*login));

    DemoStore::NovoOperador novo;
    novo.login = *login;
    novo.nome = *nome;
    novo.senha = *senha;
    novo.admin = admin.value_or(false);
    // Without a permissoes member the new operator gets every module.
    novo.permissoes = permissoes.value_or(Operador::todasPermissoes());
    const Operador& op = m_ctx.store().criarOperador(t, novo);
    m_ctx.auditar(req, QStringLiteral("operador_criado"),
                  QStringLiteral("Operador %1 (%2) criado%3.")
                      .arg(op.nome, op.login, op.admin ? QStringLiteral(" como administrador") : QString()));
    return operadorJson(t, op, 201);
}

ApiReply AdminApi::atualizarOperador(ApiRequest& req) {
    if (auto recusa = exigirAdmin(req))
        return *recusa;
    Tenant& t = *req.empresa;
    Operador* op = t.operadorPorId(req.ids.value(0));
    if (!op)
        return naoEncontrado(QStringLiteral("Operador não encontrado."));
    BodyReader body(req.raw.body);
    // Every field is optional here; a missing one leaves the operator unchanged.
    const auto nome = body.nonBlank("nome", false);
    const auto ativo = body.boolean("ativo", false);
    const auto admin = body.boolean("admin", false);
    const auto senha = body.text("senha", false);
    // The operator's current permissions form the base, so a partial object merges into them.
    const auto permissoes = lerPermissoes(body, op->permissoes);
    exigirSenha(body, senha);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // Checked after validation: a malformed body gets 422 even when the target account is
    // protected.
    if (op->superAdmin && !req.operador->superAdmin)
        return ApiReply::detail(403,
                                QStringLiteral("Somente o administrador da plataforma altera esta conta."));
    // An administrator cannot lock himself out.
    if (op->id == req.operador->id && ((ativo && !*ativo) || (admin && !*admin)))
        return ApiReply::detail(409, QStringLiteral("Você não pode desativar nem rebaixar a própria conta."));

    // Labels of what really changed, e.g. "Operador <login>: nome, desativado." A field sent with
    // its current value adds nothing, and with no changes nothing is audited.
    QStringList mudou;
    if (nome && *nome != op->nome) {
        op->nome = *nome;
        mudou << QStringLiteral("nome");
    }
    if (ativo && *ativo != op->ativo) {
        op->ativo = *ativo;
        mudou << (*ativo ? QStringLiteral("ativado") : QStringLiteral("desativado"));
        // Deactivating an operator ends all of that operator's sessions.
        if (!op->ativo)
            m_ctx.encerrarSessoes(op->id);
    }
    // A platform administrator's admin flag never changes, and the request still succeeds without
    // it.
    if (admin && *admin != op->admin && !op->superAdmin) {
        op->admin = *admin;
        mudou << (*admin ? QStringLiteral("administrador") : QStringLiteral("sem administração"));
    }
    if (permissoes && *permissoes != op->permissoes) {
        op->permissoes = *permissoes;
        mudou << QStringLiteral("permissões");
    }
    // A password is always stored and logged once it is sent, even one equal to the current
    // password.
    if (senha) {
        m_ctx.store().definirSenha(*op, *senha);
        mudou << QStringLiteral("senha");
        // Whoever knew the old password is out; the session that changed it stays.
        m_ctx.encerrarSessoes(op->id, op->id == req.operador->id ? req.sessao : 0);
    }
    if (!mudou.isEmpty()) {
        m_ctx.auditar(req, QStringLiteral("operador_atualizado"),
                      QStringLiteral("Operador %1: %2.").arg(op->login, mudou.join(QStringLiteral(", "))));
    }
    return operadorJson(t, *op);
}

ApiReply AdminApi::config(ApiRequest& req) {
    JsonWriter w;
    // Readable by any session; only the change below requires an administrator.
    req.empresa->config.writeServidor(w);
    return ApiReply::jsonText(w.take());
}

ApiReply AdminApi::atualizarConfig(ApiRequest& req) {
    if (auto recusa = exigirAdmin(req))
        return *recusa;
    BodyReader body(req.raw.body);
    Configuracao nova = req.empresa->config;
    // Key, target field and inclusive range of each setting; unsent keys keep their current
    // values.
    const std::tuple<const char*, int*, int, int> campos[] = {
        {"intelbras_port", &nova.intelbrasPort, 1024, 65535},
        {"jfl_port", &nova.jflPort, 1024, 65535},
        {"api_port", &nova.apiPort, 1024, 65535},
        {"offline_seconds", &nova.offlineSeconds, 1, 86400},
        {"ocorrencia_desconexao_seconds", &nova.ocorrenciaDesconexaoSeconds, 1, 86400},
        {"ocorrencia_espera_minutes", &nova.ocorrenciaEsperaMinutes, 1, 1440},
    };
    for (const auto& [chave, destino, minimo, maximo] : campos) {
        if (const auto valor = body.integerInRange(chave, minimo, maximo, false))
            *destino = int(*valor);
    }
    // Compared only when every value passed its range, so the message refers to valid ports:
    // Intelbras 9000 and JFL 9000 give a 422 on jfl_port.
    if (body.ok() && nova.intelbrasPort == nova.jflPort)
        body.fail("jfl_port", QStringLiteral("as portas Intelbras e JFL não podem ser iguais"),
                  "value_error");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // The stored settings are replaced only here, after every check.
    req.empresa->config = nova;
    m_ctx.auditar(
        req, QStringLiteral("config_atualizada"),
        QStringLiteral("Receptor: Intelbras %1, JFL %2, API %3; offline %4 s; espera padrão %5 min.")
            .arg(nova.intelbrasPort)
            .arg(nova.jflPort)
            .arg(nova.apiPort)
            .arg(nova.offlineSeconds)
            .arg(nova.ocorrenciaEsperaMinutes));
    JsonWriter w;
    nova.writeServidor(w);
    return ApiReply::jsonText(w.take());
}

ApiReply AdminApi::comunicacao(ApiRequest& req) {
    // Admin-only, unlike GET /config.
    if (auto recusa = exigirAdmin(req))
        return *recusa;
    JsonWriter w;
    req.empresa->config.writeComunicacao(w);
    return ApiReply::jsonText(w.take());
}

ApiReply AdminApi::atualizarComunicacao(ApiRequest& req) {
    if (auto recusa = exigirAdmin(req))
        return *recusa;
    BodyReader body(req.raw.body);
    Configuracao nova = req.empresa->config;
    const std::pair<const char*, bool*> flags[] = {
        {"smtp_enabled", &nova.smtpEnabled}, {"smtp_tls", &nova.smtpTls}, {"sms_enabled", &nova.smsEnabled}};
    for (const auto& [chave, destino] : flags) {
        if (const auto valor = body.boolean(chave, false))
            *destino = *valor;
    }
    const std::pair<const char*, QString*> textos[] = {{"smtp_host", &nova.smtpHost},
                                                       {"smtp_user", &nova.smtpUser},
                                                       {"smtp_from", &nova.smtpFrom},
                                                       {"sms_api_url", &nova.smsApiUrl},
                                                       {"sms_sender", &nova.smsSender}};
    for (const auto& [chave, destino] : textos) {
        // Texts are trimmed before they are stored; the secrets below are stored as typed.
        if (const auto valor = body.textOrNull(chave))
            *destino = valor->trimmed();
    }
    if (const auto porta = body.integerInRange("smtp_port", 1, 65535, false))
        nova.smtpPort = int(*porta);
    // Secrets: stored when a new one is typed; an empty text keeps the current one.
    QStringList segredos;
    if (const auto senha = body.text("smtp_password", false); senha && !senha->isEmpty()) {
        nova.smtpPassword = *senha;
        segredos << QStringLiteral("senha SMTP");
    }
    if (const auto chave = body.text("sms_api_key", false); chave && !chave->isEmpty()) {
        nova.smsApiKey = *chave;
        segredos << QStringLiteral("chave SMS");
    }
    // Checks the resulting value, so a stored address is checked even when the request does not
    // send it.
    if (!nova.smsApiUrl.isEmpty() && !nova.smsApiUrl.startsWith(QStringLiteral("https://")) &&
        !nova.smsApiUrl.startsWith(QStringLiteral("http://")))
        body.fail("sms_api_url", QStringLiteral("use um endereço http:// ou https://"), "value_error");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    req.empresa->config = nova;
    m_ctx.auditar(req, QStringLiteral("comunicacao_config_atualizada"),
                  QStringLiteral("SMTP %1, SMS %2%3.")
                      .arg(nova.smtpEnabled ? QStringLiteral("ativo") : QStringLiteral("inativo"),
                           nova.smsEnabled ? QStringLiteral("ativo") : QStringLiteral("inativo"),
                           segredos.isEmpty()
                               ? QString()
                               : QStringLiteral("; nova ") + segredos.join(QStringLiteral(" e "))));
    JsonWriter w;
    nova.writeComunicacao(w);
    return ApiReply::jsonText(w.take());
}

ApiReply AdminApi::auditoria(ApiRequest& req) {
    QueryReader query(req.query);
    // Default 200, allowed from 1 to 1000; anything else gives a 422.
    const auto limit = query.integer("limit", 200, 1, 1000);
    if (!query.ok())
        return ApiReply::validation(query.errors());
    const auto& registros = req.empresa->auditoria;
    JsonWriter w(std::size_t(*limit) * 200);
    w.beginArray();
    qint64 n = 0;
    // Walks the log from its end, so the newest entries come first; with 5 entries and limit 200
    // all 5 are written.
    for (auto it = registros.rbegin(); it != registros.rend() && n < *limit; ++it, ++n)
        it->write(w, m_ctx.clock());
    w.endArray();
    return ApiReply::jsonText(w.take());
}

} // namespace korva::demo
