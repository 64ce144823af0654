#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace korva {

class ApiClient;
class Clock;
class ClockTimer;

// One decoded server message: {"kind": <text>, "payload": <object>}, both optional.
struct WsNotification {
    QString kind;                                      // empty when the message had none
    nlohmann::json payload = nlohmann::json::object(); // always an object; empty when none
};

// A text frame as a notification, or nothing when it is not {"kind": text?, "payload": object?}.
std::optional<WsNotification> decodeWsFrame(QByteArrayView utf8);

// The real-time channel: one WebSocket to the back end carrying the session's token. Decodes every
// frame into a WsNotification, keeps an observable connected flag, and reconnects after a loss with
// a delay of 3, 6, 9, 12, 15, 15, ... seconds that starts over whenever the channel comes up.
// The console sends no messages; it sends WebSocket ping control frames (answered by the server's
// WebSocket layer) so that a socket that went silent without closing is noticed and replaced.
// An attempt the server refused right after the upgrade (an expired token) is followed by a token
// refresh before the next one.
class WebSocketService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
public:
    // `clock` drives the up-check, the handshake limit and the reconnection timer (a fake in tests).
    WebSocketService(ApiClient& client, Clock& clock, QObject* parent = nullptr);
    ~WebSocketService() override;

    // The session wants the channel: (re)opens it now with the current token and base URL.
    void connect();
    // Closes the socket. Without keepWanted the channel is no longer wanted: no reconnection follows
    // and the next connect() starts over (its first coming up is not a "reconnection").
    void disconnect(bool keepWanted = false);

    // The socket counts as up (observable through connectedChanged).
    bool connected() const { return m_connected; }
    // The current socket has completed its opening handshake (it may not count as up yet).
    bool socketOpen() const;
    // A reconnection is scheduled (the channel is waiting out its delay).
    bool reconnectPending() const;
    // How long the next loss will wait before reconnecting (3 s again once the channel came up).
    std::chrono::seconds nextReconnectDelay() const { return m_reconnectDelay; }
    // The rhythm of retries against a server out of reach: 3, 6, 9, 12, then every 15 s.
    static constexpr std::chrono::seconds firstRetryDelay{3};
    static std::chrono::seconds retryDelayAfter(std::chrono::seconds previous);
    // When the pending reconnection is due (none when nothing is scheduled).
    std::optional<QDateTime> nextAttemptAt() const;
    // Since when the wanted channel has been down (none while it is up or not wanted).
    std::optional<QDateTime> lostSince() const { return m_lostSince; }
    // When the current socket last gave a sign of life (a frame or a pong).
    QDateTime lastHeard() const { return m_lastHeard; }

    // Called each time the channel comes up again after having been up before (not on the first time
    // after connect()). AppServices reloads its lists there.
    void setReconnectionCallback(std::function<void()> callback) { m_onReconnected = std::move(callback); }

    // Time the socket must stay up after its handshake before it counts as up (a first message counts
    // at once); a server that refuses a token accepts the upgrade and closes right after.
    static constexpr std::chrono::milliseconds upCheckDelay{400};
    // An opening handshake that has not completed by then is given up and retried.
    static constexpr std::chrono::seconds handshakeLimit{10};
    // A ping goes out this often while the socket is open...
    static constexpr std::chrono::seconds pingInterval{10};
    // ...and the socket counts as lost when nothing (frame or pong) came back for this long, so a
    // dead channel is noticed within silenceLimit + pingInterval.
    static constexpr std::chrono::seconds silenceLimit{30};

Q_SIGNALS:
    void connectedChanged(bool connected);
    // connected, lostSince or nextAttemptAt changed.
    void stateChanged();
    // Every decoded message, in order of arrival.
    void notificationReceived(const korva::WsNotification& notification);

private:
    void open();
    QCoro::Task<> reconnect();
    void checkLiveness();
    void heard();
    void onHandshakeDone();
    void onFrame(const QString& text);
    void onBinaryFrame();
    void markUp();
    void lost();
    void scheduleReconnect();
    void dropSocket(bool closeFirst);
    void setConnected(bool connected);
    bool hasToken() const;

    // Sockets are deleted on a later turn: a loss is reported from inside their own signals.
    struct SocketDeleter {
        void operator()(QWebSocket* socket) const;
    };

    ApiClient& m_client;
    Clock& m_clock;
    std::unique_ptr<QWebSocket, SocketDeleter> m_socket;
    std::unique_ptr<ClockTimer> m_reconnectTimer;
    std::unique_ptr<ClockTimer> m_upCheck;
    std::unique_ptr<ClockTimer> m_handshakeTimer;
    std::unique_ptr<ClockTimer> m_liveness;
    std::function<void()> m_onReconnected;
    std::chrono::seconds m_reconnectDelay{3};
    std::optional<QDateTime> m_nextAttemptAt;
    std::optional<QDateTime> m_lostSince;
    QDateTime m_lastHeard;
    bool m_connected = false;
    bool m_wanted = false;
    bool m_hadConnected = false;
    // The current socket completed its upgrade / counted as up (a frame, or 400 ms without a close).
    bool m_handshakeDone = false;
    bool m_socketUp = false;
    // The last attempt was closed by the server right after the upgrade: refresh before the next.
    bool m_lastAttemptRefused = false;
};

} // namespace korva

Q_DECLARE_METATYPE(korva::WsNotification)
