#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class QAbstractHttpServer;
class QWebSocket;

namespace korva::demo {

// The notification sockets: accepts upgrades that carry a valid access token, remembers each
// socket's company and pushes {"kind", "payload"} text frames, with a periodic keep-alive. A socket
// lives as long as its token: once the token no longer authorizes (expired, revoked, its operator
// deactivated) the socket is closed instead of written to.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    // Company id of the session behind a token, or nothing when the token is not valid.
    using Authorizer = std::function<std::optional<qint64>(const QByteArray& token)>;

    NotificationHub(QAbstractHttpServer& server, Authorizer authorizer, int keepaliveMs,
                    QObject* parent = nullptr);

    // To every socket, or only to those of one company.
    void push(const QString& kind, const nlohmann::json& payload, std::optional<qint64> empresaId = {});
    void pushRaw(const QString& text, std::optional<qint64> empresaId = {});
    void dropAll();
    // Closes the sockets whose token no longer authorizes. Pushes check first too; this catches quiet times.
    void revalidate();
    // The sockets open now stop being written to and stop answering pings (their incoming data is
    // no longer read), without closing.
    void silenceAll();
    int clientCount() const { return int(m_clients.size()); }

Q_SIGNALS:
    void clientCountChanged(int count);

private:
    void acceptPending();
    void remove(QWebSocket* socket);

    struct Client {
        QPointer<QWebSocket> socket;
        qint64 empresaId = 0;
        QByteArray token;
        bool silent = false;
        bool closing = false;
    };

    QAbstractHttpServer& m_server;
    Authorizer m_authorizer;
    QList<Client> m_clients;
    QTimer m_keepalive;
};

} // namespace korva::demo
