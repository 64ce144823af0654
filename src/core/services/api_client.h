#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

namespace korva {

class Clock;
class CredentialStore;
class SettingsStore;
class Transfer;

namespace detail {
class Latch;
}

// One HTTP answer that passed the status check.
struct ApiResponse {
    int statusCode = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
    // The body as text: JSON without a charset is UTF-8, a declared charset is honoured, anything
    // else is Latin-1.
    QString text() const;
    // The body as UTF-8, by the same rule: the bytes themselves when they already are (no copy).
    QByteArray utf8() const;
};

// The console's one door to the back end's REST interface: URL joining, JSON headers, the bearer
// token, one refresh-and-repeat after a 401, and ApiException for every status of 400 or more.
//
// Every request has a transfer time limit: it fails with TimeoutError when nothing moved (no byte
// sent or received) for that long. A reply cut off by the transport is a TransportError, never a
// short success.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // How long a request may go without any progress before it fails.
    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    // Reports and file downloads: the server may think long before the first byte.
    static constexpr std::chrono::milliseconds longTimeout{120000};

    // What a token refresh came to.
    enum class RefreshResult {
        Refreshed, // a new access token is held
        Refused,   // the server refused the refresh token (401/403): the session is over
        Failed,    // no refresh token, no answer, a broken answer, or the session changed meanwhile
    };

    // A client whose stored tokens are still being read from the credential store (a keychain can
    // take seconds): every request, and storedTokensLoaded(), waits for that read. `clock` measures
    // the time limits (the system clock when none is given).
    static std::unique_ptr<ApiClient> open(QNetworkAccessManager* network, SettingsStore* settings,
                                           CredentialStore* credentials, Clock* clock = nullptr);
    // open(), returned once the stored tokens are loaded.
    static QCoro::Task<std::unique_ptr<ApiClient>> create(QNetworkAccessManager* network,
                                                          SettingsStore* settings,
                                                          CredentialStore* credentials,
                                                          Clock* clock = nullptr);
    // Ends once the stored tokens were read (at once afterwards). Until then token() and
    // refreshToken() are empty.
    QCoro::Task<> storedTokensLoaded();
    ~ApiClient() override;

    QCoro::Task<ApiResponse> get(QString path, bool auth = true,
                                 std::chrono::milliseconds timeout = defaultTimeout);
    QCoro::Task<ApiResponse> post(QString path, std::optional<nlohmann::json> body = std::nullopt,
                                  bool auth = true);
    QCoro::Task<ApiResponse> patch(QString path, nlohmann::json body);
    // DELETE (a C++ keyword, hence the short name).
    QCoro::Task<ApiResponse> del(QString path);
    // A multipart upload of one file read from `source` as it is sent (a file on disk is never held
    // whole in memory). `source` stays open until the request ends.
    QCoro::Task<ApiResponse> postFile(QString path, QIODevice* source, QString filename,
                                      Transfer* transfer = nullptr);
    // GET whose successful body is written to `sink` as it arrives (the answer's body stays empty);
    // an error answer is read as usual. A failing write stops the transfer with a KorvaError.
    QCoro::Task<ApiResponse> download(QString path, QIODevice* sink, Transfer* transfer = nullptr);

    // The most an answer may bring: a body read into memory (lists, objects, error texts), and a
    // body written to a sink (reports, attachments). Reading stops there with a KorvaError.
    static constexpr qint64 maxBodyBytes = 64LL * 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 1024LL * 1024 * 1024;
    // Lower limits for tests.
    void setBodyLimits(qint64 inMemory, qint64 toSink) {
        m_maxBody = inMemory;
        m_maxDownload = toSink;
    }

    const std::optional<QString>& token() const { return m_accessToken; }
    const std::optional<QString>& refreshToken() const { return m_refreshToken; }
    // The access token carries an expiry (a JWT "exp") that has passed; false when it says nothing.
    bool accessTokenExpired() const;
    // Holds `access` in memory at once and writes the session, with the base URL's server, in one
    // entry; a missing refresh token keeps the one held when it is this server's.
    QCoro::Task<> setToken(QString access, std::optional<QString> refresh);
    // Whether the tokens held were issued by the server of the base URL (scheme, host and port).
    // A session stored without its server counts as another server's. Tokens of another server are
    // never sent: requests go without them and a refresh is not tried.
    bool sessionIsForThisServer() const;
    // Drops the tokens held in memory (the stored copy stays for the server it belongs to).
    void forgetSessionInMemory();
    // "scheme://host:port" (lower case, the scheme's port when none is given); empty when the URL
    // names no server.
    static QString originOf(const QString& url);
    // The tokens of a login, refresh, signup or company switch answer
    // ({"access_token": text, "refresh_token": text?}); DecodeError when it has no usable access token.
    struct TokenAnswer {
        QString access;
        std::optional<QString> refresh;
    };
    static TokenAnswer decodeTokenAnswer(const nlohmann::json& answer);
    // Decodes the answer first, then setToken: an unusable answer changes nothing.
    QCoro::Task<> storeTokenAnswer(nlohmann::json answer);
    QCoro::Task<> clearTokens();
    // One refresh in flight: a caller that finds one under way waits for its outcome.
    QCoro::Task<RefreshResult> refreshSession();
    // refreshSession() came to Refreshed.
    QCoro::Task<bool> refreshAccessToken();

    // Requests sent and not yet answered.
    int pendingRequests() const { return int(m_inFlight.size()); }
    // Ends every request under way at once: each fails with TransportError. For an owner that goes
    // away while answers are still due (their waiting work must not outlive it).
    void abortPending();

    QString baseUrl() const;
    void setBaseUrl(const QString& url);

    // Certificate authorities trusted besides the system's (a company's own CA), for every request
    // and for the real-time channel.
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    const QSslConfiguration& tlsConfiguration() const;

Q_SIGNALS:
    // The server refused the refresh token of the session that is held now.
    void sessionRefused();

private:
    ApiClient(QNetworkAccessManager* network, SettingsStore* settings, CredentialStore* credentials,
              Clock& clock);

    struct FilePart {
        QIODevice* device;
        QString name;
    };
    // One request as described by the caller; start() turns it into a reply with the current token.
    // Always built as a named local: g++ 12 destroys a braced aggregate (or a lambda) that is
    // created inside a co_await expression twice.
    struct Outgoing {
        QByteArray verb;
        QString path;
        bool auth = true;
        std::optional<QByteArray> body;
        std::optional<FilePart> file;
        std::chrono::milliseconds timeout = defaultTimeout;
        QIODevice* sink = nullptr;
        Transfer* transfer = nullptr;
    };
    QCoro::Task<ApiResponse> request(Outgoing out);
    QNetworkReply* start(const Outgoing& out) const;
    // The URL, the TLS settings and, when `auth`, the access token of this server. Every request
    // passes here: plain http to another computer throws before anything is sent.
    QNetworkRequest newRequest(const QString& path, bool auth) const;
    QNetworkRequest jsonRequest(const QString& path, bool auth, bool hasBody) const;
    QCoro::Task<ApiResponse> await(QNetworkReply* reply, std::chrono::milliseconds timeout,
                                   QIODevice* sink = nullptr, Transfer* transfer = nullptr);
    QCoro::Task<RefreshResult> runRefresh();
    QCoro::Task<> loadStoredTokens();

    QNetworkAccessManager* m_network;
    SettingsStore* m_settings;
    CredentialStore* m_credentials;
    Clock& m_clock;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    // originOf() the server that issued the tokens held; empty when unknown.
    QString m_tokenOrigin;
    // Moves on whenever the tokens are replaced or cleared from outside a refresh, so that a refresh
    // finishing afterwards does not bring back the tokens of a session that ended.
    quint64 m_tokenEpoch = 0;
    bool m_refreshInProgress = false;
    RefreshResult m_lastRefresh = RefreshResult::Failed;
    std::unique_ptr<detail::Latch> m_refreshDone;
    bool m_tokensLoaded = false;
    qint64 m_maxBody = maxBodyBytes;
    qint64 m_maxDownload = maxDownloadBytes;
    std::unique_ptr<detail::Latch> m_tokensRead;
    QList<QPointer<QNetworkReply>> m_inFlight;
    // Made at the first request: Qt loads its TLS backend and OpenSSL for it (some 15 ms), which
    // the splash's first frame does not wait for.
    mutable std::optional<QSslConfiguration> m_tls;
};

} // namespace korva
