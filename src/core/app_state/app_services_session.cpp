// Login, session restore, company switch, logout and the end of a session the server refused.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "config/app_config.h"
#include "config/settings_store.h"
#include "errors.h"
#include "models/payload_values.h"
#include "models/query_string.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/occurrence_ids.h"
#include "services/websocket_service.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korva {

Q_LOGGING_CATEGORY(lcSession, "korva.session")

using namespace catalogue;

bool AppServices::isLoggedIn() const {
    return m_api->token().has_value();
}

QCoro::Task<> AppServices::storeTokens(nlohmann::json answer) {
    co_await m_api->storeTokenAnswer(std::move(answer));
}

QCoro::Task<OperadorModel> AppServices::login(QString login, QString senha, QString empresa) {
    ++m_sessionGeneration;
    m_api->setBaseUrl(AppConfig::defaultBaseUrl());
    const QString slug = empresa.trimmed().toLower();
    const QString loginTrimmed = login.trimmed();
    rememberEmpresa(slug);
    m_prefs->setText(SettingsKeys::login, loginTrimmed);

    const nlohmann::json body = {{"login", loginTrimmed.toStdString()},
                                 {"senha", senha.toStdString()},
                                 {"empresa", slug.toStdString()}};
    const ApiResponse response = co_await m_api->post(QStringLiteral("/auth/login"), body, false);
    co_await storeTokens(objectOf(response));
    OperadorModel me = co_await fetchMe();
    m_ws->connect();
    co_await refreshFcmStatus();
    Q_EMIT changed();
    co_return me;
}

QString AppServices::ultimaEmpresa() const {
    return m_prefs->text(SettingsKeys::empresaSlug).value_or(QString());
}

QString AppServices::ultimoLogin() const {
    return m_prefs->text(SettingsKeys::login).value_or(QString());
}

QCoro::Task<bool> AppServices::slugDisponivel(QString slug) {
    m_api->setBaseUrl(AppConfig::defaultBaseUrl());
    const QString path = QStringLiteral("/auth/signup/check-slug?slug=") + encodeUriComponent(slug.trimmed());
    const nlohmann::json answer = objectOf(co_await m_api->get(path, false));
    const auto it = answer.find("disponivel");
    co_return it != answer.end() && it->is_boolean() && it->get<bool>();
}

QCoro::Task<OperadorModel> AppServices::signup(NovaEmpresa dados) {
    ++m_sessionGeneration;
    const QString slug = dados.slug.trimmed().toLower();
    const QString login = dados.login.trimmed();
    nlohmann::json body = nlohmann::json::object();
    body["slug"] = slug.toStdString();
    body["nome_empresa"] = dados.nomeEmpresa.trimmed().toStdString();
    body["email"] = dados.email.trimmed().toStdString();
    body["nome_admin"] = dados.nomeAdmin.trimmed().toStdString();
    body["login"] = login.toStdString();
    body["senha"] = dados.senha.toStdString();
    m_api->setBaseUrl(AppConfig::defaultBaseUrl());
    const nlohmann::json answer = objectOf(co_await m_api->post(QStringLiteral("/auth/signup"), body, false));
    co_await storeTokens(answer);
    const nlohmann::json& slugValue = payload::member(answer, "empresa_slug");
    // Stored exactly as the back end gave it, else as typed.
    const QString empresaSlug =
        slugValue.is_string() ? QString::fromStdString(slugValue.get<std::string>()) : slug;
    rememberEmpresa(empresaSlug);
    m_prefs->setText(SettingsKeys::login, login);
    OperadorModel me = co_await fetchMe();
    m_ws->connect();
    Q_EMIT changed();
    co_return me;
}

QCoro::Task<AppServices::RestoreResult> AppServices::tryRestoreSession() {
    co_await m_api->storedTokensLoaded();
    const bool hasAccess = m_api->token() && !m_api->token()->isEmpty();
    const bool hasRefresh = m_api->refreshToken() && !m_api->refreshToken()->isEmpty();
    if (!hasAccess && !hasRefresh)
        co_return RestoreResult::NoSession;
    // A session opened with another server is never sent to this one (KORVA_BASE_URL changed).
    if (!m_api->sessionIsForThisServer()) {
        qCInfo(lcSession) << "the stored session belongs to another server; not used";
        m_api->forgetSessionInMemory();
        co_return RestoreResult::NoSession;
    }
    ++m_sessionGeneration;
    // No co_return inside try/catch: g++ 12 mishandles it in coroutines.
    RestoreResult result = RestoreResult::NoSession;
    try {
        ApiClient::RefreshResult refreshed = ApiClient::RefreshResult::Refreshed;
        if (!hasAccess)
            refreshed = co_await m_api->refreshSession();
        if (refreshed == ApiClient::RefreshResult::Refreshed) {
            co_await fetchMe();
            m_ws->connect();
            co_await refreshFcmStatus();
            Q_EMIT changed();
            result = RestoreResult::Restored;
        } else if (refreshed == ApiClient::RefreshResult::Failed) {
            result = RestoreResult::ServerUnavailable;
        }
    } catch (const ApiException& error) {
        // The server answered: it refused the session, unless it is itself failing.
        result = error.statusCode() >= 500 ? RestoreResult::ServerUnavailable : RestoreResult::NoSession;
    } catch (const TransportError&) {
        result = RestoreResult::ServerUnavailable;
    } catch (const TimeoutError&) {
        result = RestoreResult::ServerUnavailable;
    } catch (const std::exception&) {
        result = RestoreResult::NoSession;
    }
    // A server that cannot be reached says nothing about the session: the tokens stay for the
    // next try. Any other failure ends in a clean logged-out state.
    if (result == RestoreResult::NoSession) {
        // A stored copy that cannot be deleted is marked ended and never read again.
        co_await ignoringErrors(m_api->clearTokens());
        m_me.reset();
        m_fila.setOperator(std::nullopt);
    }
    co_return result;
}

QCoro::Task<OperadorModel> AppServices::fetchMe() {
    const quint64 session = m_sessionGeneration;
    const ApiResponse response = co_await m_api->get(QStringLiteral("/auth/me"));
    ensureSession(session);
    OperadorModel me = recordOf<OperadorModel>(response);
    m_me = me;
    m_fila.setOperator(me.id);
    if (me.empresa_slug && !me.empresa_slug->isEmpty()) {
        // The slug exactly as the back end gave it.
        rememberEmpresa(*me.empresa_slug);
    }
    co_return me;
}

QCoro::Task<> AppServices::switchEmpresa(std::optional<int> empresaId) {
    nlohmann::json body = nlohmann::json::object();
    if (empresaId)
        body["empresa_id"] = *empresaId;
    // This company's locks go back under its own token (bounded, as at logout).
    co_await releaseHeldLocks();
    m_fila.locksGivenBack();
    const nlohmann::json answer =
        objectOf(co_await m_api->post(QStringLiteral("/auth/switch-empresa"), body));
    const nlohmann::json& slugValue = payload::member(answer, "empresa_slug");
    if (!slugValue.is_null() && !slugValue.is_string())
        throw DecodeError(QStringLiteral("empresa_slug: esperado texto"));
    // An unusable answer leaves everything as it was: still the previous company, channel untouched.
    ApiClient::TokenAnswer tokens = ApiClient::decodeTokenAnswer(answer);

    // From here on nothing of the previous company may arrive: its socket closes (the channel is
    // shown down until the new one is up), and answers still on their way belong to the previous
    // session. Whatever fails below, the channel is reopened for the new company.
    ++m_sessionGeneration;
    m_ws->disconnect();
    std::optional<QString> notStored;
    try {
        co_await m_api->setToken(std::move(tokens.access), std::move(tokens.refresh));
    } catch (const KorvaError& error) {
        // Held in memory all the same: this run works in the new company.
        notStored = error.message();
    }
    const QString slug =
        slugValue.is_string() ? QString::fromStdString(slugValue.get<std::string>()) : QString();
    if (!slug.isEmpty())
        rememberEmpresa(slug);
    clearCompanyState();
    Q_EMIT changed();
    try {
        co_await m_alerts->stopOcorrenciaLoop();
    } catch (const std::exception&) {
    }
    m_ws->connect();
    co_await fetchMe();
    co_await reloadCompanyState();
    Q_EMIT changed();
    if (notStored)
        throw KorvaError(tr("A empresa foi trocada, mas a sessão não pôde ser guardada neste computador: %1")
                             .arg(*notStored));
}

QCoro::Task<> AppServices::logout() {
    const std::optional<QString> notErased = co_await endSession(true);
    if (notErased)
        throw KorvaError(*notErased);
}

void AppServices::onSessionRefused() {
    // Only a session that was running ends here; a restore or a login handles its own refusal.
    if (!m_me || !isLoggedIn())
        return;
    detach(
        [](QPointer<AppServices> self) -> QCoro::Task<> {
            co_await self->endSession(false);
            if (self)
                Q_EMIT self->sessionExpired(tr("Sua sessão expirou. Entre novamente."));
        }(QPointer<AppServices>(this)),
        "end of an expired session");
}

QCoro::Task<std::optional<QString>> AppServices::endSession(bool releaseLocks) {
    const std::optional<QString> homeSlug = m_me ? m_me->empresa_home_slug : std::nullopt;
    const QString login = m_me ? m_me->login : QString();
    // Before anything waits: no message can arrive any more, no answer of this session is applied,
    // and nothing of it stays on screen for the next operator.
    ++m_sessionGeneration;
    m_ws->disconnect();
    clearCompanyState();
    // The sound stops before anything else waits; a failing audio device must not keep the
    // operator logged in.
    try {
        co_await m_alerts->stopOcorrenciaLoop();
    } catch (const std::exception&) {
    }
    // The locks go back while the tokens still work (a refused session has none that work).
    if (releaseLocks)
        co_await releaseHeldLocks();
    m_fila.locksGivenBack();
    // The next login screen is prefilled with the operator's own company and login.
    OccurrenceIds(*m_prefs).clear();
    if (homeSlug && !homeSlug->isEmpty())
        rememberEmpresa(*homeSlug);
    if (!login.isEmpty())
        m_prefs->setText(SettingsKeys::login, login);
    // The session ends here even when the stored copy could not be deleted (it is then never used
    // again); the caller tells the operator.
    std::optional<QString> notErased;
    try {
        co_await m_api->clearTokens();
    } catch (const KorvaError& error) {
        notErased = error.message();
    }
    m_me.reset();
    m_fila.setOperator(std::nullopt);
    m_fcmServidorConfigurado = false;
    m_fcmDispositivoRegistrado = false;
    updateLossAlert();
    Q_EMIT changed();
    co_return notErased;
}

QCoro::Task<> AppServices::refreshFcmStatus() {
    if (!isLoggedIn())
        co_return;
    const quint64 session = m_sessionGeneration;
    try {
        const nlohmann::json status = objectOf(co_await m_api->get(QStringLiteral("/auth/fcm-status")));
        if (session == m_sessionGeneration) {
            m_fcmServidorConfigurado = status.value("servidor_configurado", nlohmann::json()) == true;
            m_fcmDispositivoRegistrado = status.value("dispositivo_registrado", nlohmann::json()) == true;
            Q_EMIT changed();
        }
    } catch (const std::exception&) {
        // Push status is informative only.
    }
}

} // namespace korva
