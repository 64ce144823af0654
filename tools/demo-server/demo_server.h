#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <nlohmann/json.hpp>

namespace korva::demo {

struct DemoOptions {
    quint64 seed = 1;
    int accessTtlSeconds = 900; // lifetime of an access token
    int refreshTtlSeconds = 7 * 24 * 3600;
    int keepaliveMs = 25000; // interval of the sockets' "keepalive" messages
    int alarmIntervalMs = 0; // a simulated panel report per company this often; 0: none
    int scale = 1;           // multiplies the seeded clients, connections and events
    int shiftOperators = 0;  // extra operators of the first company ("turno01"...), for a shift simulation
    // Serve https:// and wss:// with this certificate (PEM, the chain after the leaf) and key (PEM);
    // plain http:// when empty.
    QByteArray tlsCertificatePem = {};
    QByteArray tlsKeyPem = {};
};

// One request as the server received it, for tests that check the exact wire format. Secrets are
// not kept: the Authorization credentials ("Bearer ***"), the query's token and the password, token
// and key fields of a JSON body read "***"; secretWas() tells whether a given value was the one sent.
struct LoggedRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;      // without the query, e.g. "/auth/me"
    QString query;     // raw query text as sent, without '?', still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers; // as received, in order
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> secretDigests; // name, keyed digest of the value

    // First header with that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Whether the secret `name` (a body field, "Authorization" or the query's "token") was sent with
    // exactly this value.
    bool secretWas(const QByteArray& name, const QByteArray& value) const;
};

// A login the demo data offers, printed by the executable at start.
struct DemoLogin {
    QString empresaSlug;
    QString empresaNome;
    QString login;
    QString senha;
    QString papel; // "super administrador", "administrador", "operador"
};

// The demo back end: in-memory, deterministic for a given seed, serving the console's REST
// interface and its notification WebSocket. Tests run it in-process on port 0.
class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(DemoOptions options = {}, QObject* parent = nullptr);
    ~DemoServer() override;

    // Starts listening; returns the bound port, or 0 on failure.
    quint16 listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    QList<DemoLogin> demoLogins() const;
    // The demo login of that company and login; the program ends when there is none (tests only).
    DemoLogin demoLogin(const QString& empresaSlug, const QString& login) const;

    // --- Test controls (also reachable over HTTP under /_sim/ with the key, from loopback only) ---
    QString simKey() const;

    // Bounded in count and in bytes, oldest dropped; /_sim/ requests are not logged.
    QList<LoggedRequest> requestLog() const;
    // How many logged requests went to `path` (with `method`, when one is given).
    int requestCount(const QString& path, const QByteArray& method = {}) const;
    void clearRequestLog();

    // The next `count` requests with this method and path (without query) are answered with the
    // given status, body and content type instead of their normal handling.
    void respondNext(const QByteArray& method, const QString& path, int count, int status,
                     const QByteArray& body, const QByteArray& contentType = "application/json");
    // The next `count` matching requests are answered normally, but only after `ms` milliseconds
    // (without blocking the server's event loop).
    void delayNext(const QByteArray& method, const QString& path, int count, int ms);
    // Forgets what respondNext and delayNext prepared: requests are handled normally again.
    void clearPrepared();

    // Every access token issued so far is expired (answers 401) and the sockets opened with them
    // close; refresh tokens stay valid.
    void expireAccessTokens();

    // Sends {"kind": kind, "payload": payload} as a text frame to every connected socket
    // (or, when empresaSlug is not empty, only to sockets of that company).
    void pushWs(const QString& kind, const nlohmann::json& payload, const QString& empresaSlug = {});
    // Sends raw text to every connected socket (for undecodable-frame tests).
    void pushWsRaw(const QString& text);
    // Closes every WebSocket connection (the console must reconnect).
    void dropSockets();
    // The sockets open now stay open but go silent, as behind a dead NAT or a hung server: nothing
    // more is written to them and their pings are no longer answered. Later sockets work normally.
    void silenceSockets();
    // Forgets every token issued (as a restarted server would): access and refresh tokens answer 401,
    // and the sockets close.
    void revokeSessions();
    int wsClientCount() const;

    // Activates or deactivates an operator (a deactivated one cannot log in, its tokens are revoked
    // and its sockets close). Returns false when there is no such operator.
    bool setOperadorAtivo(const QString& empresaSlug, const QString& login, bool ativo);

    // Opens a new occurrence for the client as its panel would ("disparo", "panico", "incendio",
    // "desconexao"), pushing "event" and "ocorrencia" to the company's sockets. Returns its id, or 0
    // when there is no such company or client.
    qint64 abrirOcorrencia(const QString& empresaSlug, qint64 clienteId,
                           const QString& tipo = QStringLiteral("disparo"));
    // A panel report ("1130", "3401", ...) as it arrives from the receiver: recorded, pushed, and an
    // alarm opens or joins an occurrence. Returns the event id, or 0 when there is no such client.
    qint64 reportarEvento(const QString& empresaSlug, qint64 clienteId, const QString& codigoCid,
                          int zona = 0);
    // Sets the state of the client's TCP connection ("online", "sem_sinal", "offline") and pushes
    // "connection". Returns false when the client has no connection.
    bool setConexaoStatus(const QString& empresaSlug, qint64 clienteId, const QString& status);
    // Moves the demo clock forward; holds that end meanwhile return to the queue at once (with their
    // pushes), so tests never wait for them.
    void advanceClock(qint64 seconds);

Q_SIGNALS:
    void wsClientCountChanged(int count);
    void requestLogged();
    // After an answer went out (status 101 for an accepted WebSocket upgrade); /_sim/ included.
    void requestHandled(const QByteArray& method, const QString& path, int status);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korva::demo
