#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace korva {

class SettingsStore;
class CredentialStore;

// One HTTP answer that passed the status check.
struct ApiResponse {
    int statusCode = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
    // The body as text: JSON without a charset is UTF-8, a declared charset is honoured, anything
    // else is Latin-1.
    QString text() const;
};

// The console's one door to the back end's REST interface: URL joining, JSON headers, the bearer
// token, one refresh-and-repeat after a 401, and ApiException for every status of 400 or more.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // Loads both tokens from the credential store before the client is used.
    static QCoro::Task<std::unique_ptr<ApiClient>> create(QNetworkAccessManager* network, SettingsStore* settings,
                                                          CredentialStore* credentials);
    ~ApiClient() override;

    QCoro::Task<ApiResponse> get(QString path, bool auth = true);
    QCoro::Task<ApiResponse> post(QString path, std::optional<nlohmann::json> body = std::nullopt, bool auth = true);
    QCoro::Task<ApiResponse> patch(QString path, nlohmann::json body);
    // DELETE (a C++ keyword, hence the short name).
    QCoro::Task<ApiResponse> del(QString path);
    QCoro::Task<ApiResponse> postFile(QString path, QByteArray bytes, QString filename);

    const std::optional<QString>& token() const { return m_accessToken; }
    const std::optional<QString>& refreshToken() const { return m_refreshToken; }
    // Holds `access` in memory at once and writes it through; a missing refresh token leaves the
    // stored one as it is.
    QCoro::Task<> setToken(QString access, std::optional<QString> refresh);
    QCoro::Task<> clearTokens();
    // Single-flight without waiting: a caller that finds a refresh under way gets false at once.
    QCoro::Task<bool> refreshAccessToken();

    // Requests sent and not yet answered.
    int pendingRequests() const { return int(m_inFlight.size()); }
    // Ends every request under way at once: each fails with TransportError. For an owner that goes
    // away while answers are still due (their waiting work must not outlive it).
    void abortPending();

    QString baseUrl() const;
    void setBaseUrl(const QString& url);
    void setEmpresaSlug(const QString& slug);

private:
    ApiClient(QNetworkAccessManager* network, SettingsStore* settings, CredentialStore* credentials);

    struct FilePart {
        QByteArray bytes;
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
    };
    QCoro::Task<ApiResponse> request(Outgoing out);
    QNetworkReply* start(const Outgoing& out) const;
    QNetworkRequest jsonRequest(const QString& path, bool auth, bool hasBody) const;
    QCoro::Task<ApiResponse> await(QNetworkReply* reply);

    QNetworkAccessManager* m_network;
    SettingsStore* m_settings;
    CredentialStore* m_credentials;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    bool m_refreshInProgress = false;
    QList<QPointer<QNetworkReply>> m_inFlight;
};

} // namespace korva
