/*
 * Runs the demo back end. HttpFront hands each request to Impl::handle, which logs it and applies
 * the test overrides (prepared replies and delays). handle sends /_sim/ paths to SimApi and
 * everything else through the Router, where Session routes need a bearer token. A GET upgrade to
 * /ws/notifications is accepted without a reply so the socket can go to the NotificationHub. Other
 * upgrades are declined, and missing() answers them with the reply left in missingReply. A
 * one-second timer expires holds and refreshes panel keep-alives. The public DemoServer methods
 * let tests report events, move the clock, end sessions and read the request log.
 */
#include "demo_server.h"

#include "admin_api.h"
#include "alarm_simulator.h"
#include "api_guards.h"
#include "api_request.h"
#include "auth_api.h"
#include "cliente_itens_api.h"
#include "clientes_api.h"
#include "demo_clock.h"
#include "demo_context.h"
#include "demo_seed.h"
#include "demo_store.h"
#include "http_front.h"
#include "modulos_rotas.h"
#include "monitoramento.h"
#include "monitoring_api.h"
#include "notification_hub.h"
#include "ocorrencias_api.h"
#include "ordens_api.h"
#include "relatorios_api.h"
#include "request_log.h"
#include "response_overrides.h"
#include "router.h"
#include "sim_api.h"
#include "token_registry.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <array>

namespace korva::demo {

namespace {

// Larger request bodies are refused before anything parses them. QtHttpServer 6.4 has read the whole
// request by the time it hands it over, so this bounds what is parsed and kept, not what is received.
constexpr qsizetype kMaxCorpoBytes = 16 * 1024 * 1024;
// Holds are also checked on every request of their company; the timer catches the quiet times.
constexpr int kManutencaoMs = 1000;
// Online panels send a keep-alive about this often.
constexpr int kKeepalivePainelMs = 30000;

// Methods not listed here, and any new enum value, become "UNKNOWN" in the log and the router
// lookup.
QByteArray methodName(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return "GET";
    case M::Put:
        return "PUT";
    case M::Delete:
        return "DELETE";
    case M::Post:
        return "POST";
    case M::Head:
        return "HEAD";
    case M::Options:
        return "OPTIONS";
    case M::Patch:
        return "PATCH";
    case M::Connect:
        return "CONNECT";
    case M::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// A header may list several tokens, as in "Connection: keep-alive, Upgrade". Each token is trimmed
// and compared without regard to case, so "Close" counts as "close".
bool headerHasToken(const LoggedRequest& r, const QByteArray& name, const QByteArray& token) {
    const QList<QByteArray> parts = r.header(name).split(',');
    return std::any_of(parts.cbegin(), parts.cend(), [&](const QByteArray& p) {
        return p.trimmed().compare(token, Qt::CaseInsensitive) == 0;
    });
}

// 16 bytes from the system generator, written as 32 hex characters. The key is handed to SimApi
// and returned by simKey().
QString randomKey() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

} // namespace

// When a header repeats, the first one wins. An absent header gives an empty array, so header()
// cannot tell absent from empty; hasHeader() can.
QByteArray LoggedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool LoggedRequest::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Members are built in declaration order, which the initializer list follows. ctx needs store and
// clock, monitoramento needs ctx, and the API objects need ctx and monitoramento. Moving a field
// above the ones it uses would hand it objects that are not built yet.
struct DemoServer::Impl {
    Impl(DemoServer* owner, const DemoOptions& opts)
        : q(owner)
        , options(opts)
        , store(opts.seed)
        , ctx(store, clock)
        , monitoramento(ctx)
        , tokens(opts.accessTtlSeconds, opts.refreshTtlSeconds)
        , router(modulosDasRotas())
        , auth(store, tokens)
        , monitoringApi(ctx, monitoramento)
        , ocorrenciasApi(ctx, monitoramento)
        , clientesApi(ctx, monitoramento)
        , clienteItensApi(ctx)
        , ordensApi(ctx)
        , adminApi(ctx)
        , relatoriosApi(ctx)
        , simKey(randomKey())
        , sim(*owner, simKey) {
        // Seeding finishes before the routes and the front exist, so no request can reach a
        // half-filled store. The scale is raised to at least 1 and the shift count to at least 0.
        logins =
            DemoSeed::populate(store, clock, opts.seed, qMax(1, opts.scale), qMax(0, opts.shiftOperators));
        auth.registerRoutes(router);
        monitoringApi.registerRoutes(router);
        ocorrenciasApi.registerRoutes(router);
        clientesApi.registerRoutes(router);
        clienteItensApi.registerRoutes(router);
        ordensApi.registerRoutes(router);
        adminApi.registerRoutes(router);
        relatoriosApi.registerRoutes(router);
        // handle() either answers a request or declines it, and missing() answers what was
        // declined. TLS has to wait until here because setUpTls calls front->sslSetup.
        front = new HttpFront([this](const QHttpServerRequest& r, QTcpSocket* s) { return handle(r, s); },
                              [this](const QHttpServerRequest& r, QTcpSocket* s) { missing(r, s); }, q);
        if (!opts.tlsCertificatePem.isEmpty())
            setUpTls(opts.tlsCertificatePem, opts.tlsKeyPem);
        // The hub asks sessionEmpresa which company a socket's token belongs to. ctx pushes go to
        // the hub with the company id, so only that company's sockets receive them.
        hub = new NotificationHub(
            *front, [this](const QByteArray& token) { return sessionEmpresa(token); }, opts.keepaliveMs, q);
        QObject::connect(hub, &NotificationHub::clientCountChanged, q, &DemoServer::wsClientCountChanged);
        ctx.setPush([this](qint64 empresaId, const QString& kind, const nlohmann::json& payload) {
            hub->push(kind, payload, empresaId);
        });
        // After the operator's tokens are revoked, the hub revalidates its sockets against the
        // changed token set.
        ctx.setEncerrarSessoes([this](qint64 operadorId, qint64 manter) {
            tokens.revokeOperador(operadorId, manter);
            hub->revalidate();
        });

        // The simulator draws from the same seed as the data, and the maintenance timer fires
        // every kManutencaoMs (1000 ms).
        simulator = new AlarmSimulator(store, monitoramento, opts.seed, q);
        simulator->start(opts.alarmIntervalMs);
        manutencao = new QTimer(q);
        QObject::connect(manutencao, &QTimer::timeout, q, [this] { manter(); });
        manutencao->start(kManutencaoMs);
    }

    // Holds that ended return to the queue; sockets whose token expired close; online panels keep
    // sending keep-alives.
    void manter() {
        hub->revalidate();
        for (const auto& tenant : store.tenants())
            monitoramento.expirarEsperas(*tenant);
        // Keep-alives use the demo clock, so they are refreshed at most every 30000 ms of it.
        // ultimoKeepalive starts at 0, so the first tick refreshes them, and advanceClock(60)
        // makes the next tick refresh at once.
        const qint64 agora = clock.agoraMs();
        if (agora - ultimoKeepalive < kKeepalivePainelMs)
            return;
        ultimoKeepalive = agora;
        for (const auto& tenant : store.tenants()) {
            for (Conexao& c : tenant->conexoes) {
                if (c.status == u"online")
                    c.ultimoKeepalive = agora;
            }
        }
    }

    void setUpTls(const QByteArray& certificatePem, const QByteArray& keyPem);
    bool handle(const QHttpServerRequest& request, QTcpSocket* socket);
    void missing(const QHttpServerRequest& request, QTcpSocket* socket);
    ApiReply dispatch(ApiRequest& req);
    bool authenticate(ApiRequest& req);
    void send(QTcpSocket* socket, const ApiReply& reply, bool close, const LoggedRequest& raw);
    std::optional<qint64> sessionEmpresa(const QByteArray& token) const;

    DemoServer* q;
    DemoOptions options;
    DemoStore store;
    DemoClock clock;
    DemoContext ctx;
    Monitoramento monitoramento;
    TokenRegistry tokens;
    Router router;
    AuthApi auth;
    MonitoringApi monitoringApi;
    OcorrenciasApi ocorrenciasApi;
    ClientesApi clientesApi;
    ClienteItensApi clienteItensApi;
    OrdensApi ordensApi;
    AdminApi adminApi;
    RelatoriosApi relatoriosApi;
    ResponseOverrides overrides;
    QString simKey;
    SimApi sim;
    QList<DemoLogin> logins;
    RequestLog log;
    HttpFront* front = nullptr;
    NotificationHub* hub = nullptr;
    AlarmSimulator* simulator = nullptr;
    QTimer* manutencao = nullptr;
    qint64 ultimoKeepalive = 0;
    std::optional<ApiReply> missingReply; // set just before handle() declines a request
    QHostAddress address;
    quint16 port = 0;
    bool secure = false; // https:// and wss://
};

// The key is read as RSA first and then as EC. A certificate or key that cannot be read stops the
// process with qFatal instead of serving plain HTTP.
void DemoServer::Impl::setUpTls(const QByteArray& certificatePem, const QByteArray& keyPem) {
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    const QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    const QSslKey ecKey = key.isNull() ? QSslKey(keyPem, QSsl::Ec, QSsl::Pem) : key;
    if (chain.isEmpty() || ecKey.isNull())
        qFatal("demo back end: the TLS certificate or key cannot be read");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(ecKey);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    front->sslSetup(tls);
    secure = true;
}

bool DemoServer::Impl::handle(const QHttpServerRequest& request, QTcpSocket* socket) {
    ApiRequest req;
    req.raw.method = methodName(request.method());
    req.raw.path = request.url().path();
    req.raw.query = request.url().query(QUrl::FullyEncoded);
    req.raw.headers = request.headers();
    req.raw.body = request.body();
    req.query = QUrlQuery(req.raw.query);
    req.peer = request.remoteAddress();
    const bool upgrade = headerHasToken(req.raw, "Upgrade", "websocket");
    const bool close = headerHasToken(req.raw, "Connection", "close");

    // A body over 16 MB gets a 413 and the connection closes. The request is still logged, without
    // its body, unless it is a /_sim/ path.
    if (req.raw.body.size() > kMaxCorpoBytes) {
        const ApiReply grande = ApiReply::detail(413, QStringLiteral("Corpo da requisição maior que 16 MB."));
        req.raw.body.clear(); // logged without it
        if (!req.raw.path.startsWith(u"/_sim/")) {
            log.append(req.raw);
            Q_EMIT q->requestLogged();
        }
        // An upgrade request is declined rather than written to, and missing() then sends the
        // stored 413.
        if (upgrade) {
            missingReply = grande;
            return false;
        }
        send(socket, grande, true, req.raw);
        return true;
    }

    // /_sim/ requests never enter the request log and never take a prepared reply or delay. They
    // therefore do not change requestCount() or use up what a test prepared.
    if (req.raw.path.startsWith(u"/_sim/")) {
        if (upgrade) {
            missingReply = ApiReply::detail(404, QStringLiteral("Não encontrado."));
            return false;
        }
        send(socket, sim.handle(req), close, req.raw);
        return true;
    }

    log.append(req.raw);
    Q_EMIT q->requestLogged();

    // The prepared reply is taken before the upgrade check. A WebSocket upgrade with one waiting
    // is refused with that reply instead of reaching the hub.
    std::optional<ApiReply> canned = overrides.takeReply(req.raw.method, req.raw.path);
    if (upgrade) {
        // Returning true without writing is what lets the server hand the socket to the hub.
        if (!canned && req.raw.method == "GET" && req.raw.path == u"/ws/notifications") {
            Q_EMIT q->requestHandled(req.raw.method, req.raw.path, 101);
            return true;
        }
        missingReply = canned ? *canned : ApiReply::detail(404, QStringLiteral("Não encontrado."));
        return false;
    }

    // finish holds a copy of the request and a QPointer to the socket. With a delay of 500 ms,
    // dispatch runs only when the timer fires, so the answer reflects the state at that moment; a
    // prepared reply is held back the same way.
    const std::optional<int> delay = overrides.takeDelay(req.raw.method, req.raw.path);
    auto finish = [this, socket = QPointer<QTcpSocket>(socket), req, canned, close]() mutable {
        if (!socket)
            return; // the client gave up while the answer was held back
        send(socket, canned ? *canned : dispatch(req), close, req.raw);
    };
    if (delay)
        QTimer::singleShot(*delay, Qt::PreciseTimer, q, std::move(finish));
    else
        finish();
    return true;
}

// Always closes the connection. missingReply is cleared after use, so the next declined request
// gets the plain 404 unless handle() sets a new reply.
void DemoServer::Impl::missing(const QHttpServerRequest& request, QTcpSocket* socket) {
    const ApiReply reply = missingReply.value_or(ApiReply::detail(404, QStringLiteral("Não encontrado.")));
    missingReply.reset();
    LoggedRequest raw;
    raw.method = methodName(request.method());
    raw.path = request.url().path();
    send(socket, reply, true, raw);
}

// An unknown path gives 404, and a known path with another method gives 405. Session routes check
// the token, then the modules, then expire holds before the handler runs; other routes go straight
// to the handler.
ApiReply DemoServer::Impl::dispatch(ApiRequest& req) {
    const Router::Match match = router.match(req.raw.method, req.raw.path);
    if (!match.route) {
        return match.pathKnown ? ApiReply::detail(405, QStringLiteral("Método não permitido."))
                               : ApiReply::detail(404, QStringLiteral("Não encontrado."));
    }
    req.ids = match.ids;
    if (match.route->access == Router::Access::Session) {
        if (!authenticate(req))
            return ApiReply::detail(401, QStringLiteral("Token inválido ou expirado."));
        if (auto recusa = exigirModulo(req, match.route->modulos))
            return *recusa;
        // A hold that ended is back in the queue before anything of its company is read.
        monitoramento.expirarEsperas(*req.empresa);
    }
    return match.route->handler(req);
}

// Accepts "Bearer <token>" with the scheme in any case; no space or an empty scheme fails. The
// operator must be active, and both the grant's company and the operator's home company must
// exist. req.empresa may differ from req.home.
bool DemoServer::Impl::authenticate(ApiRequest& req) {
    const QByteArray auth = req.raw.header("Authorization");
    const qsizetype space = auth.indexOf(' ');
    if (space <= 0 || auth.left(space).compare("Bearer", Qt::CaseInsensitive) != 0)
        return false;
    const auto grant = tokens.access(auth.mid(space + 1).trimmed());
    if (!grant)
        return false;
    req.operador = store.operadorPorId(grant->operadorId);
    req.sessao = grant->sessao;
    req.empresa = store.tenantPorId(grant->empresaId);
    req.home = req.operador ? store.tenantPorId(req.operador->empresaId) : nullptr;
    return req.operador && req.operador->ativo && req.empresa && req.home;
}

// Applies the same checks as authenticate() to a bare token and yields the grant's company, which
// the hub uses for its sockets.
std::optional<qint64> DemoServer::Impl::sessionEmpresa(const QByteArray& token) const {
    const auto grant = tokens.access(token);
    if (!grant)
        return std::nullopt;
    const Operador* op = store.operadorPorId(grant->operadorId);
    if (!op || !op->ativo || !store.tenantPorId(grant->empresaId) || !store.tenantPorId(op->empresaId))
        return std::nullopt;
    return grant->empresaId;
}

// close is set both for "Connection: close" and for every declined or oversized request.
// requestHandled is emitted with the status even when the socket is closing.
void DemoServer::Impl::send(QTcpSocket* socket, const ApiReply& reply, bool close, const LoggedRequest& raw) {
    socket->write(reply.toHttp(close));
    if (close)
        socket->disconnectFromHost();
    Q_EMIT q->requestHandled(raw.method, raw.path, reply.status);
}

DemoServer::DemoServer(DemoOptions options, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, options)) {}

// The maintenance timer and the simulator go first, so no tick runs against freed state. The
// callbacks are cleared next, so remaining code cannot push to a deleted hub. The hub, built on
// the front, is deleted before the front.
DemoServer::~DemoServer() {
    // The timers, sockets and listener go before the state their callbacks use.
    delete d->manutencao;
    delete d->simulator;
    d->ctx.setPush({});
    d->ctx.setEncerrarSessoes({});
    delete d->hub;
    delete d->front;
}

// Stores the port the front reports, along with the address, for port() and baseUrl().
quint16 DemoServer::listen(const QHostAddress& address, quint16 port) {
    d->port = d->front->listen(address, port);
    d->address = address;
    return d->port;
}

quint16 DemoServer::port() const {
    return d->port;
}

QString DemoServer::baseUrl() const {
    QHostAddress host = d->address;
    if (host.isNull() || host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    else if (host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHostIPv6;
    const QString text =
        host.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + host.toString() + u']' : host.toString();
    return QStringLiteral("%1://%2:%3").arg(d->secure ? u"https" : u"http", text).arg(d->port);
}

QList<DemoLogin> DemoServer::demoLogins() const {
    return d->logins;
}

QString DemoServer::simKey() const {
    return d->simKey;
}

// Stops the process with qFatal when no seeded login matches both slug and login.
DemoLogin DemoServer::demoLogin(const QString& empresaSlug, const QString& login) const {
    for (const DemoLogin& who : demoLogins()) {
        if (who.empresaSlug == empresaSlug && who.login == login)
            return who;
    }
    qFatal("no demo login %s in %s", qPrintable(login), qPrintable(empresaSlug));
}

// Compares the path exactly, without the query. An empty method counts every method, and /_sim/
// paths are never in the log.
int DemoServer::requestCount(const QString& path, const QByteArray& method) const {
    int count = 0;
    for (const LoggedRequest& request : requestLog())
        count += request.path == path && (method.isEmpty() || request.method == method);
    return count;
}

QList<LoggedRequest> DemoServer::requestLog() const {
    return d->log.entries();
}

void DemoServer::clearRequestLog() {
    d->log.clear();
}

void DemoServer::respondNext(const QByteArray& method, const QString& path, int count, int status,
                             const QByteArray& body, const QByteArray& contentType) {
    d->overrides.respondNext(method, path, count, ApiReply{status, body, contentType, {}});
}

void DemoServer::delayNext(const QByteArray& method, const QString& path, int count, int ms) {
    d->overrides.delayNext(method, path, count, ms);
}

void DemoServer::clearPrepared() {
    d->overrides.clear();
}

// The hub revalidates right after, so sockets that relied on the expired tokens are closed without
// waiting for the timer.
void DemoServer::expireAccessTokens() {
    d->tokens.expireAccessTokens();
    d->hub->revalidate();
}

// An empty slug sends to every company; an unknown slug sends nothing.
void DemoServer::pushWs(const QString& kind, const nlohmann::json& payload, const QString& empresaSlug) {
    if (empresaSlug.isEmpty()) {
        d->hub->push(kind, payload);
    } else if (const Tenant* tenant = d->store.tenantPorSlug(empresaSlug)) {
        d->hub->push(kind, payload, tenant->id);
    }
}

void DemoServer::pushWsRaw(const QString& text) {
    d->hub->pushRaw(text);
}

void DemoServer::dropSockets() {
    d->hub->dropAll();
}

void DemoServer::silenceSockets() {
    d->hub->silenceAll();
}

void DemoServer::revokeSessions() {
    d->tokens.revokeAll();
    d->hub->revalidate();
}

int DemoServer::wsClientCount() const {
    return d->hub->clientCount();
}

// Returns false for an unknown company or login. Deactivating ends all of the operator's sessions;
// reactivating does not restore them.
bool DemoServer::setOperadorAtivo(const QString& empresaSlug, const QString& login, bool ativo) {
    Tenant* tenant = d->store.tenantPorSlug(empresaSlug);
    Operador* op = tenant ? tenant->operadorPorLogin(login) : nullptr;
    if (!op)
        return false;
    op->ativo = ativo;
    if (!ativo)
        d->ctx.encerrarSessoes(op->id);
    return true;
}

// Returns 0 when the company is unknown or the client id is not found in that company.
qint64 DemoServer::abrirOcorrencia(const QString& empresaSlug, qint64 clienteId, const QString& tipo) {
    Tenant* tenant = d->store.tenantPorSlug(empresaSlug);
    Cliente* cliente = tenant ? tenant->clientePorId(clienteId) : nullptr;
    return cliente ? d->monitoramento.abrirOcorrencia(*tenant, *cliente, tipo) : 0;
}

// Returns the new event's id, or 0 when the company or client is unknown.
qint64 DemoServer::reportarEvento(const QString& empresaSlug, qint64 clienteId, const QString& codigoCid,
                                  int zona) {
    Tenant* tenant = d->store.tenantPorSlug(empresaSlug);
    Cliente* cliente = tenant ? tenant->clientePorId(clienteId) : nullptr;
    return cliente ? d->monitoramento.receberEvento(*tenant, *cliente, codigoCid, zona).eventoId : 0;
}

bool DemoServer::setConexaoStatus(const QString& empresaSlug, qint64 clienteId, const QString& status) {
    Tenant* tenant = d->store.tenantPorSlug(empresaSlug);
    Conexao* conexao = tenant ? tenant->conexaoDoCliente(clienteId) : nullptr;
    if (!conexao)
        return false;
    d->monitoramento.mudarStatusConexao(*tenant, *conexao, status);
    return true;
}

// Hold expiry runs for every company at once, so a hold that ends within the jump is back in the
// queue when this returns, without waiting for the timer.
void DemoServer::advanceClock(qint64 seconds) {
    d->clock.avancar(seconds);
    for (const auto& tenant : d->store.tenants())
        d->monitoramento.expirarEsperas(*tenant);
}

} // namespace korva::demo
