#include "services/api_client.h"

#include "config/app_config.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "errors.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace korva {

namespace {

struct ReplyDeleter {
    // QCoro resumes inside the reply's finished() emission: never delete it there directly.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QByteArray mediaTypeOf(const QByteArray& contentType)
{
    return contentType.split(';').first().trimmed().toLower();
}

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params[i].trimmed();
        if (param.toLower().startsWith("charset=")) {
            QByteArray value = param.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// "Erro <status>", or the back end's `detail`: a text as it is, any other JSON value written out.
QString errorMessage(int status, const QByteArray& body)
{
    QString message = QStringLiteral("Erro ") + QString::number(status);
    const nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_object()) {
        const auto detail = parsed.find("detail");
        if (detail != parsed.end() && !detail->is_null()) {
            message = detail->is_string() ? QString::fromStdString(detail->get<std::string>())
                                          : QString::fromStdString(detail->dump(-1, ' ', false,
                                                                                nlohmann::json::error_handler_t::replace));
        }
    }
    return message;
}

// A file name that cannot break out of the Content-Disposition header.
QByteArray dispositionFileName(const QString& filename)
{
    QByteArray name = filename.toUtf8();
    name.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return name;
}

} // namespace

QByteArray ApiResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString ApiResponse::text() const
{
    const QByteArray contentType = header("Content-Type");
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (charset.isEmpty() && mediaTypeOf(contentType) == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

ApiClient::ApiClient(QNetworkAccessManager* network, SettingsStore* settings, CredentialStore* credentials)
    : m_network(network), m_settings(settings), m_credentials(credentials)
{
}

ApiClient::~ApiClient() = default;

QCoro::Task<std::unique_ptr<ApiClient>> ApiClient::create(QNetworkAccessManager* network, SettingsStore* settings,
                                                          CredentialStore* credentials)
{
    std::unique_ptr<ApiClient> client(new ApiClient(network, settings, credentials));
    client->m_accessToken = co_await credentials->read(QString::fromLatin1(CredentialKeys::accessToken));
    client->m_refreshToken = co_await credentials->read(QString::fromLatin1(CredentialKeys::refreshToken));
    co_return client;
}

QString ApiClient::baseUrl() const
{
    return m_settings->text(SettingsKeys::baseUrl).value_or(AppConfig::defaultBaseUrl());
}

void ApiClient::setBaseUrl(const QString& url)
{
    m_settings->setText(SettingsKeys::baseUrl, url.trimmed());
}

void ApiClient::setEmpresaSlug(const QString& slug)
{
    m_settings->setText(SettingsKeys::empresaSlug, slug.trimmed().toLower());
}

QCoro::Task<> ApiClient::setToken(QString access, std::optional<QString> refresh)
{
    m_accessToken = access;
    if (refresh)
        m_refreshToken = refresh;
    co_await m_credentials->write(QString::fromLatin1(CredentialKeys::accessToken), access);
    if (refresh)
        co_await m_credentials->write(QString::fromLatin1(CredentialKeys::refreshToken), *refresh);
}

QCoro::Task<> ApiClient::clearTokens()
{
    m_accessToken.reset();
    m_refreshToken.reset();
    co_await m_credentials->remove(QString::fromLatin1(CredentialKeys::accessToken));
    co_await m_credentials->remove(QString::fromLatin1(CredentialKeys::refreshToken));
}

void ApiClient::abortPending()
{
    // Aborting finishes the reply at once, and its waiting request resumes (and fails) right here.
    const QList<QPointer<QNetworkReply>> replies = m_inFlight;
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

QNetworkRequest ApiClient::jsonRequest(const QString& path, bool auth, bool hasBody) const
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setRawHeader("Content-Type", hasBody ? "application/json; charset=utf-8" : "application/json");
    if (auth && m_accessToken && !m_accessToken->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_accessToken->toUtf8());
    return request;
}

QCoro::Task<ApiResponse> ApiClient::await(QNetworkReply* rawReply)
{
    ReplyPtr reply(rawReply);
    m_inFlight.append(rawReply);
    co_await reply.get();
    m_inFlight.removeAll(rawReply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TransportError(reply->errorString(), int(reply->error()));
    co_return ApiResponse{status.toInt(), reply->rawHeaderPairs(), reply->readAll()};
}

QCoro::Task<ApiResponse> ApiClient::request(Outgoing out)
{
    ApiResponse response = co_await await(start(out));
    // One refresh and one repeat; the repeat is built again so it carries the new token.
    if (response.statusCode == 401 && out.auth && co_await refreshAccessToken())
        response = co_await await(start(out));
    if (response.statusCode >= 400)
        throw ApiException(errorMessage(response.statusCode, response.body), response.statusCode);
    co_return response;
}

QCoro::Task<bool> ApiClient::refreshAccessToken()
{
    if (m_refreshInProgress)
        co_return false;
    if (!m_refreshToken || m_refreshToken->isEmpty())
        co_return false;
    m_refreshInProgress = true;
    // No co_return inside try/catch: g++ 12 mishandles it in coroutines.
    bool refreshed = false;
    try {
        const nlohmann::json body = {{"refresh_token", m_refreshToken->toStdString()}};
        const ApiResponse response = co_await await(
            m_network->post(jsonRequest(QStringLiteral("/auth/refresh"), false, true), QByteArray::fromStdString(body.dump())));
        std::optional<QString> access;
        std::optional<QString> refresh;
        if (response.statusCode <= 399) {
            const nlohmann::json answer = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd());
            const auto accessIt = answer.find("access_token");
            if (answer.is_object() && accessIt != answer.end() && accessIt->is_string())
                access = QString::fromStdString(accessIt->get<std::string>());
            const auto refreshIt = answer.find("refresh_token");
            if (answer.is_object() && refreshIt != answer.end() && refreshIt->is_string())
                refresh = QString::fromStdString(refreshIt->get<std::string>());
        }
        if (access) {
            co_await setToken(*access, refresh);
            refreshed = true;
        }
    } catch (const std::exception&) {
        refreshed = false;
    }
    m_refreshInProgress = false;
    co_return refreshed;
}

QNetworkReply* ApiClient::start(const Outgoing& out) const
{
    if (out.file) {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + dispositionFileName(out.file->name) + "\"");
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setBody(out.file->bytes);
        multipart->append(part);
        QNetworkRequest request(QUrl(baseUrl() + out.path));
        if (m_accessToken && !m_accessToken->isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_accessToken->toUtf8());
        QNetworkReply* reply = m_network->post(request, multipart);
        multipart->setParent(reply);
        return reply;
    }
    const QNetworkRequest request = jsonRequest(out.path, out.auth, out.body.has_value());
    if (out.verb == "GET")
        return m_network->get(request);
    if (out.verb == "DELETE")
        return m_network->deleteResource(request);
    return m_network->sendCustomRequest(request, out.verb, out.body.value_or(QByteArray()));
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, bool auth)
{
    Outgoing out{"GET", path, auth, std::nullopt, std::nullopt};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<nlohmann::json> body, bool auth)
{
    Outgoing out{"POST", path, auth, std::nullopt, std::nullopt};
    if (body)
        out.body = QByteArray::fromStdString(body->dump());
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, nlohmann::json body)
{
    Outgoing out{"PATCH", path, true, QByteArray::fromStdString(body.dump()), std::nullopt};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path)
{
    Outgoing out{"DELETE", path, true, std::nullopt, std::nullopt};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::postFile(QString path, QByteArray bytes, QString filename)
{
    Outgoing out{"POST", path, true, std::nullopt, FilePart{bytes, filename}};
    co_return co_await request(std::move(out));
}

} // namespace korva
