/*
 * Serves login, session refresh, company switching and company sign-up, handing out token pairs
 * from TokenRegistry. Public routes work without a session. Session routes get req.operador,
 * req.empresa and req.home filled in by the router before the handler runs. Failed logins feed a
 * throttle keyed by company/login and by address; a new login or sign-up is given a fresh pair
 * from issue(), and a refresh swaps its pair through rotate().
 */
#include "auth_api.h"

#include "body_reader.h"
#include "demo_store.h"
#include "token_registry.h"

namespace korva::demo {

namespace {

nlohmann::json tokenJson(const TokenRegistry::Pair& pair) {
    return {{"access_token", pair.access.toStdString()},
            {"refresh_token", pair.refresh.toStdString()},
            {"token_type", "bearer"}};
}

// Minimum length of a trimmed text field, reported like the other validation errors.
void requireLength(BodyReader& body, const char* key, const std::optional<QString>& value, int min) {
    // The length is measured after trimming, so "  a " is one character.
    if (value && value->trimmed().size() < min)
        body.fail(key, QStringLiteral("deve ter pelo menos %1 caracteres").arg(min), "string_too_short");
}

} // namespace

AuthApi::AuthApi(DemoStore& store, TokenRegistry& tokens)
    : m_store(store)
    , m_tokens(tokens) {}

void AuthApi::registerRoutes(Router& router) {
    using A = Router::Access;
    // Wraps a member function into a callable that holds this, so the AuthApi has to outlive the
    // router.
    auto bind = [this](ApiReply (AuthApi::*fn)(ApiRequest&)) {
        return [this, fn](ApiRequest& req) { return (this->*fn)(req); };
    };
    router.add("POST", QStringLiteral("/auth/login"), A::Public, bind(&AuthApi::login));
    router.add("GET", QStringLiteral("/auth/me"), A::Session, bind(&AuthApi::me));
    router.add("POST", QStringLiteral("/auth/refresh"), A::Public, bind(&AuthApi::refresh));
    router.add("POST", QStringLiteral("/auth/switch-empresa"), A::Session, bind(&AuthApi::switchEmpresa));
    router.add("GET", QStringLiteral("/auth/fcm-status"), A::Session, bind(&AuthApi::fcmStatus));
    router.add("GET", QStringLiteral("/auth/signup/check-slug"), A::Public, bind(&AuthApi::checkSlug));
    router.add("POST", QStringLiteral("/auth/signup"), A::Public, bind(&AuthApi::signup));
    router.add("GET", QStringLiteral("/empresas"), A::Session, bind(&AuthApi::empresas));
}

ApiReply AuthApi::login(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto login = body.text("login");
    const auto senha = body.text("senha");
    const auto empresa = body.text("empresa");
    if (!body.ok())
        return ApiReply::validation(body.errors());

    // Guessing passwords costs a minute every ten failures, per login and per address.
    const QString quem = empresa->trimmed().toLower() + u'/' + login->trimmed().toLower();
    const QString endereco = req.peer.toString();
    // Checked before authentication, so while the block lasts the password is not even tried.
    if (m_throttle.blocked(quem, endereco))
        return ApiReply::detail(
            429, QStringLiteral("Muitas tentativas de login. Aguarde um minuto e tente novamente."));
    Tenant* tenant = m_store.tenantPorSlug(empresa->trimmed().toLower());
    Operador* op = m_store.autenticar(tenant, login->trimmed(), *senha);
    if (!op) {
        // Only failed attempts count; a success clears the count for this company/login.
        m_throttle.failed(quem, endereco);
        return ApiReply::detail(401, QStringLiteral("Login, senha ou empresa inválidos."));
    }
    m_throttle.succeeded(quem);
    // Checked after the password, so an inactive operator gets this 403 only with the right
    // password, and the throttle has already been cleared.
    if (!op->ativo)
        return ApiReply::detail(403,
                                QStringLiteral("Operador inativo. Fale com o administrador da empresa."));
    return ApiReply::json(tokenJson(m_tokens.issue({op->id, tenant->id, 0})));
}

ApiReply AuthApi::me(ApiRequest& req) {
    return ApiReply::json(req.operador->toJson(req.empresa->id, req.empresa->slug, req.home->slug));
}

ApiReply AuthApi::refresh(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto token = body.text("refresh_token");
    if (!body.ok())
        return ApiReply::validation(body.errors());

    const QByteArray refreshToken = token->toUtf8();
    // Every refusal below uses this same 401.
    const ApiReply expirada = ApiReply::detail(401, QStringLiteral("Sessão expirada. Entre novamente."));
    const auto grant = m_tokens.refreshGrant(refreshToken);
    if (!grant)
        return expirada;
    // The session also ends when its operator was deactivated or removed meanwhile, or when the
    // company it works in, or his own, is gone.
    const Operador* op = m_store.operadorPorId(grant->operadorId);
    if (!op || !op->ativo || !m_store.tenantPorId(grant->empresaId) || !m_store.tenantPorId(op->empresaId))
        return expirada;
    // The pair is rotated only after the operator and company checks pass.
    const auto pair = m_tokens.rotate(refreshToken);
    if (!pair)
        return expirada;
    return ApiReply::json(tokenJson(*pair));
}

ApiReply AuthApi::switchEmpresa(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto empresaId = body.integer("empresa_id", false);
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // Validation comes first, so a malformed body gets 422 even from an operator who is not a
    // platform administrator.
    if (!req.operador->superAdmin)
        return ApiReply::detail(
            403, QStringLiteral("Apenas o administrador da plataforma pode trocar de empresa."));

    // Without empresa_id the session goes back to the operator's own company.
    Tenant* destino = m_store.tenantPorId(empresaId.value_or(req.home->id));
    if (!destino)
        return ApiReply::detail(404, QStringLiteral("Empresa não encontrada."));
    // A new pair bound to the target company; the client uses empresa_slug to show where it now
    // works.
    nlohmann::json out = tokenJson(m_tokens.issue({req.operador->id, destino->id, 0}));
    out["empresa_slug"] = destino->slug.toStdString();
    return ApiReply::json(out);
}

ApiReply AuthApi::fcmStatus(ApiRequest&) {
    // The demo has no push-message service.
    return ApiReply::json({{"servidor_configurado", false}, {"dispositivo_registrado", false}});
}

ApiReply AuthApi::checkSlug(ApiRequest& req) {
    if (!req.query.hasQueryItem(QStringLiteral("slug"))) {
        // Same {"loc", "msg", "type"} shape as BodyReader's errors, so the console reads both the
        // same way.
        return ApiReply::validation(nlohmann::json::array(
            {{{"loc", {"query", "slug"}}, {"msg", "campo obrigatório"}, {"type", "missing"}}}));
    }
    // A slug that is present but empty reaches slugValido like any other value.
    const QString slug = req.query.queryItemValue(QStringLiteral("slug"), QUrl::FullyDecoded);
    const bool disponivel = DemoStore::slugValido(slug) && !m_store.tenantPorSlug(slug);
    return ApiReply::json({{"disponivel", disponivel}});
}

ApiReply AuthApi::signup(ApiRequest& req) {
    BodyReader body(req.raw.body);
    const auto slug = body.text("slug");
    const auto nomeEmpresa = body.text("nome_empresa");
    const auto email = body.text("email");
    const auto nomeAdmin = body.text("nome_admin");
    const auto login = body.text("login");
    const auto senha = body.text("senha");
    // The slug is checked as sent, without trimming or lowercasing.
    if (slug && !DemoStore::slugValido(*slug)) {
        body.fail("slug", QStringLiteral("use de 3 a 40 caracteres: letras minúsculas, números e hífen"),
                  "string_pattern_mismatch");
    }
    requireLength(body, "nome_empresa", nomeEmpresa, 2);
    // Only the presence of '@' is checked.
    if (email && !email->contains(u'@'))
        body.fail("email", QStringLiteral("e-mail inválido"), "value_error");
    requireLength(body, "nome_admin", nomeAdmin, 2);
    requireLength(body, "login", login, 3);
    if (senha && senha->size() < 6)
        body.fail("senha", QStringLiteral("deve ter pelo menos 6 caracteres"), "string_too_short");
    if (!body.ok())
        return ApiReply::validation(body.errors());
    // The duplicate check runs only after the body is valid.
    if (m_store.tenantPorSlug(*slug))
        return ApiReply::detail(409, QStringLiteral("Este identificador já está em uso. Escolha outro."));

    Tenant& tenant = m_store.criarTenant(*slug, nomeEmpresa->trimmed(), email->trimmed());
    DemoStore::NovoOperador novo;
    novo.login = login->trimmed();
    novo.nome = nomeAdmin->trimmed();
    novo.senha = *senha;
    // The creator of the company becomes its administrator.
    novo.admin = true;
    const Operador& op = m_store.criarOperador(tenant, novo);

    // Returns tokens right away, so sign-up also logs the new administrator in.
    nlohmann::json out = tokenJson(m_tokens.issue({op.id, tenant.id, 0}));
    out["empresa_slug"] = tenant.slug.toStdString();
    return ApiReply::json(out);
}

ApiReply AuthApi::empresas(ApiRequest& req) {
    if (!req.operador->superAdmin)
        return ApiReply::detail(403, QStringLiteral("Acesso restrito ao administrador da plataforma."));
    nlohmann::json list = nlohmann::json::array();
    // Lists every company in the store.
    for (const auto& t : m_store.tenants())
        list.push_back({{"id", t->id}, {"nome", t->nome.toStdString()}, {"slug", t->slug.toStdString()}});
    return ApiReply::json(list);
}

} // namespace korva::demo
