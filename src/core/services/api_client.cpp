#include "services/api_client.h"
#include "services/tls_trust.h"

#include "config/app_config.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "errors.h"
#include "models/json_parse.h"
#include "platform/clock.h"
#include "services/async.h"
#include "services/transfer.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcApi, "korva.api")

struct ReplyDeleter {
    // QCoro resumes inside the reply's finished() emission: never delete it there directly.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QByteArray mediaTypeOf(const QByteArray& contentType) {
    return contentType.split(';').first().trimmed().toLower();
}

QByteArray charsetOf(const QByteArray& contentType) {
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
QString errorMessage(int status, const QByteArray& body) {
    QString message = QStringLiteral("Erro ") + QString::number(status);
    const nlohmann::json parsed = tryParseJson(body).value_or(nullptr);
    if (parsed.is_object()) {
        const auto detail = parsed.find("detail");
        if (detail != parsed.end() && !detail->is_null()) {
            message = detail->is_string() ? QString::fromStdString(detail->get<std::string>())
                                          : QString::fromStdString(detail->dump(
                                                -1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }
    return message;
}

// The network layer's own failures (a reset, a close before the announced length, a TLS failure,
// an abort) mean the body is not whole, whatever status came first; the other error codes are the
// reply's HTTP status in another form.
bool transportFailed(QNetworkReply::NetworkError error) {
    return error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError;
}

// A file name that cannot break out of the Content-Disposition header.
QByteArray dispositionFileName(const QString& filename) {
    QByteArray name = filename.toUtf8();
    name.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return name;
}

// The file part's body as the multipart reads it: a view of the caller's device that the request
// owns. The network layer may still touch its body device after the request ended (the reply is
// deleted later); by then the caller's device may be gone, and the view reads nothing.
class SourceView : public QIODevice {
public:
    SourceView(QIODevice* source, QObject* parent)
        : QIODevice(parent)
        , m_source(source) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return !m_source || m_source->isSequential(); }
    qint64 size() const override { return m_source ? m_source->size() : 0; }
    bool seek(qint64 pos) override {
        QIODevice::seek(pos);
        return m_source && m_source->seek(pos);
    }
    bool atEnd() const override { return !m_source || m_source->atEnd(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        return m_source ? m_source->read(data, maxSize) : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QPointer<QIODevice> m_source;
};

} // namespace

QByteArray ApiResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray ApiResponse::utf8() const {
    const QByteArray contentType = header("Content-Type");
    const QByteArray charset = charsetOf(contentType).toLower();
    if (charset == "utf-8" || charset == "utf8" ||
        (charset.isEmpty() && mediaTypeOf(contentType) == "application/json"))
        return body;
    return text().toUtf8();
}

QString ApiResponse::text() const {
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

ApiClient::ApiClient(QNetworkAccessManager* network, SettingsStore* settings, CredentialStore* credentials,
                     Clock& clock)
    : m_network(network)
    , m_settings(settings)
    , m_credentials(credentials)
    , m_clock(clock)
    , m_refreshDone(std::make_unique<detail::Latch>())
    , m_tokensRead(std::make_unique<detail::Latch>()) {}

ApiClient::~ApiClient() = default;

std::unique_ptr<ApiClient> ApiClient::open(QNetworkAccessManager* network, SettingsStore* settings,
                                           CredentialStore* credentials, Clock* clock) {
    std::unique_ptr<ApiClient> client(
        new ApiClient(network, settings, credentials, clock ? *clock : Clock::system()));
    detach(client->loadStoredTokens(), "stored session: read");
    return client;
}

QCoro::Task<std::unique_ptr<ApiClient>> ApiClient::create(QNetworkAccessManager* network,
                                                          SettingsStore* settings,
                                                          CredentialStore* credentials, Clock* clock) {
    std::unique_ptr<ApiClient> client = open(network, settings, credentials, clock);
    co_await client->storedTokensLoaded();
    co_return client;
}

QCoro::Task<> ApiClient::loadStoredTokens() {
    const QPointer<ApiClient> self(this);
    const quint64 epoch = m_tokenEpoch;
    std::optional<StoredSession> stored;
    // What the store still holds of a session that was logged out is not a session.
    if (!m_settings->flag(SettingsKeys::storedSessionEnded)) {
        try {
            const std::optional<QString> text =
                co_await m_credentials->read(QString::fromLatin1(CredentialKeys::session));
            if (text)
                stored = StoredSession::decode(*text);
        } catch (const std::exception& error) {
            // Treated as no stored session: the operator signs in again.
            qCWarning(lcApi).noquote() << "stored session unreadable:" << error.what();
            stored.reset();
        }
    }
    if (!self)
        co_return;
    // A login or logout while the store was read decided the tokens already.
    if (epoch == m_tokenEpoch && stored) {
        m_accessToken = stored->access;
        m_refreshToken = stored->refresh;
        m_tokenOrigin = stored->origin;
    }
    m_tokensLoaded = true;
    Q_EMIT m_tokensRead->fired();
}

QCoro::Task<> ApiClient::storedTokensLoaded() {
    if (m_tokensLoaded)
        co_return;
    auto read = qCoro(m_tokensRead.get(), &detail::Latch::fired);
    co_await read;
}

QString ApiClient::baseUrl() const {
    return m_settings->text(SettingsKeys::baseUrl).value_or(QString());
}

void ApiClient::setBaseUrl(const QString& url) {
    m_settings->setText(SettingsKeys::baseUrl, url.trimmed());
}

QString ApiClient::originOf(const QString& text) {
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return {};
    const int port = url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
    // An IPv6 address keeps its brackets, so the port stays apart.
    return scheme + QStringLiteral("://") + (host.contains(u':') ? u'[' + host + u']' : host) + u':' +
           QString::number(port);
}

bool ApiClient::sessionIsForThisServer() const {
    return !m_tokenOrigin.isEmpty() && m_tokenOrigin == originOf(baseUrl());
}

void ApiClient::forgetSessionInMemory() {
    ++m_tokenEpoch;
    m_accessToken.reset();
    m_refreshToken.reset();
    m_tokenOrigin.clear();
}

QCoro::Task<> ApiClient::setToken(QString access, std::optional<QString> refresh) {
    ++m_tokenEpoch;
    const QString origin = originOf(baseUrl());
    // A refresh token of another server never pairs with this one's access token.
    if (!refresh && m_tokenOrigin == origin)
        refresh = m_refreshToken;
    m_accessToken = access;
    m_refreshToken = refresh;
    m_tokenOrigin = origin;
    // One write: the tokens and their server are stored together or not at all.
    const StoredSession session{origin, access, refresh};
    co_await m_credentials->write(QString::fromLatin1(CredentialKeys::session), session.encode());
    // Only a session really stored may be restored at the next start: one kept in memory because
    // the keychain failed leaves the earlier stored session marked as ended.
    if (m_credentials->storesAcrossRuns())
        m_settings->setFlag(SettingsKeys::storedSessionEnded, false);
}

bool ApiClient::accessTokenExpired() const {
    if (!m_accessToken)
        return false;
    // header.payload.signature, the payload base64url-encoded JSON; opaque tokens say nothing.
    const QList<QStringView> parts = QStringView(*m_accessToken).split(u'.');
    if (parts.size() != 3)
        return false;
    const QByteArray json = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    const nlohmann::json claims = tryParseJson(json).value_or(nullptr);
    if (!claims.is_object())
        return false;
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number())
        return false;
    return exp->get<double>() <= double(m_clock.now().toSecsSinceEpoch());
}

ApiClient::TokenAnswer ApiClient::decodeTokenAnswer(const nlohmann::json& answer) {
    const auto member = [&answer](const char* key) -> std::optional<QString> {
        const auto it = answer.is_object() ? answer.find(key) : answer.end();
        if (!answer.is_object() || it == answer.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            throw DecodeError(QString::fromLatin1(key) + QStringLiteral(": esperado texto"));
        return QString::fromStdString(it->get<std::string>());
    };
    const std::optional<QString> access = member("access_token");
    if (!access || access->isEmpty())
        throw DecodeError(QStringLiteral("access_token: campo obrigatório ausente"));
    return {*access, member("refresh_token")};
}

QCoro::Task<> ApiClient::storeTokenAnswer(nlohmann::json answer) {
    TokenAnswer tokens = decodeTokenAnswer(answer);
    co_await setToken(std::move(tokens.access), std::move(tokens.refresh));
}

QCoro::Task<> ApiClient::clearTokens() {
    forgetSessionInMemory();
    m_settings->setFlag(SettingsKeys::storedSessionEnded, true);
    // Every delete is tried (earlier versions' entries too); the first failure is reported after them.
    std::exception_ptr failure;
    for (const char* key :
         {CredentialKeys::session, CredentialKeys::accessToken, CredentialKeys::refreshToken}) {
        try {
            co_await m_credentials->remove(QString::fromLatin1(key));
        } catch (const KorvaError&) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ApiClient::abortPending() {
    // Aborting finishes the reply at once, and its waiting request resumes (and fails) right here.
    const QList<QPointer<QNetworkReply>> replies = m_inFlight;
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

void ApiClient::addCaCertificates(const QList<QSslCertificate>& certificates) {
    tlsConfiguration();
    m_tls->addCaCertificates(certificates);
}

const QSslConfiguration& ApiClient::tlsConfiguration() const {
    if (!m_tls)
        m_tls = QSslConfiguration::defaultConfiguration();
    return *m_tls;
}

QNetworkRequest ApiClient::newRequest(const QString& path, bool auth) const {
    const QString base = baseUrl();
    if (const std::optional<QString> reason = AppConfig::insecureBaseUrlReason(base))
        throw KorvaError(*reason);
    QNetworkRequest request(QUrl(base + path));
    request.setSslConfiguration(tlsConfiguration());
    // Qt follows redirects to any host by default, with the Authorization header (and a 307/308
    // re-posts the password or the refresh token): only the same origin is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (auth && m_accessToken && !m_accessToken->isEmpty() && !m_tokenOrigin.isEmpty() &&
        m_tokenOrigin == originOf(base))
        request.setRawHeader("Authorization", "Bearer " + m_accessToken->toUtf8());
    return request;
}

QNetworkRequest ApiClient::jsonRequest(const QString& path, bool auth, bool hasBody) const {
    QNetworkRequest request = newRequest(path, auth);
    request.setRawHeader("Content-Type", hasBody ? "application/json; charset=utf-8" : "application/json");
    return request;
}

QCoro::Task<ApiResponse> ApiClient::await(QNetworkReply* rawReply, std::chrono::milliseconds timeout,
                                          QIODevice* sink, Transfer* transfer) {
    ReplyPtr reply(rawReply);
    m_inFlight.append(rawReply);
    // A transfer limit, not a total one: every byte that moves starts it again, so a long upload or
    // download that keeps going is never cut.
    // Deleted on a later turn: the request may resume (and end) inside this timer's own signal.
    const auto later = [](ClockTimer* timer) {
        timer->stop();
        timer->deleteLater();
    };
    std::unique_ptr<ClockTimer, decltype(later)> limit(m_clock.createTimer().release(), later);
    auto timedOut = std::make_shared<bool>(false);
    ClockTimer* timer = limit.get();
    QObject::connect(timer, &ClockTimer::timeout, rawReply, [rawReply, timedOut] {
        *timedOut = true;
        rawReply->abort();
    });
    const auto moved = [timer, timeout] { timer->start(timeout, true); };
    QObject::connect(rawReply, &QNetworkReply::downloadProgress, timer, moved);
    QObject::connect(rawReply, &QNetworkReply::uploadProgress, timer, moved);
    // A successful body goes to the sink as it arrives; an error body is kept for its message.
    const auto succeeded = [](QNetworkReply* r) {
        const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return code >= 200 && code <= 299;
    };
    // A server that sends without end is cut off: memory and disk are what the alarms need.
    auto tooLarge = std::make_shared<qint64>(0);
    const qint64 inMemory = m_maxBody;
    const qint64 toSink = m_maxDownload;
    const auto cutOff = [tooLarge](QNetworkReply* r, qint64 limit) {
        if (*tooLarge == 0) {
            *tooLarge = limit;
            r->abort();
        }
    };
    QObject::connect(rawReply, &QNetworkReply::downloadProgress, rawReply,
                     [rawReply, cutOff, inMemory, sink, succeeded](qint64 received, qint64) {
                         if (!(sink && succeeded(rawReply)) && received > inMemory)
                             cutOff(rawReply, inMemory);
                     });
    auto tlsErrors = std::make_shared<QList<QSslError>>();
    QObject::connect(rawReply, &QNetworkReply::sslErrors, rawReply,
                     [tlsErrors](const QList<QSslError>& errors) { *tlsErrors = errors; });
    auto writeError = std::make_shared<QString>();
    auto written = std::make_shared<qint64>(0);
    const auto drain = [sink, writeError, written, toSink, tooLarge, cutOff, succeeded](QNetworkReply* r) {
        if (!sink || !writeError->isEmpty() || *tooLarge || !succeeded(r))
            return;
        const QByteArray chunk = r->readAll();
        if (*written + chunk.size() > toSink) {
            cutOff(r, toSink);
            return;
        }
        *written += chunk.size();
        if (sink->write(chunk) != chunk.size()) {
            *writeError = sink->errorString();
            r->abort();
        }
    };
    if (sink)
        QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply,
                         [rawReply, drain] { drain(rawReply); });
    if (transfer) {
        QObject::connect(rawReply, &QNetworkReply::downloadProgress, transfer, &Transfer::progress);
        QObject::connect(rawReply, &QNetworkReply::uploadProgress, transfer, &Transfer::progress);
        QObject::connect(transfer, &Transfer::cancelRequested, rawReply, &QNetworkReply::abort);
        if (transfer->isCancelled())
            rawReply->abort();
    }
    timer->start(timeout, true);
    co_await reply.get();
    limit.reset();
    m_inFlight.removeAll(rawReply);
    if (transfer && transfer->isCancelled())
        throw CancelledError();
    if (!(sink && succeeded(reply.get())) && reply->bytesAvailable() > inMemory)
        *tooLarge = inMemory; // it all came in one piece, before any progress could stop it
    if (*tooLarge)
        throw KorvaError(
            tr("A resposta do servidor é grande demais (mais de %1).")
                .arg(QLocale().formattedDataSize(*tooLarge, 0, QLocale::DataSizeTraditionalFormat)));
    if (!writeError->isEmpty())
        throw KorvaError(tr("Não foi possível gravar o arquivo: ") + *writeError);
    if (*timedOut)
        throw TimeoutError(tr("O servidor não respondeu a tempo. Verifique a conexão e tente novamente."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect that was not followed (to another origin, or too many) is never an answer.
    const int code = status.toInt();
    if (reply->error() == QNetworkReply::InsecureRedirectError ||
        reply->error() == QNetworkReply::TooManyRedirectsError || (code >= 300 && code < 400))
        throw TransportError(tr("O servidor redirecionou a requisição para outro endereço; por segurança, "
                                "ela não foi seguida."),
                             int(QNetworkReply::InsecureRedirectError));
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        throw TlsError(tlsFailureText(*tlsErrors), int(reply->error()));
    if (!status.isValid() || transportFailed(reply->error()))
        throw TransportError(reply->errorString(), int(reply->error()));
    drain(reply.get());
    if (!writeError->isEmpty())
        throw KorvaError(tr("Não foi possível gravar o arquivo: ") + *writeError);
    co_return ApiResponse{status.toInt(), reply->rawHeaderPairs(),
                          sink && succeeded(reply.get()) ? QByteArray() : reply->readAll()};
}

QCoro::Task<ApiResponse> ApiClient::request(Outgoing out) {
    if (!m_tokensLoaded && out.auth)
        co_await storedTokensLoaded();
    const std::optional<QString> sentWith = m_accessToken;
    ApiResponse response = co_await await(start(out), out.timeout, out.sink, out.transfer);
    if (response.statusCode == 401 && out.auth) {
        // One repeat: with the token another request renewed meanwhile, or after our own refresh
        // (a refresh under way is waited for, not started twice).
        bool repeat = m_accessToken && m_accessToken != sentWith;
        if (!repeat)
            repeat = co_await refreshAccessToken();
        if (repeat)
            response = co_await await(start(out), out.timeout, out.sink, out.transfer);
    }
    if (response.statusCode >= 400)
        throw ApiException(errorMessage(response.statusCode, response.body), response.statusCode);
    co_return response;
}

QCoro::Task<bool> ApiClient::refreshAccessToken() {
    const RefreshResult result = co_await refreshSession();
    co_return result == RefreshResult::Refreshed;
}

QCoro::Task<ApiClient::RefreshResult> ApiClient::refreshSession() {
    if (m_refreshInProgress) {
        // The refresh under way has its own time limit, so this wait ends.
        auto done = qCoro(m_refreshDone.get(), &detail::Latch::fired);
        co_await done;
        const RefreshResult shared = m_lastRefresh;
        co_return shared;
    }
    m_refreshInProgress = true;
    const RefreshResult result = co_await runRefresh();
    m_lastRefresh = result;
    m_refreshInProgress = false;
    Q_EMIT m_refreshDone->fired();
    if (result == RefreshResult::Refused)
        Q_EMIT sessionRefused();
    co_return result;
}

QCoro::Task<ApiClient::RefreshResult> ApiClient::runRefresh() {
    if (!m_refreshToken || m_refreshToken->isEmpty() || !sessionIsForThisServer())
        co_return RefreshResult::Failed;
    const quint64 epoch = m_tokenEpoch;
    // No co_return inside try/catch: g++ 12 mishandles it in coroutines.
    RefreshResult result = RefreshResult::Failed;
    try {
        const nlohmann::json body = {{"refresh_token", m_refreshToken->toStdString()}};
        Outgoing out{"POST",       QStringLiteral("/auth/refresh"),
                     false,        QByteArray::fromStdString(body.dump()),
                     std::nullopt, defaultTimeout};
        const ApiResponse response = co_await await(start(out), defaultTimeout);
        if (epoch != m_tokenEpoch) {
            // Logged out or signed in again meanwhile: this answer belongs to a session that ended.
            result = RefreshResult::Failed;
        } else if (response.statusCode == 401 || response.statusCode == 403) {
            result = RefreshResult::Refused;
        } else if (response.statusCode <= 399) {
            const nlohmann::json answer = parseJson(response.body);
            co_await storeTokenAnswer(answer);
            result = RefreshResult::Refreshed;
        }
    } catch (const std::exception&) {
        result = RefreshResult::Failed;
    }
    co_return result;
}

QNetworkReply* ApiClient::start(const Outgoing& out) const {
    if (out.file) {
        // First: it may refuse the request before anything is built.
        const QNetworkRequest request = newRequest(out.path, true);
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"" +
                                                     dispositionFileName(out.file->name) + "\"");
        part.setRawHeader("Content-Type", "application/octet-stream");
        // From the start again: a repeat after a token refresh sends the whole file once more.
        out.file->device->seek(0);
        part.setBodyDevice(new SourceView(out.file->device, multipart));
        multipart->append(part);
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

QCoro::Task<ApiResponse> ApiClient::get(QString path, bool auth, std::chrono::milliseconds timeout) {
    Outgoing out{"GET", path, auth, std::nullopt, std::nullopt, timeout};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<nlohmann::json> body, bool auth) {
    Outgoing out{"POST", path, auth, std::nullopt, std::nullopt, defaultTimeout};
    if (body)
        out.body = QByteArray::fromStdString(body->dump());
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, nlohmann::json body) {
    Outgoing out{"PATCH", path, true, QByteArray::fromStdString(body.dump()), std::nullopt, defaultTimeout};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path) {
    Outgoing out{"DELETE", path, true, std::nullopt, std::nullopt, defaultTimeout};
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::postFile(QString path, QIODevice* source, QString filename,
                                             Transfer* transfer) {
    Outgoing out{"POST", path, true, std::nullopt, FilePart{source, filename}, longTimeout};
    out.transfer = transfer;
    co_return co_await request(std::move(out));
}

QCoro::Task<ApiResponse> ApiClient::download(QString path, QIODevice* sink, Transfer* transfer) {
    Outgoing out{"GET", path, true, std::nullopt, std::nullopt, longTimeout};
    out.sink = sink;
    out.transfer = transfer;
    co_return co_await request(std::move(out));
}

} // namespace korva
