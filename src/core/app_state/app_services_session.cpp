// Login, session restore, company switch and logout.
#include "app_state/app_services.h"

#include "app_state/catalogue_support.h"
#include "config/app_config.h"
#include "config/settings_store.h"
#include "errors.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"

namespace korva {

using namespace catalogue;

namespace {
std::optional<QString> optionalTextMember(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw DecodeError(QString::fromLatin1(key) + QStringLiteral(": esperado texto"));
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

bool AppServices::isLoggedIn() const
{
    return m_api->token().has_value();
}

QCoro::Task<> AppServices::storeTokens(nlohmann::json answer)
{
    const std::optional<QString> access = optionalTextMember(answer, "access_token");
    if (!access)
        throw DecodeError(QStringLiteral("access_token: campo obrigatório ausente"));
    co_await m_api->setToken(*access, optionalTextMember(answer, "refresh_token"));
}

QCoro::Task<OperadorModel> AppServices::login(QString login, QString senha, QString empresa)
{
    m_api->setBaseUrl(AppConfig::defaultBaseUrl());
    const QString slug = empresa.trimmed().toLower();
    const QString loginTrimmed = login.trimmed();
    m_prefs->setText(SettingsKeys::empresaSlug, slug);
    m_prefs->setText(SettingsKeys::login, loginTrimmed);
    m_api->setEmpresaSlug(slug);

    const nlohmann::json body = {
        {"login", loginTrimmed.toStdString()}, {"senha", senha.toStdString()}, {"empresa", slug.toStdString()}};
    const ApiResponse response = co_await m_api->post(QStringLiteral("/auth/login"), body, false);
    co_await storeTokens(objectOf(response));
    OperadorModel me = co_await fetchMe();
    m_ws->connect();
    co_await refreshFcmStatus();
    Q_EMIT changed();
    co_return me;
}

QCoro::Task<bool> AppServices::tryRestoreSession()
{
    const bool hasAccess = m_api->token() && !m_api->token()->isEmpty();
    const bool hasRefresh = m_api->refreshToken() && !m_api->refreshToken()->isEmpty();
    if (!hasAccess && !hasRefresh)
        co_return false;
    // No co_return inside try/catch: g++ 12 mishandles it in coroutines.
    bool restored = false;
    try {
        const bool usable = hasAccess || co_await m_api->refreshAccessToken();
        if (usable) {
            co_await fetchMe();
            m_ws->connect();
            co_await refreshFcmStatus();
            Q_EMIT changed();
            restored = true;
        }
    } catch (const std::exception&) {
        // Any failure ends in a clean logged-out state; the splash screen goes to the login.
    }
    if (!restored) {
        co_await m_api->clearTokens();
        m_me.reset();
    }
    co_return restored;
}

QCoro::Task<OperadorModel> AppServices::fetchMe()
{
    const ApiResponse response = co_await m_api->get(QStringLiteral("/auth/me"));
    OperadorModel me = recordOf<OperadorModel>(response);
    m_me = me;
    if (me.empresa_slug && !me.empresa_slug->isEmpty()) {
        m_api->setEmpresaSlug(*me.empresa_slug);
        // The slug exactly as the back end gave it.
        m_prefs->setText(SettingsKeys::empresaSlug, *me.empresa_slug);
    }
    co_return me;
}

QCoro::Task<> AppServices::switchEmpresa(std::optional<int> empresaId)
{
    nlohmann::json body = nlohmann::json::object();
    if (empresaId)
        body["empresa_id"] = *empresaId;
    const nlohmann::json answer = objectOf(co_await m_api->post(QStringLiteral("/auth/switch-empresa"), body));
    co_await storeTokens(answer);
    const std::optional<QString> slug = optionalTextMember(answer, "empresa_slug");
    if (slug && !slug->isEmpty()) {
        m_api->setEmpresaSlug(*slug);
        m_prefs->setText(SettingsKeys::empresaSlug, *slug);
    }
    co_await fetchMe();

    // Nothing of the previous company stays on screen (blocked addresses until their next fetch).
    m_dashboard.reset();
    m_ocorrencias.clear();
    m_ocorrenciasEspera.clear();
    m_eventos.clear();
    m_conexoes.clear();
    m_clientes.clear();
    m_alertaAtual.reset();
    m_alertaAtivo = false;
    co_await m_alerts->stopOcorrenciaLoop();
    m_ws->connect();
    co_await reloadCompanyState();
    Q_EMIT changed();
}

QCoro::Task<> AppServices::logout()
{
    const std::optional<QString> homeSlug = m_me ? m_me->empresa_home_slug : std::nullopt;
    const QString login = m_me ? m_me->login : QString();
    // The sound stops before anything else changes; a failing audio device must not keep the
    // operator logged in.
    try {
        co_await m_alerts->stopOcorrenciaLoop();
    } catch (const std::exception&) {
    }
    m_alarmeAtendido = false;
    co_await m_api->clearTokens();
    m_ws->disconnect();
    m_me.reset();
    m_alertaAtual.reset();
    m_alertaAtivo = false;
    m_prefs->remove(SettingsKeys::activeOccurrenceIds);
    if (homeSlug && !homeSlug->isEmpty()) {
        m_api->setEmpresaSlug(*homeSlug);
        m_prefs->setText(SettingsKeys::empresaSlug, *homeSlug);
    }
    if (!login.isEmpty())
        m_prefs->setText(SettingsKeys::login, login);
    m_fcmServidorConfigurado = false;
    m_fcmDispositivoRegistrado = false;
    Q_EMIT changed();
}

QCoro::Task<> AppServices::refreshFcmStatus()
{
    if (!isLoggedIn())
        co_return;
    try {
        const nlohmann::json status = objectOf(co_await m_api->get(QStringLiteral("/auth/fcm-status")));
        m_fcmServidorConfigurado = status.value("servidor_configurado", nlohmann::json()) == true;
        m_fcmDispositivoRegistrado = status.value("dispositivo_registrado", nlohmann::json()) == true;
        Q_EMIT changed();
    } catch (const std::exception&) {
        // Push status is informative only.
    }
}

} // namespace korva
