#include "notification_hub.h"

#include <QAbstractHttpServer>
#include <QUrlQuery>
#include <QWebSocket>

namespace korva::demo {

NotificationHub::NotificationHub(QAbstractHttpServer& server, Authorizer authorizer, int keepaliveMs,
                                 QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_authorizer(std::move(authorizer)) {
    connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, this, &NotificationHub::acceptPending);
    m_keepalive.setInterval(keepaliveMs);
    connect(&m_keepalive, &QTimer::timeout, this,
            [this] { push(QStringLiteral("keepalive"), nlohmann::json::object()); });
    m_keepalive.start();
}

void NotificationHub::acceptPending() {
    while (m_server.hasPendingWebSocketConnections()) {
        QWebSocket* socket = m_server.nextPendingWebSocketConnection().release();
        if (!socket)
            return;
        socket->setParent(this);
        const QString token =
            QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        const std::optional<qint64> empresaId = m_authorizer(token.toUtf8());
        if (!empresaId) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // Closing from inside the upgrade hand-over trips the server's own read; close on the next turn.
            QTimer::singleShot(0, socket, [socket] {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                              QStringLiteral("Token inválido ou expirado."));
            });
            continue;
        }
        m_clients.append(Client{socket, *empresaId, token.toUtf8()});
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { remove(socket); });
        Q_EMIT clientCountChanged(clientCount());
    }
}

void NotificationHub::remove(QWebSocket* socket) {
    const auto removed = m_clients.removeIf([socket](const Client& c) { return c.socket == socket; });
    socket->deleteLater();
    if (removed > 0)
        Q_EMIT clientCountChanged(clientCount());
}

void NotificationHub::push(const QString& kind, const nlohmann::json& payload,
                           std::optional<qint64> empresaId) {
    const nlohmann::json frame = {{"kind", kind.toStdString()}, {"payload", payload}};
    pushRaw(QString::fromStdString(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
            empresaId);
}

void NotificationHub::pushRaw(const QString& text, std::optional<qint64> empresaId) {
    // A session that ended meanwhile gets its socket closed, not the message.
    revalidate();
    // A copy: a send or close may end a connection and change the list under the loop.
    const QList<Client> clients = m_clients;
    for (const Client& client : clients) {
        if (client.socket && !client.silent && !client.closing &&
            (!empresaId || client.empresaId == *empresaId))
            client.socket->sendTextMessage(text);
    }
}

void NotificationHub::revalidate() {
    QList<QPointer<QWebSocket>> ended;
    for (Client& client : m_clients) {
        // A silenced socket is written nothing, not even a close.
        if (!client.socket || client.silent || client.closing || m_authorizer(client.token))
            continue;
        client.closing = true;
        ended.append(client.socket);
    }
    // Closing may end a connection at once and change the list: close after the loop.
    for (const QPointer<QWebSocket>& socket : ended) {
        if (socket)
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("Token inválido ou expirado."));
    }
}

void NotificationHub::silenceAll() {
    for (Client& client : m_clients) {
        if (!client.socket)
            continue;
        client.silent = true;
        // The WebSocket answers a ping when its frame reader reports one; a reader that reports
        // nothing leaves every ping unanswered (and every close unheard).
        for (QObject* part : client.socket->children())
            QObject::disconnect(part, nullptr, nullptr, nullptr);
    }
}

void NotificationHub::dropAll() {
    const QList<Client> clients = m_clients;
    for (const Client& client : clients) {
        if (client.socket)
            client.socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                                 QStringLiteral("Conexão encerrada."));
    }
}

} // namespace korva::demo
