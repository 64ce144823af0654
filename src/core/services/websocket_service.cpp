#include "services/websocket_service.h"

#include "config/app_config.h"
#include "models/json_parse.h"
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/tls_trust.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcWs, "korva.ws")

// Server messages are small JSON objects; anything near this is not one of them.
constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;
constexpr std::chrono::seconds kDelayStep{3};
constexpr std::chrono::seconds kMaxDelay{15};
} // namespace

std::optional<WsNotification> decodeWsFrame(QByteArrayView utf8) {
    const std::optional<nlohmann::json> parsed = tryParseJson(utf8);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const nlohmann::json& frame = *parsed;
    WsNotification notification;
    if (const auto kind = frame.find("kind"); kind != frame.end() && !kind->is_null()) {
        if (!kind->is_string())
            return std::nullopt;
        notification.kind = QString::fromStdString(kind->get_ref<const std::string&>());
    }
    if (const auto payload = frame.find("payload"); payload != frame.end() && !payload->is_null()) {
        if (!payload->is_object())
            return std::nullopt;
        notification.payload = *payload;
    }
    return notification;
}

void WebSocketService::SocketDeleter::operator()(QWebSocket* socket) const {
    socket->deleteLater();
}

WebSocketService::WebSocketService(ApiClient& client, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock)
    , m_reconnectTimer(clock.createTimer())
    , m_upCheck(clock.createTimer())
    , m_handshakeTimer(clock.createTimer())
    , m_liveness(clock.createTimer()) {
    // The timers live as long as the service and are only started and stopped: they are never
    // deleted from inside their own timeout.
    QObject::connect(m_reconnectTimer.get(), &ClockTimer::timeout, this, [this] {
        m_nextAttemptAt.reset();
        Q_EMIT stateChanged();
        if (m_wanted && hasToken())
            detach(reconnect(), "channel: reconnection");
    });
    QObject::connect(m_upCheck.get(), &ClockTimer::timeout, this, [this] {
        if (!m_wanted || !m_socket)
            return;
        m_socketUp = true;
        if (!m_connected)
            markUp();
    });
    QObject::connect(m_liveness.get(), &ClockTimer::timeout, this, &WebSocketService::checkLiveness);
    QObject::connect(m_handshakeTimer.get(), &ClockTimer::timeout, this, [this] {
        qCInfo(lcWs) << "opening handshake took too long; retrying";
        lost();
    });
}

WebSocketService::~WebSocketService() {
    dropSocket(false);
}

std::chrono::seconds WebSocketService::retryDelayAfter(std::chrono::seconds previous) {
    return std::clamp(previous + kDelayStep, firstRetryDelay, kMaxDelay);
}

bool WebSocketService::hasToken() const {
    const std::optional<QString>& token = m_client.token();
    return token && !token->isEmpty();
}

bool WebSocketService::socketOpen() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool WebSocketService::reconnectPending() const {
    return m_reconnectTimer->isActive();
}

std::optional<QDateTime> WebSocketService::nextAttemptAt() const {
    return m_reconnectTimer->isActive() ? m_nextAttemptAt : std::nullopt;
}

void WebSocketService::connect() {
    m_wanted = true;
    m_reconnectTimer->stop();
    open();
}

void WebSocketService::disconnect(bool keepWanted) {
    if (!keepWanted) {
        m_wanted = false;
        m_reconnectTimer->stop();
        m_nextAttemptAt.reset();
        m_hadConnected = false;
        m_lastAttemptRefused = false;
        m_reconnectDelay = firstRetryDelay;
    }
    dropSocket(true);
    if (!keepWanted) {
        m_lostSince.reset();
        setConnected(false);
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> WebSocketService::reconnect() {
    QPointer<WebSocketService> self(this);
    // The server closed the last attempt right after the upgrade, or the token says it expired:
    // a new token first, through the client's one refresh.
    if (m_lastAttemptRefused || m_client.accessTokenExpired()) {
        const ApiClient::RefreshResult result = co_await m_client.refreshSession();
        if (!self || !m_wanted || !hasToken())
            co_return;
        // Refused: the session is over; whoever owns it ends it (and disconnects this channel).
        if (result == ApiClient::RefreshResult::Refused)
            co_return;
    }
    open();
}

void WebSocketService::open() {
    disconnect(true);
    if (!hasToken()) {
        setConnected(false);
        return;
    }
    // The token never goes in the clear to another computer.
    if (AppConfig::insecureBaseUrlReason(m_client.baseUrl())) {
        qCWarning(lcWs) << "plain ws:// to another computer refused";
        setConnected(false);
        return;
    }
    // The token goes into the query as the server expects it. This URL is never logged.
    const QUrl url(AppConfig::wsUrlFromBase(m_client.baseUrl()) + QStringLiteral("?token=") +
                   *m_client.token());
    if (!url.isValid() || url.host().isEmpty()) {
        qCWarning(lcWs) << "the socket address derived from the base URL is unusable";
        lost();
        return;
    }

    // No origin, subprotocol or extra header: the handshake carries only the URL.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    socket->setSslConfiguration(m_client.tlsConfiguration());
    m_socket.reset(socket);
    QObject::connect(socket, &QWebSocket::connected, this, &WebSocketService::onHandshakeDone);
    QObject::connect(socket, &QWebSocket::pong, this, &WebSocketService::heard);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketService::onFrame);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, &WebSocketService::onBinaryFrame);
    // Qt 6.4 names the error signal error() (errorOccurred() arrived in 6.5).
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError error) {
                         // The error text may echo the address; the code is enough.
                         qCInfo(lcWs) << "socket error" << error;
                         lost();
                     });
    // Not ignored: the handshake fails and the channel retries like after any other failure.
    QObject::connect(socket, &QWebSocket::sslErrors, this, [](const QList<QSslError>& errors) {
        qCWarning(lcWs) << "secure channel refused:" << tlsFailureText(errors);
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] {
        qCInfo(lcWs) << "socket closed";
        lost();
    });
    m_handshakeTimer->start(handshakeLimit, true);
    socket->open(url);
}

void WebSocketService::onHandshakeDone() {
    m_handshakeTimer->stop();
    m_handshakeDone = true;
    heard();
    m_liveness->start(pingInterval, false);
    m_upCheck->start(upCheckDelay, true);
}

void WebSocketService::heard() {
    m_lastHeard = m_clock.now();
}

void WebSocketService::checkLiveness() {
    if (!socketOpen())
        return;
    if (m_lastHeard.msecsTo(m_clock.now()) >= std::chrono::milliseconds(silenceLimit).count()) {
        qCInfo(lcWs) << "nothing heard on the socket for" << silenceLimit.count() << "s; replacing it";
        // Let go first, so aborting it cannot report the loss a second time.
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->abort();
        lost();
        return;
    }
    m_socket->ping();
}

void WebSocketService::onFrame(const QString& text) {
    heard();
    m_socketUp = true;
    if (!m_connected)
        markUp();
    const std::optional<WsNotification> notification = decodeWsFrame(text.toUtf8());
    if (!notification) {
        qCDebug(lcWs) << "dropped a frame that is not a {kind, payload} object";
        return;
    }
    Q_EMIT notificationReceived(*notification);
}

void WebSocketService::onBinaryFrame() {
    heard();
    m_socketUp = true;
    if (!m_connected)
        markUp();
    qCDebug(lcWs) << "dropped a binary frame";
}

void WebSocketService::markUp() {
    m_upCheck->stop();
    const bool reconnected = m_hadConnected;
    m_reconnectDelay = firstRetryDelay;
    m_hadConnected = true;
    m_lastAttemptRefused = false;
    m_lostSince.reset();
    setConnected(true);
    Q_EMIT stateChanged();
    if (reconnected && m_onReconnected)
        m_onReconnected();
}

void WebSocketService::lost() {
    // Upgraded, then closed before it ever counted as up: the server refused this attempt.
    m_lastAttemptRefused = m_handshakeDone && !m_socketUp;
    // The subscription ends at the first error: a close that follows an error is not a second loss.
    dropSocket(false);
    const bool wasUp = m_connected || m_hadConnected;
    if (wasUp)
        m_hadConnected = true;
    if (m_wanted && !m_lostSince)
        m_lostSince = m_clock.now();
    scheduleReconnect();
    setConnected(false);
    Q_EMIT stateChanged();
}

void WebSocketService::scheduleReconnect() {
    if (!m_wanted || !hasToken())
        return;
    m_reconnectTimer->stop();
    m_reconnectTimer->start(m_reconnectDelay, true);
    m_nextAttemptAt = m_clock.now().addMSecs(std::chrono::milliseconds(m_reconnectDelay).count());
    m_reconnectDelay = retryDelayAfter(m_reconnectDelay);
}

void WebSocketService::dropSocket(bool closeFirst) {
    m_upCheck->stop();
    m_handshakeTimer->stop();
    m_liveness->stop();
    m_handshakeDone = false;
    m_socketUp = false;
    if (!m_socket)
        return;
    QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
    // A lost socket is only let go (we may be inside its own error signal); one we end ourselves
    // says goodbye first. Either way it is deleted on a later turn.
    if (closeFirst && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close();
    m_socket.reset();
}

void WebSocketService::setConnected(bool connected) {
    if (m_connected == connected)
        return;
    m_connected = connected;
    Q_EMIT connectedChanged(connected);
}

} // namespace korva
