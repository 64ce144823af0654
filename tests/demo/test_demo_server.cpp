// The demo back end as the console and the other tests see it: over real HTTP and WebSocket
// connections to an in-process server on a free port.

#include "demo_server.h"
#include "multipart_reader.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

using korva::demo::DemoLogin;
using korva::demo::DemoOptions;
using korva::demo::DemoServer;
using korva::demo::LoggedRequest;
using korva::demo::MultipartReader;
using nlohmann::json;
using namespace Qt::StringLiterals;

// QCOMPARE cannot take json values (they convert to anything); compare their written forms.
#define COMPARE_JSON(actual, expected)                                                                       \
    QCOMPARE(QString::fromStdString(json(actual).dump()), QString::fromStdString(json(expected).dump()))

namespace {

// Holds what call() took from one reply. A reply that does not finish within call()'s ten-second
// wait leaves the default, with status 0 and empty fields. body is parsed with exceptions off, so
// text such as an HTML error page leaves it as a discarded value. On that value contains() and
// is_array() are false, and detailOf() then gives an empty string.
struct Answer {
    int status = 0; // 0: no answer
    QByteArray raw;
    QByteArray contentType;
    json body; // discarded when the body is not JSON
};

// Both tokens of one session as login() or operadorCom() read them from the answer. When the
// request fails, both stay empty, so callers test access.isEmpty() instead of a status.
struct Tokens {
    QByteArray access;
    QByteArray refresh;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Compact serialization for request bodies and row data, so {"arm": false} becomes {"arm":false}
// with no blanks.
QByteArray dump(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

// The sixteen module keys a permission map carries. me() expects permissoes to have exactly this
// many entries, and operadorCom() writes one flag per key. A module the server adds or drops has
// to change here as well, or those checks fail.
const QStringList kTodosModulos = {
    u"dashboard"_s,        u"fila"_s,         u"espera"_s,   u"ocorrencias"_s,
    u"eventos"_s,          u"conexoes"_s,     u"clientes"_s, u"mapa"_s,
    u"centrais_armadas"_s, u"cameras"_s,      u"ordens"_s,   u"relatorios"_s,
    u"estatisticas"_s,     u"notificacoes"_s, u"logs"_s,     u"configuracoes"_s};

// One file part as a browser or the console sends it.
QByteArray multipart(const QByteArray& boundary, const QByteArray& disposition, const QByteArray& content) {
    // Builds a body with exactly one part and then the closing delimiter. The caller must send the
    // matching "multipart/form-data; boundary=..." header itself. The content goes in verbatim.
    // For boundary "b" and content "x" the result is "--b\r\nContent-Disposition:
    // <disposition>\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n--b--\r\n".
    return "--" + boundary + "\r\nContent-Disposition: " + disposition +
           "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

// Uploaded bytes with near-misses of the boundary "XyZ", a NUL and a byte that is no UTF-8.
QByteArray conteudoDeTeste() {
    // The explicit length 2 is needed: built from a plain C string, the bytes would stop at the
    // NUL. The "--Xy" lines only resemble a delimiter. One has the boundary cut short, and the
    // full "--XyZ" comes after "a" and not after a line end. So a reader must hand them back as
    // content, byte for byte.
    return QByteArray("linha 1\r\n--Xy não\r\na--XyZ é limite") + QByteArray("\0\xff", 2);
}

// Validation errors (422) carry an array under "detail", so for them this returns an empty string.
// Only string details, as in 401, 403, 404 and 413 answers, come back as text.
QString detailOf(const Answer& a) {
    return a.body.contains("detail") && a.body["detail"].is_string()
               ? QString::fromStdString(a.body["detail"].get<std::string>())
               : QString();
}

} // namespace

// Each test function and each data row runs against its own DemoServer: init() builds it and
// cleanup() destroys it. Tokens, request logs, login counters and created records never carry over
// from one case to the next.
class TestDemoServer : public QObject {
    Q_OBJECT

private:
    // A failed QVERIFY here returns from this helper only. The calling test goes on, but the
    // failure is already recorded.
    void start(const DemoOptions& options = {}) {
        // The new server is built before the assignment destroys the old one. The old one is gone
        // before the new one listens.
        m_server = std::make_unique<DemoServer>(options);
        QVERIFY(m_server->listen() != 0);
    }

    // Sends one request and blocks until it finishes, for up to ten seconds. A null body sends no
    // Content-Type. Any non-null body, "{}" included, is marked as JSON. Raw headers are set after
    // that, so a Content-Type in headers replaces the JSON one; the multipart uploads rely on
    // this. The Authorization header is set only for a non-empty bearer.
    Answer call(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                const QByteArray& bearer = {}, const Headers& headers = {}) {
        QNetworkRequest req(QUrl(m_server->baseUrl() + pathAndQuery));
        if (!body.isNull())
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!bearer.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + bearer);
        for (const auto& [name, value] : headers)
            req.setRawHeader(name, value);
        // sendCustomRequest takes any verb, so DELETE, PATCH and the 405 cases all go through
        // here. The unique_ptr deletes the reply on every return path.
        std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(req, method, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The reply can be finished already, and a spy created after the signal was sent would
        // never see it. So the wait happens only when the reply is still running. On timeout the
        // default Answer, with status 0, comes back.
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        a.raw = reply->readAll();
        // Parsing with exceptions off turns a body that is not JSON into a discarded value instead
        // of throwing, so a canned "<html>" answer or an empty body can still be checked.
        a.body = json::parse(a.raw.constBegin(), a.raw.constEnd(), nullptr, false);
        return a;
    }

    // The body is always dumped and never null, so each post() is sent as application/json.
    Answer post(const QString& path, const json& body, const QByteArray& bearer = {}) {
        return call("POST", path, dump(body), bearer);
    }

    // Looks a login up among the credentials the server prints. With no match, the default
    // DemoLogin has an empty password, so login() then makes a failing attempt and returns empty
    // tokens.
    DemoLogin demoLogin(const QString& slug, const QString& login) const {
        for (const DemoLogin& l : m_server->demoLogins()) {
            if (l.empresaSlug == slug && l.login == login)
                return l;
        }
        return {};
    }

    // Logs in with a demo login; empty tokens when that fails.
    Tokens login(const QString& slug, const QString& login) {
        const DemoLogin l = demoLogin(slug, login);
        const Answer a = post(QStringLiteral("/auth/login"), {{"empresa", slug.toStdString()},
                                                              {"login", login.toStdString()},
                                                              {"senha", l.senha.toStdString()}});
        if (a.status != 200)
            return {};
        // value() with an empty default means a missing token field reads as an empty array and
        // not as an exception.
        return {QByteArray::fromStdString(a.body.value("access_token", "")),
                QByteArray::fromStdString(a.body.value("refresh_token", ""))};
    }

    // Only the super admin may list companies, so each call logs the super admin in again and
    // reads /empresas with that session. Returns 0 when no company has the slug. Each call adds
    // one successful login to the server's state.
    qint64 empresaId(const QString& slug) {
        const Answer a = call("GET", QStringLiteral("/empresas"), {},
                              login(QStringLiteral("central-sul"), QStringLiteral("super")).access);
        for (const json& e : a.body) {
            if (e.value("slug", "") == slug.toStdString())
                return e.value("id", qint64(0));
        }
        return 0;
    }

    // The socket opens asynchronously. Callers wait on wsClientCount(), connected or disconnected
    // before they rely on it. The token rides in the query string, which the request log must mask
    // (see requestLogKeepsNoSecrets).
    std::unique_ptr<QWebSocket> openSocket(const QByteArray& token) {
        auto socket = std::make_unique<QWebSocket>();
        QString url = m_server->baseUrl() + QStringLiteral("/ws/notifications");
        url.replace(0, 4, QStringLiteral("ws"));
        // A null token leaves the query out entirely, which is the "no token" case in
        // webSocketRefused. An empty but non-null token would still send "?token=".
        if (!token.isNull())
            url += QStringLiteral("?token=") + QString::fromLatin1(token);
        socket->open(QUrl(url));
        return socket;
    }

    // Id of the first record a list answers with (0 when it is empty or refused).
    qint64 primeiroId(const QString& path, const QByteArray& token) {
        const Answer a = call("GET", path, {}, token);
        // "First" is the first element in the order the server lists them. A non-array answer,
        // such as a 403 detail object, gives 0 and does not index into it.
        return a.status == 200 && a.body.is_array() && !a.body.empty() ? a.body[0].value("id", qint64(0)) : 0;
    }

    // The newest audit entry of a company: a refused change leaves it as it was.
    json ultimaAuditoria(const QByteArray& adminToken) {
        // limit=1 asks for a single entry, which the test takes as the newest. Refused or empty
        // answers give a null json, so a before/after comparison still works when the session
        // cannot read the log.
        const Answer a = call("GET", QStringLiteral("/auditoria?limit=1"), {}, adminToken);
        return a.body.is_array() && !a.body.empty() ? a.body[0] : json();
    }

    // A new operator of central-sul who may open only `modulos` ("todos": every module); its tokens.
    Tokens operadorCom(const QStringList& modulos, bool admin, const QByteArray& adminToken) {
        json permissoes = json::object();
        for (const QString& m : kTodosModulos)
            permissoes[m.toStdString()] = modulos.contains(u"todos"_s) || modulos.contains(m);
        const Answer criado = post(QStringLiteral("/operadores"),
                                   {{"login", "restrito"},
                                    {"nome", "Operador Restrito"},
                                    {"senha", "restrito1"},
                                    {"admin", admin},
                                    {"permissoes", permissoes}},
                                   adminToken);
        if (criado.status != 201)
            return {};
        // Logs in with the credentials just created, to get a session carrying exactly these
        // permissions. The admin's own token would pass every module.
        const Answer a = post(QStringLiteral("/auth/login"),
                              {{"empresa", "central-sul"}, {"login", "restrito"}, {"senha", "restrito1"}});
        return {QByteArray::fromStdString(a.body.value("access_token", "")),
                QByteArray::fromStdString(a.body.value("refresh_token", ""))};
    }

    // An open occurrence of the company that nobody holds.
    qint64 ocorrenciaLivre(const QByteArray& token) {
        // A null operador_travado_id means no operator holds the occurrence, so locking or
        // concluding it is not refused for being held by someone else. Returns 0 when every open
        // occurrence is held or the list is empty.
        for (const json& o : call("GET", QStringLiteral("/ocorrencias?status=aberta"), {}, token).body) {
            if (o["operador_travado_id"].is_null())
                return o["id"].get<qint64>();
        }
        return 0;
    }

    // Recreated for every case. A unique_ptr so start() can swap it and seedIsDeterministic() can
    // move the old server out while a second one starts.
    std::unique_ptr<DemoServer> m_server;
    // One access manager for all tests. It outlives each server, and its requests go to whichever
    // port m_server has at the time.
    QNetworkAccessManager m_nam;

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts from the same seed
    // with default options. Tests that need other options call start() again and so replace this
    // server.
    void init() { start(); }
    void cleanup() { m_server.reset(); }

    // At least five printed logins, and each must open a session with the password printed beside
    // it. The failure message names the company and login that failed.
    void everyPrintedLoginLogsIn() {
        const QList<DemoLogin> logins = m_server->demoLogins();
        QVERIFY(logins.size() >= 5);
        for (const DemoLogin& l : logins) {
            const Tokens t = login(l.empresaSlug, l.login);
            QVERIFY2(!t.access.isEmpty(), qPrintable(l.empresaSlug + u'/' + l.login));
        }
    }

    // The same login "admin" exists in two companies, so the third row proves a password is
    // checked against its own company. Unknown company, unknown login, wrong password and empty
    // password all expect the same 401.
    void login_data() {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<int>("status");
        QTest::newRow("super admin") << "central-sul"
                                     << "super"
                                     << "korva-super" << 200;
        QTest::newRow("admin of the second company") << "vigilancia-norte"
                                                     << "admin"
                                                     << "norte-admin" << 200;
        QTest::newRow("password of the same login in another company") << "central-sul"
                                                                       << "admin"
                                                                       << "norte-admin" << 401;
        QTest::newRow("unknown company") << "central-norte"
                                         << "admin"
                                         << "sul-admin" << 401;
        QTest::newRow("unknown login") << "central-sul"
                                       << "ninguem"
                                       << "sul-admin" << 401;
        QTest::newRow("empty password") << "central-sul"
                                        << "admin"
                                        << "" << 401;
    }

    void login() {
        QFETCH(QString, empresa);
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(int, status);

        const Answer a = post(QStringLiteral("/auth/login"), {{"login", login.toStdString()},
                                                              {"senha", senha.toStdString()},
                                                              {"empresa", empresa.toStdString()}});
        QCOMPARE(a.status, status);
        QCOMPARE(a.contentType, QByteArrayLiteral("application/json"));
        // Every failure gets one text, which does not say whether the company, the login or the
        // password was wrong.
        if (status != 200) {
            QCOMPARE(detailOf(a), QStringLiteral("Login, senha ou empresa inválidos."));
            QVERIFY(!a.body.contains("access_token"));
            return;
        }
        COMPARE_JSON(a.body.value("token_type", ""), "bearer");
        const QByteArray access = QByteArray::fromStdString(a.body.value("access_token", ""));
        const QByteArray refresh = QByteArray::fromStdString(a.body.value("refresh_token", ""));
        // 32 bytes are 256 bits. base64url without padding spends 6 bits a character, and 256 / 6
        // rounds up to 43 characters, hence {43} with no '=' allowed.
        const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$")); // 32 random bytes
        QVERIFY(base64url.match(QString::fromLatin1(access)).hasMatch());
        QVERIFY(base64url.match(QString::fromLatin1(refresh)).hasMatch());
        QVERIFY(access != refresh);
        // The access token just issued must open a session right away.
        QCOMPARE(call("GET", QStringLiteral("/auth/me"), {}, access).status, 200);
    }

    // Each row breaks the body in one way, and the answer must name that single place (loc) and
    // kind (type). A JSON null for senha is reported as missing, not as a wrong type. A body that
    // is not JSON at all is located at ["body"] alone.
    void loginValidation_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("loc");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("missing login") << QByteArray(R"({"senha": "x", "empresa": "central-sul"})")
                                       << QByteArray(R"(["body","login"])") << QByteArray("missing");
        QTest::newRow("null counts as missing")
            << QByteArray(R"({"login": "a", "senha": null, "empresa": "c"})")
            << QByteArray(R"(["body","senha"])") << QByteArray("missing");
        QTest::newRow("number for a text") << QByteArray(R"({"login": 1, "senha": "x", "empresa": "c"})")
                                           << QByteArray(R"(["body","login"])") << QByteArray("string_type");
        QTest::newRow("not JSON") << QByteArray("login=a&senha=b") << QByteArray(R"(["body"])")
                                  << QByteArray("json_invalid");
    }

    void loginValidation() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, loc);
        QFETCH(QByteArray, type);

        // No bearer, and the body is non-null, so even the form-encoded row goes out labelled
        // application/json. The parser must refuse it on its content.
        const Answer a = call("POST", QStringLiteral("/auth/login"), body);
        QCOMPARE(a.status, 422);
        QVERIFY(a.body["detail"].is_array());
        // Exactly one error entry, although the other fields in these rows are fine or never
        // reached.
        QCOMPARE(a.body["detail"].size(), std::size_t(1));
        COMPARE_JSON(a.body["detail"][0]["loc"], json::parse(loc.toStdString()));
        COMPARE_JSON(a.body["detail"][0]["type"], type.toStdString());
        QVERIFY(a.body["detail"][0]["msg"].is_string());
    }

    // negados lists the modules the seeded operator lacks; every other module must read true. For
    // the two admins the list is empty, and all sixteen flags are true.
    void me_data() {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("superAdmin");
        QTest::addColumn<QStringList>("negados");
        QTest::newRow("super admin") << "central-sul"
                                     << "super" << true << true << QStringList{};
        QTest::newRow("admin") << "vigilancia-norte"
                               << "admin" << true << false << QStringList{};
        QTest::newRow("restricted operator")
            << "central-sul"
            << "operador" << false << false
            << QStringList{QStringLiteral("configuracoes"), QStringLiteral("logs"),
                           QStringLiteral("relatorios")};
    }

    void me() {
        QFETCH(QString, empresa);
        QFETCH(QString, login);
        QFETCH(bool, admin);
        QFETCH(bool, superAdmin);
        QFETCH(QStringList, negados);

        // this->login names the member, since the local QString login hides it inside this
        // function.
        const Answer a = call("GET", QStringLiteral("/auth/me"), {}, this->login(empresa, login).access);
        QCOMPARE(a.status, 200);
        const json& me = a.body;
        QVERIFY(me["id"].is_number_integer());
        COMPARE_JSON(me["login"], login.toStdString());
        QVERIFY(!me["nome"].get<std::string>().empty());
        COMPARE_JSON(me["admin"], admin);
        COMPARE_JSON(me["super_admin"], superAdmin);
        COMPARE_JSON(me["ativo"], true);
        // nivel follows admin: "admin" for both administrators and "operador" otherwise.
        // super_admin is reported apart from it.
        COMPARE_JSON(me["nivel"], admin ? "admin" : "operador");
        COMPARE_JSON(me["empresa_slug"], empresa.toStdString());
        // Without a company switch the home company and the current company coincide, in slug and
        // in id.
        COMPARE_JSON(me["empresa_home_slug"], empresa.toStdString());
        QVERIFY(me["empresa_id"].is_number_integer());
        COMPARE_JSON(me["empresa_home_id"], me["empresa_id"]);

        // The map must have one entry per known module, no more and no fewer, and each flag is the
        // opposite of its presence in negados.
        QCOMPARE(me["permissoes"].size(), std::size_t(kTodosModulos.size()));
        for (const QString& m : kTodosModulos)
            COMPARE_JSON(me["permissoes"][m.toStdString()], !negados.contains(m));
    }

    void sessionRequired_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        // A token of the issued length, 43 characters, so the refusal has to come from the lookup
        // and not from a shape check.
        const QByteArray unknown = "Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        // Rows cover a missing token, an unknown token, a non-Bearer scheme, and three other
        // session-guarded routes, one of them a POST.
        QTest::newRow("me without token") << QByteArray("GET") << "/auth/me" << QByteArray();
        QTest::newRow("me with an unknown token") << QByteArray("GET") << "/auth/me" << unknown;
        QTest::newRow("me with another scheme")
            << QByteArray("GET") << "/auth/me" << QByteArray("Basic YTpi");
        QTest::newRow("fcm-status") << QByteArray("GET") << "/auth/fcm-status" << unknown;
        QTest::newRow("switch-empresa") << QByteArray("POST") << "/auth/switch-empresa" << QByteArray();
        QTest::newRow("empresas") << QByteArray("GET") << "/empresas" << unknown;
    }

    // Every way of lacking a session must give 401 with the same "Token inválido ou expirado."
    // text.
    void sessionRequired() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);

        Headers headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        // The POST row carries "{}" so that a body error cannot come first. With a valid session,
        // switch-empresa accepts {} and goes home, so the 401 can only come from the missing
        // session. The Authorization header, when present, goes through headers, because bearer
        // would add "Bearer " itself.
        const Answer a = call(method, path, method == "POST" ? QByteArray("{}") : QByteArray(), {}, headers);
        QCOMPARE(a.status, 401);
        QCOMPARE(detailOf(a), QStringLiteral("Token inválido ou expirado."));
    }

    // The demo has no push server configured and no device registered, so both flags read false
    // for any valid session.
    void fcmStatus() {
        const Answer a = call("GET", QStringLiteral("/auth/fcm-status"), {},
                              login(QStringLiteral("central-sul"), QStringLiteral("operador")).access);
        QCOMPARE(a.status, 200);
        COMPARE_JSON(a.body, json({{"servidor_configurado", false}, {"dispositivo_registrado", false}}));
    }

    // Deactivating an operator in-process ends the sessions it already has: its access token and
    // its refresh token both stop working.
    void deactivatedOperator() {
        const Tokens t = login(QStringLiteral("central-sul"), QStringLiteral("operador"));
        QVERIFY(!t.access.isEmpty());
        QVERIFY(m_server->setOperadorAtivo(QStringLiteral("central-sul"), QStringLiteral("operador"), false));

        QCOMPARE(call("GET", QStringLiteral("/auth/me"), {}, t.access).status, 401);
        QCOMPARE(post(QStringLiteral("/auth/refresh"), {{"refresh_token", t.refresh.toStdString()}}).status,
                 401);
        // With the right password, a deactivated operator gets 403 and a reason, not the 401 a
        // wrong password gets.
        const Answer a = post(QStringLiteral("/auth/login"),
                              {{"login", "operador"}, {"senha", "sul-operador"}, {"empresa", "central-sul"}});
        QCOMPARE(a.status, 403);
        QVERIFY(!detailOf(a).isEmpty());
        // The password is checked first: a wrong one still gets the usual 401.
        QCOMPARE(post(QStringLiteral("/auth/login"),
                      {{"login", "operador"}, {"senha", "errada"}, {"empresa", "central-sul"}})
                     .status,
                 401);
    }

    // Each refresh token works once. A refresh returns a new pair, and the old refresh token is
    // refused from then on.
    void refreshRotatesTheRefreshToken() {
        const Tokens first = login(QStringLiteral("central-sul"), QStringLiteral("admin"));
        const Answer a =
            post(QStringLiteral("/auth/refresh"), {{"refresh_token", first.refresh.toStdString()}});
        QCOMPARE(a.status, 200);
        const QByteArray access = QByteArray::fromStdString(a.body.value("access_token", ""));
        const QByteArray refresh = QByteArray::fromStdString(a.body.value("refresh_token", ""));
        QVERIFY(!access.isEmpty() && access != first.access);
        QVERIFY(!refresh.isEmpty() && refresh != first.refresh);

        const Answer reused =
            post(QStringLiteral("/auth/refresh"), {{"refresh_token", first.refresh.toStdString()}});
        QCOMPARE(reused.status, 401);
        QVERIFY(!detailOf(reused).isEmpty());
        // The token handed out by the first refresh still works, and using it here spends it in
        // turn.
        QCOMPARE(post(QStringLiteral("/auth/refresh"), {{"refresh_token", refresh.toStdString()}}).status,
                 200);
        QCOMPARE(post(QStringLiteral("/auth/refresh"), {{"refresh_token", "nonsense"}}).status, 401);
        // A body without refresh_token is a validation error (422), not an authentication failure.
        QCOMPARE(post(QStringLiteral("/auth/refresh"), json::object()).status, 422);
    }

    // Expiring access tokens leaves refresh tokens usable. After expiry the access token gets the
    // usual 401 text, and a refresh restores a session in the same company.
    void expiredAccessTokenIsRefreshed() {
        const Tokens t = login(QStringLiteral("vigilancia-norte"), QStringLiteral("operador"));
        QCOMPARE(call("GET", QStringLiteral("/auth/me"), {}, t.access).status, 200);

        m_server->expireAccessTokens();
        const Answer expired = call("GET", QStringLiteral("/auth/me"), {}, t.access);
        QCOMPARE(expired.status, 401);
        QCOMPARE(detailOf(expired), QStringLiteral("Token inválido ou expirado."));

        const Answer r = post(QStringLiteral("/auth/refresh"), {{"refresh_token", t.refresh.toStdString()}});
        QCOMPARE(r.status, 200);
        const Answer me = call("GET", QStringLiteral("/auth/me"), {},
                               QByteArray::fromStdString(r.body.value("access_token", "")));
        QCOMPARE(me.status, 200);
        COMPARE_JSON(me.body["empresa_slug"], "vigilancia-norte");
    }

    // With a lifetime of zero seconds a token is expired from the moment it is issued. start()
    // replaces the server init() made, so only this case runs with that option.
    void accessTokenLifetime() {
        DemoOptions options;
        options.accessTtlSeconds = 0; // expired as soon as issued
        start(options);
        const Tokens t = login(QStringLiteral("central-sul"), QStringLiteral("admin"));
        QVERIFY(!t.access.isEmpty());
        // Login still hands out tokens, but the access token is refused on first use, while the
        // refresh token is still accepted.
        QCOMPARE(call("GET", QStringLiteral("/auth/me"), {}, t.access).status, 401);
        QCOMPARE(post(QStringLiteral("/auth/refresh"), {{"refresh_token", t.refresh.toStdString()}}).status,
                 200);
    }

    // empresaId() logs the super admin in separately, so t is a second session of the same login.
    void superAdminSwitchesCompany() {
        const qint64 norteId = empresaId(QStringLiteral("vigilancia-norte"));
        QVERIFY(norteId > 0);
        const Tokens t = login(QStringLiteral("central-sul"), QStringLiteral("super"));

        // A switch returns a new token pair whose session belongs to the target company.
        const Answer sw = post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", norteId}}, t.access);
        QCOMPARE(sw.status, 200);
        COMPARE_JSON(sw.body["empresa_slug"], "vigilancia-norte");
        const QByteArray access = QByteArray::fromStdString(sw.body.value("access_token", ""));
        const QByteArray refresh = QByteArray::fromStdString(sw.body.value("refresh_token", ""));
        const Answer me = call("GET", QStringLiteral("/auth/me"), {}, access);
        COMPARE_JSON(me.body["empresa_slug"], "vigilancia-norte");
        COMPARE_JSON(me.body["empresa_id"], norteId);
        COMPARE_JSON(me.body["empresa_home_slug"], "central-sul");
        // The home fields keep the super admin's own company while the current ones follow the
        // switch.
        QVERIFY(me.body["empresa_home_id"] != norteId);

        // The refreshed session stays in the company switched to.
        const Answer r = post(QStringLiteral("/auth/refresh"), {{"refresh_token", refresh.toStdString()}});
        const QByteArray refreshed = QByteArray::fromStdString(r.body.value("access_token", ""));
        COMPARE_JSON(call("GET", QStringLiteral("/auth/me"), {}, refreshed).body["empresa_slug"],
                     "vigilancia-norte");

        // {} goes back home.
        const Answer back = post(QStringLiteral("/auth/switch-empresa"), json::object(), refreshed);
        QCOMPARE(back.status, 200);
        COMPARE_JSON(back.body["empresa_slug"], "central-sul");
        const QByteArray homeAccess = QByteArray::fromStdString(back.body.value("access_token", ""));
        COMPARE_JSON(call("GET", QStringLiteral("/auth/me"), {}, homeAccess).body["empresa_slug"],
                     "central-sul");

        // The first access token t.access still works after the switch: these calls get 404 and
        // 422, not 401. An unknown id is 404. empresa_id must be a JSON integer, so the string "2"
        // and the float 2.0 are both refused with 422.
        QCOMPARE(post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", 999999}}, t.access).status,
                 404);
        QCOMPARE(post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", "2"}}, t.access).status, 422);
        QCOMPARE(post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", 2.0}}, t.access).status, 422);
    }

    // An admin and an operator, each from a different company; neither is the super admin.
    void onlySuperAdminSwitchesOrListsCompanies_data() {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("login");
        QTest::newRow("admin") << "central-sul"
                               << "admin";
        QTest::newRow("operator") << "vigilancia-norte"
                                  << "operador";
    }

    void onlySuperAdminSwitchesOrListsCompanies() {
        QFETCH(QString, empresa);
        QFETCH(QString, login);
        // The other company's id, looked up through the super admin, so the switch asks for a
        // company that exists.
        const qint64 outraId = empresaId(empresa == u"central-sul" ? QStringLiteral("vigilancia-norte")
                                                                   : QStringLiteral("central-sul"));
        const Tokens t = this->login(empresa, login);

        const Answer sw = post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", outraId}}, t.access);
        // Switching is refused with 403 and a reason. Listing companies is refused too, and the
        // session's company stays unchanged.
        QCOMPARE(sw.status, 403);
        QVERIFY(!detailOf(sw).isEmpty());
        QCOMPARE(call("GET", QStringLiteral("/empresas"), {}, t.access).status, 403);
        COMPARE_JSON(call("GET", QStringLiteral("/auth/me"), {}, t.access).body["empresa_slug"],
                     empresa.toStdString());
    }

    // Judging by the rows, an available slug is 3 to 40 characters of lowercase letters, digits
    // and hyphens. A slug already in use is unavailable too.
    void checkSlug_data() {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("disponivel");
        QTest::newRow("free") << "nova-central-24" << true;
        QTest::newRow("taken") << "central-sul" << false;
        QTest::newRow("two characters") << "ab" << false;
        QTest::newRow("three characters") << "abc" << true;
        QTest::newRow("capital letter") << "Nova-central" << false;
        QTest::newRow("blank inside") << "nova central" << false;
        QTest::newRow("accent") << "vigilância" << false;
        QTest::newRow("forty characters") << QString(40, u'a') << true;
        QTest::newRow("forty-one characters") << QString(41, u'a') << false;
    }

    void checkSlug() {
        QFETCH(QString, slug);
        QFETCH(bool, disponivel);
        // Percent-encoding carries the blank and the accent through the URL unchanged, so the
        // server judges the slug as typed.
        const Answer a = call("GET", QStringLiteral("/auth/signup/check-slug?slug=") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(slug)));
        // The check answers 200 for every slug, available or not, with only the disponivel flag.
        QCOMPARE(a.status, 200);
        COMPARE_JSON(a.body, json({{"disponivel", disponivel}}));
    }

    // A signup creates a company and its first user in one step, and answers 200 with a session
    // for that user.
    void signup() {
        const json novo = {{"slug", "alfa-monitoramento"},
                           {"nome_empresa", "Alfa Monitoramento"},
                           {"email", "contato@alfa.com.br"},
                           {"nome_admin", "Bruna Lima"},
                           {"login", "bruna"},
                           {"senha", "segredo1"}};
        const Answer a = post(QStringLiteral("/auth/signup"), novo);
        QCOMPARE(a.status, 200);
        COMPARE_JSON(a.body["empresa_slug"], "alfa-monitoramento");
        QVERIFY(a.body["refresh_token"].is_string());

        const Answer me = call("GET", QStringLiteral("/auth/me"), {},
                               QByteArray::fromStdString(a.body.value("access_token", "")));
        QCOMPARE(me.status, 200);
        COMPARE_JSON(me.body["login"], "bruna");
        COMPARE_JSON(me.body["nome"], "Bruna Lima");
        // The signup's user is admin of the new company but not super admin.
        COMPARE_JSON(me.body["admin"], true);
        COMPARE_JSON(me.body["super_admin"], false);
        COMPARE_JSON(me.body["empresa_slug"], "alfa-monitoramento");

        // The chosen password works for a normal login, the slug then counts as taken, and the
        // super admin sees the new company.
        QCOMPARE(post(QStringLiteral("/auth/login"),
                      {{"login", "bruna"}, {"senha", "segredo1"}, {"empresa", "alfa-monitoramento"}})
                     .status,
                 200);
        COMPARE_JSON(
            call("GET", QStringLiteral("/auth/signup/check-slug?slug=alfa-monitoramento")).body["disponivel"],
            false);
        QVERIFY(empresaId(QStringLiteral("alfa-monitoramento")) > 0);

        // The same slug again is refused with 409 and a reason.
        const Answer again = post(QStringLiteral("/auth/signup"), novo);
        QCOMPARE(again.status, 409);
        QVERIFY(!detailOf(again).isEmpty());
    }

    // Each row changes one field of a body that is otherwise valid. " A " is refused although
    // three characters long, so blanks around the company name do not count toward its length.
    void signupValidation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // empty: the field is left out
        QTest::newRow("password of five characters") << "senha"
                                                     << "12345";
        QTest::newRow("slug with a capital") << "slug"
                                             << "Alfa";
        QTest::newRow("slug of two characters") << "slug"
                                                << "ab";
        QTest::newRow("e-mail without @") << "email"
                                          << "contato.alfa.com.br";
        QTest::newRow("company name of one character") << "nome_empresa"
                                                       << " A ";
        QTest::newRow("admin name of one character") << "nome_admin"
                                                     << "B";
        QTest::newRow("login of two characters") << "login"
                                                 << "br";
        QTest::newRow("login missing") << "login"
                                       << "";
    }

    void signupValidation() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // The base body passes validation: a six-character password, a four-character lowercase
        // slug and an address with '@'. Only the field a row changes can fail.
        json body = {{"slug", "alfa"},        {"nome_empresa", "Alfa"}, {"email", "a@alfa.com.br"},
                     {"nome_admin", "Bruna"}, {"login", "bruna"},       {"senha", "123456"}};
        if (value.isEmpty())
            body.erase(field.toStdString());
        else
            body[field.toStdString()] = value.toStdString();

        const Answer a = post(QStringLiteral("/auth/signup"), body);
        QCOMPARE(a.status, 422);
        QCOMPARE(a.body["detail"].size(), std::size_t(1));
        // Exactly one error, and it points at the changed or removed field.
        COMPARE_JSON(a.body["detail"][0]["loc"], json({"body", field.toStdString()}));
        // A refused signup creates nothing, so its slug is still free afterwards.
        COMPARE_JSON(call("GET", QStringLiteral("/auth/signup/check-slug?slug=alfa")).body["disponivel"],
                     true);
    }

    // An unknown path gets 404 with a fixed text. A known path with a method it does not serve
    // gets 405.
    void unknownPathAndMethod() {
        const Answer unknown = call("GET", QStringLiteral("/nada/aqui?x=1"));
        QCOMPARE(unknown.status, 404);
        QCOMPARE(detailOf(unknown), QStringLiteral("Não encontrado."));
        QCOMPARE(call("DELETE", QStringLiteral("/auth/login")).status, 405);

        // Both requests are logged, even though neither was served, with the path and query kept
        // apart and the query without its '?'.
        const QList<LoggedRequest> log = m_server->requestLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].path, QStringLiteral("/nada/aqui"));
        QCOMPARE(log[0].query, QStringLiteral("x=1"));
        QCOMPARE(log[1].method, QByteArray("DELETE"));
    }

    // The log keeps the request as it came off the wire: header order, repeated headers, raw query, body.
    void requestLogRecordsTheWireFormat() {
        const QByteArray body = R"({"login":"admin","senha":"sul-admin","empresa":"central-sul"})";
        const Headers headers = {
            {"Host", "127.0.0.1"}, {"X-Zeta", "1"}, {"Content-Type", "application/json"},
            {"x-alpha", "dois"},   {"X-Zeta", "3"}, {"Content-Length", QByteArray::number(body.size())}};
        // The query keeps its percent-escapes and '+' exactly as sent; the log must not decode
        // them.
        QByteArray wire = "POST /auth/login?q=a%20b&c=%C3%A9+x HTTP/1.1\r\n";
        for (const auto& [name, value] : headers)
            wire += name + ": " + value + "\r\n";
        wire += "\r\n" + body;

        // The spy exists before the socket connects, so the requestLogged signal cannot be missed.
        QSignalSpy logged(m_server.get(), &DemoServer::requestLogged);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(wire);
        // The log entry arrives first, and only after it the answer, which must be a 200: the
        // password reached the server whole even though the log hides it.
        QTRY_COMPARE(logged.size(), 1);
        QTRY_VERIFY(socket.bytesAvailable() > 0);
        QVERIFY(socket.readAll().startsWith("HTTP/1.1 200 OK\r\n"));

        const LoggedRequest r = m_server->requestLog().value(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/auth/login"));
        QCOMPARE(r.query, QStringLiteral("q=a%20b&c=%C3%A9+x"));
        // The logged headers equal the sent list entry for entry: same order, same case, both
        // X-Zeta lines.
        QCOMPARE(r.headers, headers);
        // The password is the one secret here: kept as a digest only (the 200 above proves it reached
        // the server whole).
        QCOMPARE(r.body, QByteArray(R"({"login":"admin","senha":"***","empresa":"central-sul"})"));
        QVERIFY(r.secretWas("senha", "sul-admin"));
        // Lookup by name ignores case, and with repeated headers it returns the first value: "1",
        // not "3".
        QCOMPARE(r.header("X-ALPHA"), QByteArray("dois"));
        QCOMPARE(r.header("x-zeta"), QByteArray("1"));
        // No Authorization header was sent, so none must appear.
        QVERIFY(!r.hasHeader("Authorization"));

        // And what the console's HTTP stack sends arrives unchanged.
        m_server->clearRequestLog();
        const Tokens t = login(QStringLiteral("central-sul"), QStringLiteral("admin"));
        call("GET", QStringLiteral("/auth/me"), {}, t.access);
        const LoggedRequest me = m_server->requestLog().value(1);
        QCOMPARE(me.path, QStringLiteral("/auth/me"));
        // The bearer token is masked in the header, while secretWas can still tell it was this
        // token.
        QCOMPARE(me.header("Authorization"), QByteArray("Bearer ***"));
        QVERIFY(me.secretWas("Authorization", t.access));
    }

    // The rule serves two canned answers, but only to GET on that path. Any query is ignored, and
    // other methods pass through to normal handling.
    void respondNext() {
        m_server->respondNext("GET", QStringLiteral("/auth/fcm-status"), 2, 503, "<html>fora</html>",
                              "text/html");
        // A POST to the same path gets the normal 405 and does not use up one of the two canned
        // answers.
        QCOMPARE(call("POST", QStringLiteral("/auth/fcm-status"), "{}").status, 405); // other method
        for (int i = 0; i < 2; ++i) {
            const Answer a = call("GET", QStringLiteral("/auth/fcm-status?x=%1").arg(i)); // query ignored
            QCOMPARE(a.status, 503);
            QCOMPARE(a.raw, QByteArray("<html>fora</html>"));
            QCOMPARE(a.contentType, QByteArray("text/html"));
        }
        // Once both uses are spent, normal handling returns, and without a token that is 401.
        QCOMPARE(call("GET", QStringLiteral("/auth/fcm-status")).status, 401); // normal handling again
        // Canned answers are logged like any other request: one POST and three GETs make four
        // entries.
        QCOMPARE(m_server->requestLog().size(), 4);
    }

    // Delays the next GET of /auth/me by 400 ms. The access manager can use more than one
    // connection to a host, so a second request need not queue behind the slow one on the client
    // side.
    void delayNextDoesNotBlockOtherRequests() {
        const QByteArray access = login(QStringLiteral("central-sul"), QStringLiteral("admin")).access;
        m_server->delayNext("GET", QStringLiteral("/auth/me"), 1, 400);

        QNetworkRequest req(QUrl(m_server->baseUrl() + QStringLiteral("/auth/me")));
        req.setRawHeader("Authorization", "Bearer " + access);
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QNetworkReply> slow(m_nam.get(req));
        QSignalSpy slowDone(slow.get(), &QNetworkReply::finished);

        // An unrelated request is answered in full while the delayed one is still pending, so the
        // delay does not hold up the server.
        QCOMPARE(call("GET", QStringLiteral("/auth/fcm-status"), {}, access).status, 200);
        QVERIFY(!slow->isFinished());
        QVERIFY(slowDone.wait(5000));
        // The delayed reply takes at least the 400 ms and then carries the normal answer for the
        // session: the delay postpones it and does not replace it.
        QVERIFY(clock.elapsed() >= 400);
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        COMPARE_JSON(json::parse(slow->readAll().toStdString())["login"], "admin");
    }

    // Two delayed answers of 200 ms each. The first is taken by a client that aborts before its
    // timer fires.
    void delayedAnswerToAClientThatLeft() {
        m_server->delayNext("GET", QStringLiteral("/auth/fcm-status"), 2, 200);
        QSignalSpy logged(m_server.get(), &DemoServer::requestLogged);
        {
            QTcpSocket gone;
            gone.connectToHost(QHostAddress::LocalHost, m_server->port());
            QVERIFY(gone.waitForConnected(5000));
            gone.write("GET /auth/fcm-status HTTP/1.1\r\nHost: x\r\n\r\n");
            // The socket is aborted only after the request is logged, so the first use of the rule
            // is already spent.
            QTRY_COMPARE(logged.size(), 1);
            gone.abort();
        }
        // The second delayed answer comes after the first one's timer has fired on the closed socket.
        QCOMPARE(call("GET", QStringLiteral("/auth/fcm-status")).status, 401);
        QCOMPARE(call("GET", QStringLiteral("/auth/fcm-status")).status, 401);
    }

    // Test controls over HTTP need the X-Sim-Key header with the server's key. A missing or wrong
    // key gets 403.
    void simControlsOverHttp_data() {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("rightKey");
        QTest::newRow("no key") << false << false;
        QTest::newRow("wrong key") << true << false;
        QTest::newRow("right key") << true << true;
    }

    void simControlsOverHttp() {
        QFETCH(bool, withKey);
        QFETCH(bool, rightKey);
        Headers headers;
        if (withKey)
            headers.append({"X-Sim-Key", rightKey ? m_server->simKey().toUtf8() : QByteArray("0123abcd")});
        const json rule = {
            {"method", "GET"}, {"path", "/empresas"}, {"status", 500}, {"body", {{"detail", "x"}}}};

        // With the right key the rule is installed, so the next GET /empresas gets the canned 500.
        // Otherwise the GET is handled normally and gets 401, since it has no token.
        const Answer a = call("POST", QStringLiteral("/_sim/respond-next"), dump(rule), {}, headers);
        QCOMPARE(a.status, rightKey ? 200 : 403);
        const Answer after = call("GET", QStringLiteral("/empresas"));
        QCOMPARE(after.status, rightKey ? 500 : 401);

        // Reading the log over HTTP is guarded by the same key.
        const Answer log = call("GET", QStringLiteral("/_sim/requests"), {}, {}, headers);
        QCOMPARE(log.status, rightKey ? 200 : 403);
        if (rightKey) {
            // Only the request to /empresas: /_sim/ requests are not logged.
            QCOMPARE(log.body.size(), std::size_t(1));
            COMPARE_JSON(log.body[0]["path"], "/empresas");
            COMPARE_JSON(log.body[0]["method"], "GET");
            QVERIFY(log.body[0]["headers"].is_array());
        }
    }

    // Pushes go to sockets by company: a push naming a company reaches only that company's
    // sockets, of any role, while one naming none reaches all of them.
    void webSocketPushReachesTheSessionsCompany() {
        auto sul = openSocket(login(QStringLiteral("central-sul"), QStringLiteral("operador")).access);
        auto norte = openSocket(login(QStringLiteral("vigilancia-norte"), QStringLiteral("admin")).access);
        QSignalSpy sulMessages(sul.get(), &QWebSocket::textMessageReceived);
        QSignalSpy norteMessages(norte.get(), &QWebSocket::textMessageReceived);
        QTRY_COMPARE(m_server->wsClientCount(), 2);

        // Only the second company's socket gets this one.
        m_server->pushWs(QStringLiteral("ocorrencia"),
                         {{"ocorrencia_id", 7}, {"cliente_nome", "Padaria Sol"}},
                         QStringLiteral("vigilancia-norte"));
        // With no company named, every socket gets it, and so does the raw text below: three
        // messages for the second company and two for the first.
        m_server->pushWs(QStringLiteral("connection"), json::object());
        // Raw text goes out as it is, with no envelope, even when it is not JSON.
        m_server->pushWsRaw(QStringLiteral("isto não é JSON"));
        QTRY_COMPARE(norteMessages.size(), 3);
        QTRY_COMPARE(sulMessages.size(), 2);

        // JSON pushes arrive as {"kind": ..., "payload": ...}, in the order they were sent.
        COMPARE_JSON(json::parse(norteMessages[0][0].toString().toStdString()),
                     json({{"kind", "ocorrencia"},
                           {"payload", {{"ocorrencia_id", 7}, {"cliente_nome", "Padaria Sol"}}}}));
        COMPARE_JSON(json::parse(sulMessages[0][0].toString().toStdString()),
                     json({{"kind", "connection"}, {"payload", json::object()}}));
        QCOMPARE(sulMessages[1][0].toString(), QStringLiteral("isto não é JSON"));
    }

    // A socket opened with a token from a switched session belongs to the company switched to, not
    // to the super admin's home company.
    void superAdminSocketFollowsTheSwitch() {
        const qint64 norteId = empresaId(QStringLiteral("vigilancia-norte"));
        const Tokens t = login(QStringLiteral("central-sul"), QStringLiteral("super"));
        const Answer sw = post(QStringLiteral("/auth/switch-empresa"), {{"empresa_id", norteId}}, t.access);
        auto socket = openSocket(QByteArray::fromStdString(sw.body.value("access_token", "")));
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        QTRY_COMPARE(m_server->wsClientCount(), 1);

        m_server->pushWs(QStringLiteral("event"), {{"n", 1}}, QStringLiteral("central-sul"));
        m_server->pushWs(QStringLiteral("event"), {{"n", 2}}, QStringLiteral("vigilancia-norte"));
        // The home-company push was sent first. Had it reached this socket, messages[0] would
        // carry n 1 and the check below would fail.
        QTRY_COMPARE(messages.size(), 1);
        COMPARE_JSON(json::parse(messages[0][0].toString().toStdString())["payload"]["n"], 2);
    }

    // The counts spy is set up before any socket opens, so it sees the count rise and fall.
    void dropSocketsClosesEveryConnection() {
        QSignalSpy counts(m_server.get(), &DemoServer::wsClientCountChanged);
        auto a = openSocket(login(QStringLiteral("central-sul"), QStringLiteral("admin")).access);
        auto b = openSocket(login(QStringLiteral("vigilancia-norte"), QStringLiteral("admin")).access);
        QSignalSpy aClosed(a.get(), &QWebSocket::disconnected);
        QSignalSpy bClosed(b.get(), &QWebSocket::disconnected);
        QTRY_COMPARE(m_server->wsClientCount(), 2);

        // Closes every socket server-side. Each client sees a disconnect, and the last count
        // reported is 0.
        m_server->dropSockets();
        QTRY_COMPARE(aClosed.size(), 1);
        QTRY_COMPARE(bClosed.size(), 1);
        QTRY_COMPARE(m_server->wsClientCount(), 0);
        QCOMPARE(counts.last().at(0).toInt(), 0);
    }

    // With a 50 ms keepalive, the server sends a keepalive message on its own. Two messages show
    // it repeats. The first, sent before any other push, is the keepalive envelope with an empty
    // payload.
    void keepalive() {
        DemoOptions options;
        options.keepaliveMs = 50;
        start(options);
        auto socket = openSocket(login(QStringLiteral("central-sul"), QStringLiteral("admin")).access);
        QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
        QTRY_VERIFY(messages.size() >= 2);
        COMPARE_JSON(json::parse(messages[0][0].toString().toStdString()),
                     json({{"kind", "keepalive"}, {"payload", json::object()}}));
    }

    // Three refusals happen after the upgrade and end in a policy-violation close, the code used
    // when a close is for a policy reason. In the fourth, respondNext answers the upgrade request
    // itself with 503, so no WebSocket ever opens and closeCode -1 marks "no close code to check".
    void webSocketRefused_data() {
        QTest::addColumn<QString>("token"); // "valid", "expired", "none" or a literal token
        QTest::addColumn<bool>("refuseUpgrade");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("no token") << "none" << false << int(QWebSocketProtocol::CloseCodePolicyViolated);
        QTest::newRow("unknown token") << "AAAA" << false << int(QWebSocketProtocol::CloseCodePolicyViolated);
        QTest::newRow("expired token")
            << "expired" << false << int(QWebSocketProtocol::CloseCodePolicyViolated);
        QTest::newRow("upgrade answered by respondNext") << "valid" << true << -1;
    }

    void webSocketRefused() {
        QFETCH(QString, token);
        QFETCH(bool, refuseUpgrade);
        QFETCH(int, closeCode);

        // Any other token value, here "AAAA", is sent literally.
        QByteArray value = token.toLatin1();
        if (token == u"none") {
            value = QByteArray();
        } else if (token == u"valid" || token == u"expired") {
            // "expired" logs in and then expires every access token, so the token is well formed
            // and known but no longer valid.
            value = login(QStringLiteral("central-sul"), QStringLiteral("admin")).access;
            if (token == u"expired")
                m_server->expireAccessTokens();
        }
        // The canned 503 takes the place of the upgrade answer.
        if (refuseUpgrade)
            m_server->respondNext("GET", QStringLiteral("/ws/notifications"), 1, 503, "{}");

        // A refused socket must never be counted, not even for a moment, so no count change may be
        // signalled at all.
        QSignalSpy counts(m_server.get(), &DemoServer::wsClientCountChanged);
        auto socket = openSocket(value);
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
        QVERIFY(closed.wait(5000));
        if (closeCode >= 0)
            QCOMPARE(int(socket->closeCode()), closeCode);
        else
            QCOMPARE(connected.size(), 0);
        QCOMPARE(counts.size(), 0);
        QCOMPARE(m_server->wsClientCount(), 0);
        // The upgrade request is logged even when refused.
        QCOMPARE(m_server->requestLog().constLast().path, QStringLiteral("/ws/notifications"));
    }

    // What an operator reaches follows his modules on every route, and administration writes are for
    // administrators; administrators pass every module.
    void modulePermissions_data() {
        QTest::addColumn<QStringList>("modulos"); // of a new operator; "todos": every module
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // A null body becomes a null QByteArray, so modulePermissions sends "{}" for non-GET
        // methods and no body for GET. admin defaults to false.
        const auto row = [](const char* name, const QStringList& modulos, const char* method,
                            const QString& path, int status, const json& body = nullptr, bool admin = false) {
            QTest::newRow(name) << modulos << admin << QByteArray(method) << path
                                << (body.is_null() ? QByteArray() : dump(body)) << status;
        };
        const QStringList fila = {u"fila"_s}, espera = {u"espera"_s}, ocorrencias = {u"ocorrencias"_s};
        const QStringList painel = {u"dashboard"_s}, clientes = {u"clientes"_s}, ordens = {u"ordens"_s};
        const QStringList cameras = {u"cameras"_s}, conexoes = {u"conexoes"_s}, todos = {u"todos"_s};
        // Five modules that leave out clientes, relatorios and logs, for rows that need a module
        // this set lacks.
        const QStringList semClientes = {u"fila"_s, u"espera"_s, u"ocorrencias"_s, u"conexoes"_s, u"mapa"_s};
        const json contato = {{"nome", "Pedro Lima"}, {"telefone", "(11) 3222-1111"}};

        row("client removal without clientes", semClientes, "DELETE", u"/clientes/{cliente}"_s, 403);
        row("client removal with clientes", clientes, "DELETE", u"/clientes/{cliente}"_s, 200);
        row("disarm without clientes", semClientes, "POST", u"/clientes/{cliente}/comando-remoto"_s, 403,
            {{"arm", false}});
        row("panel password without clientes", conexoes, "PATCH", u"/clientes/{cliente}"_s, 403,
            {{"senha_master", "1234"}});
        row("contact added with fila", fila, "POST", u"/clientes/{cliente}/contatos-providencia"_s, 403,
            contato);
        row("contact added with clientes", clientes, "POST", u"/clientes/{cliente}/contatos-providencia"_s,
            201, contato);
        // The rows show a split: an operator handling the queue may read an occurrence's client
        // contacts, data and connection, but not the full client record, and may not add contacts.
        row("occurrence's client contacts with fila", fila, "GET", u"/clientes/{cliente}/contatos"_s, 200);
        row("occurrence's client data with espera", espera, "GET", u"/clientes/{cliente}/info"_s, 200);
        row("occurrence's client connection with ocorrencias", ocorrencias, "GET",
            u"/clientes/{cliente}/conexao"_s, 200);
        row("client contacts with dashboard", painel, "GET", u"/clientes/{cliente}/contatos"_s, 403);
        row("client record with fila", fila, "GET", u"/clientes/{cliente}"_s, 403);
        row("occurrence locked with fila", fila, "POST", u"/ocorrencias/{ocorrencia}/travar"_s, 200);
        row("occurrence locked with espera", espera, "POST", u"/ocorrencias/{ocorrencia}/travar"_s, 200);
        row("occurrence concluded with ocorrencias", ocorrencias, "POST",
            u"/ocorrencias/{ocorrencia}/resolver"_s, 200, {{"descricao", "Cliente confirmou"}});
        row("occurrence locked without a queue module", {u"dashboard"_s, u"clientes"_s, u"eventos"_s}, "POST",
            u"/ocorrencias/{ocorrencia}/travar"_s, 403);
        row("held occurrences with clientes", clientes, "GET", u"/ocorrencias?status=espera"_s, 403);
        // The dashboard opens with estatisticas or fila but not with eventos. Its statistics need
        // estatisticas, and the dashboard module alone is not enough.
        row("dashboard with estatisticas", {u"estatisticas"_s}, "GET", u"/dashboard"_s, 200);
        row("dashboard with fila", fila, "GET", u"/dashboard"_s, 200);
        row("dashboard with eventos", {u"eventos"_s}, "GET", u"/dashboard"_s, 403);
        row("statistics with dashboard", painel, "GET", u"/dashboard/estatisticas"_s, 403);
        row("statistics with estatisticas", {u"estatisticas"_s}, "GET", u"/dashboard/estatisticas"_s, 200);
        // The latest events (limit=8) open with the dashboard module, while the full event search
        // needs eventos.
        row("latest events with dashboard", painel, "GET", u"/eventos?limit=8"_s, 200);
        row("event search with dashboard", painel, "GET", u"/eventos/search?limit=20"_s, 403);
        row("event search with eventos", {u"eventos"_s}, "GET", u"/eventos/search?limit=20"_s, 200);
        row("connections with clientes", clientes, "GET", u"/conexoes"_s, 403);
        row("connection removed with clientes", clientes, "DELETE", u"/conexoes/{conexao}"_s, 403);
        row("connections with conexoes", conexoes, "GET", u"/conexoes/bloqueados/lista"_s, 200);
        row("map with clientes", clientes, "GET", u"/clientes/mapa/pontos"_s, 403);
        row("map with mapa", {u"mapa"_s}, "GET", u"/clientes/mapa/pontos"_s, 200);
        row("armed panels with clientes", clientes, "GET", u"/centrais/armadas"_s, 403);
        row("armed panels with centrais_armadas", {u"centrais_armadas"_s}, "GET", u"/centrais/armadas"_s,
            200);
        // The client list can be read with ordens or cameras, but creating a client or adding a
        // camera is refused to those modules.
        row("client list with ordens", ordens, "GET", u"/clientes"_s, 200);
        row("client list with cameras", cameras, "GET", u"/clientes"_s, 200);
        row("client list with fila", fila, "GET", u"/clientes"_s, 403);
        row("client created with ordens", ordens, "POST", u"/clientes"_s, 403,
            {{"codigo_conta", "0F0F"}, {"nome", "Nova"}, {"fabricante", "jfl"}});
        row("client cameras with cameras", cameras, "GET", u"/clientes/{cliente}/cameras"_s, 200);
        row("camera added with cameras", cameras, "POST", u"/clientes/{cliente}/cameras"_s, 403,
            {{"local", "Portão"}, {"equipamento", "DVR"}});
        row("orders with clientes", clientes, "GET", u"/ordens-servico"_s, 403);
        row("order created with ordens", ordens, "POST", u"/ordens-servico"_s, 201, {{"motivo", "Sirene"}});
        row("report without relatorios", semClientes, "GET", u"/relatorios/tma?formato=json"_s, 403);
        row("report with relatorios", {u"relatorios"_s}, "GET", u"/relatorios/tma?formato=json"_s, 200);
        row("audit log without logs", semClientes, "GET", u"/auditoria"_s, 403);
        row("audit log with logs", {u"logs"_s}, "GET", u"/auditoria"_s, 200);
        // The session itself needs no module.
        row("session without modules", {}, "GET", u"/auth/me"_s, 200);
        row("server settings read without modules", {}, "GET", u"/config"_s, 403);
        // Reading /config is allowed with fila as well as with configuracoes, but not without
        // modules.
        row("server settings read with fila (the default hold)", fila, "GET", u"/config"_s, 200);
        row("server settings read with configuracoes", {u"configuracoes"_s}, "GET", u"/config"_s, 200);
        row("operators listed by an operator", {}, "GET", u"/operadores"_s, 200);
        // The communication settings are for administrators only, even for an operator holding
        // every module.
        row("communication settings read by an operator", todos, "GET", u"/comunicacao/config"_s, 403);
        row("administrator reads the communication settings", {}, "GET", u"/comunicacao/config"_s, 200,
            nullptr, true);
        row("operator created by an operator", todos, "POST", u"/operadores"_s, 403,
            {{"login", "outro"}, {"nome", "Outro"}, {"senha", "segredo1"}});
        row("operator changed by an operator", todos, "PATCH", u"/operadores/{operador}"_s, 403,
            {{"ativo", false}});
        row("server settings by an operator", todos, "PATCH", u"/config"_s, 403,
            {{"ocorrencia_espera_minutes", 7}});
        row("communication settings by an operator", todos, "PATCH", u"/comunicacao/config"_s, 403,
            {{"smtp_enabled", false}});
        // An administrator with no module flags still passes every module check, and reads and
        // writes administration routes.
        row("administrator without modules removes a client", {}, "DELETE", u"/clientes/{cliente}"_s, 200,
            nullptr, true);
        row("administrator without modules reads the audit log", {}, "GET", u"/auditoria"_s, 200, nullptr,
            true);
        row("administrator changes an operator", {}, "PATCH", u"/operadores/{operador}"_s, 200,
            {{"ativo", false}}, true);
        row("administrator changes the server settings", {}, "PATCH", u"/config"_s, 200,
            {{"ocorrencia_espera_minutes", 7}}, true);
    }

    // Resolves the placeholders with the first company's admin, creates an operator with the row's
    // modules, and expects the row's status. A 403 must come with the right reason and leave the
    // audit log as it was.
    void modulePermissions() {
        QFETCH(QStringList, modulos);
        QFETCH(bool, admin);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const QByteArray sulAdmin = login(u"central-sul"_s, u"admin"_s).access;
        // Id of the seeded operator login, for the {operador} rows. 0 when it is not listed.
        const qint64 operador = [&] {
            for (const json& op : call("GET", QStringLiteral("/operadores"), {}, sulAdmin).body) {
                if (op["login"] == "operador")
                    return op["id"].get<qint64>();
            }
            return qint64(0);
        }();
        // {cliente} and {conexao} take the first listed record, and {ocorrencia} takes an open
        // occurrence nobody holds, so a lock or a conclusion is not refused for another reason.
        path.replace(u"{cliente}"_s, QString::number(primeiroId(QStringLiteral("/clientes"), sulAdmin)))
            .replace(u"{conexao}"_s, QString::number(primeiroId(QStringLiteral("/conexoes"), sulAdmin)))
            .replace(u"{ocorrencia}"_s, QString::number(ocorrenciaLivre(sulAdmin)))
            .replace(u"{operador}"_s, QString::number(operador));
        // A placeholder resolved to 0 would give a path such as "/clientes/0" and test a missing
        // record instead of a permission. The check stops the row with the path in the message.
        QVERIFY2(!path.contains(u"/0"_s), qPrintable(path));
        const QByteArray token = operadorCom(modulos, admin, sulAdmin).access;
        QVERIFY(!token.isEmpty());
        // Snapshot of the newest audit entry before the request, taken with the admin session.
        const json auditoria = ultimaAuditoria(sulAdmin);

        // Non-GET requests without a row body send "{}", so body validation cannot answer before
        // the permission check. GET sends a null body and no Content-Type.
        const Answer a = call(method, path, body.isEmpty() && method != "GET" ? "{}" : body, token);
        QCOMPARE(a.status, status);
        if (status != 403)
            return;
        // Administration refusals and module refusals have different texts. For example, GET
        // /config without modules is a module refusal, while PATCH /config or any /comunicacao or
        // /operadores path is an administration refusal.
        QCOMPARE(detailOf(a), admin || path.startsWith(u"/operadores"_s) ||
                                      (path.startsWith(u"/config"_s) && method != "GET") ||
                                      path.startsWith(u"/comunicacao"_s)
                                  ? u"Apenas administradores podem fazer esta alteração."_s
                                  : u"Sem permissão para acessar este módulo."_s);
        // The refusal left no audit entry, so nothing was changed.
        COMPARE_JSON(ultimaAuditoria(sulAdmin), auditoria); // nothing changed
    }

    // A record of one company named in a session of another is unknown there: 404, never 403 or the
    // record, and nothing changes. The session is an administrator's, so no other refusal can stand in
    // for the 404. (Clients and their items are covered call by call in test_demo_catalogo.)
    void otherCompanysRecordsAreUnknown_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("mixed"); // the path also names a record of the session's own company
        const auto row = [](const char* name, const char* method, const QString& path,
                            const json& body = nullptr, bool mixed = false) {
            QTest::newRow(name) << QByteArray(method) << path << (body.is_null() ? QByteArray() : dump(body))
                                << mixed;
        };
        // Rows name records of the first company and go out with the second company's admin
        // session. Mixed rows put an own parent record in front of the other company's record.
        row("client", "GET", u"/clientes/{cliente}"_s);
        row("client's contact", "PATCH", u"/clientes/{cliente}/contatos-providencia/{contato}"_s,
            {{"nome", "Outro"}});
        row("contact under an own client", "DELETE",
            u"/clientes/{clienteProprio}/contatos-providencia/{contato}"_s, nullptr, true);
        row("connection", "DELETE", u"/conexoes/{conexao}"_s);
        row("occurrence", "GET", u"/ocorrencias/{ocorrencia}"_s);
        row("occurrence lock", "POST", u"/ocorrencias/{ocorrencia}/travar"_s, json::object());
        row("occurrence conclusion", "POST", u"/ocorrencias/{ocorrencia}/resolver"_s,
            {{"descricao", "Teste"}});
        row("occurrence events", "GET", u"/ocorrencias/{ocorrencia}/eventos"_s);
        row("service order", "PATCH", u"/ordens-servico/{ordem}"_s, {{"status", "cancelada"}});
        row("order's attachments", "GET", u"/ordens-servico/{ordem}/anexos"_s);
        row("attachment", "GET", u"/ordens-servico/{ordem}/anexos/{anexo}"_s);
        row("attachment under an own order", "DELETE", u"/ordens-servico/{ordemPropria}/anexos/{anexo}"_s,
            nullptr, true);
        row("operator", "PATCH", u"/operadores/{operador}"_s, {{"ativo", false}});
    }

    void otherCompanysRecordsAreUnknown() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, mixed);
        const QByteArray sul = login(u"central-sul"_s, u"admin"_s).access;
        const QByteArray norte = login(u"vigilancia-norte"_s, u"admin"_s).access;
        qint64 cliente = 0, contato = 0;
        // Walks the first company's clients until one has an emergency contact, so {contato} and
        // {cliente} name a contact and its own client. When none has one, contato stays 0 and the
        // check below stops the rows that need it.
        for (const json& c : call("GET", QStringLiteral("/clientes"), {}, sul).body) {
            cliente = c["id"].get<qint64>();
            contato = primeiroId(u"/clientes/%1/contatos-providencia"_s.arg(cliente), sul);
            if (contato > 0)
                break;
        }
        const qint64 ordem = primeiroId(QStringLiteral("/ordens-servico"), sul);
        // Uploads an attachment to the first company's first order, so {anexo} names a real
        // attachment of that company.
        const QByteArray boundary = "limite-7f3a";
        const Answer anexo =
            call("POST", u"/ordens-servico/%1/anexos"_s.arg(ordem),
                 multipart(boundary, R"(form-data; name="file"; filename="laudo.txt")", "conteúdo"), sul,
                 {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
        QCOMPARE(anexo.status, 201);
        const qint64 operador = [&] {
            for (const json& op : call("GET", QStringLiteral("/operadores"), {}, sul).body) {
                if (op["login"] == "operador")
                    return op["id"].get<qint64>();
            }
            return qint64(0);
        }();
        // {clienteProprio} and {ordemPropria} come from the second company, the one the request is
        // sent in. The other ids come from the first company.
        const QList<QPair<QString, qint64>> ids = {
            {u"{clienteProprio}"_s, primeiroId(QStringLiteral("/clientes"), norte)},
            {u"{cliente}"_s, cliente},
            {u"{contato}"_s, contato},
            {u"{conexao}"_s, primeiroId(QStringLiteral("/conexoes"), sul)},
            {u"{ocorrencia}"_s, ocorrenciaLivre(sul)},
            {u"{ordemPropria}"_s, primeiroId(QStringLiteral("/ordens-servico"), norte)},
            {u"{ordem}"_s, ordem},
            {u"{anexo}"_s, anexo.body.value("id", qint64(0))},
            {u"{operador}"_s, operador}};
        for (const auto& [marca, id] : ids) {
            // Each placeholder the path uses must have resolved to a positive id, or the 404 would
            // prove nothing. The message names the placeholder.
            QVERIFY2(!path.contains(marca) || id > 0, qPrintable(marca));
            path.replace(marca, QString::number(id));
        }
        // Newest audit entries of both companies, to show the refused request changed neither.
        const json auditoriaSul = ultimaAuditoria(sul);
        const json auditoriaNorte = ultimaAuditoria(norte);

        const Answer a = call(method, path, body, norte);
        QCOMPARE(a.status, 404);
        QVERIFY(!detailOf(a).isEmpty());
        // The answer carries no record, only the reason.
        QVERIFY(!a.body.contains("id"));
        COMPARE_JSON(ultimaAuditoria(sul), auditoriaSul);
        COMPARE_JSON(ultimaAuditoria(norte), auditoriaNorte);
        // The path names a record its own company reaches.
        if (!mixed)
            QVERIFY(call(method, path, body, sul).status / 100 == 2);
    }

    // A socket lives as long as its session: it closes when its operator is deactivated, when its
    // access token expires and when every session is revoked, while other sessions' sockets stay.
    // After an expiry the refreshed token opens a new socket, as the console does.
    void socketClosesWhenItsSessionEnds_data() {
        QTest::addColumn<QString>("fim");
        QTest::addColumn<bool>("outroFica"); // the socket of the other company's admin stays open
        QTest::addColumn<int>("refresh");    // status of a refresh with the session's refresh token
        QTest::newRow("operator deactivated by an administrator") << "desativado" << true << 401;
        QTest::newRow("operator deactivated in-process") << "setOperadorAtivo" << true << 401;
        QTest::newRow("access tokens expired") << "expirados" << false << 200;
        QTest::newRow("access token lifetime over") << "validade" << false << 200;
        QTest::newRow("sessions revoked") << "revogadas" << false << 401;
    }

    void socketClosesWhenItsSessionEnds() {
        QFETCH(QString, fim);
        QFETCH(bool, outroFica);
        QFETCH(int, refresh);
        // A three-second lifetime lets the tokens run out on their own. Both sessions get it, so
        // the other socket closes too, and the 15-second waits below leave room for that.
        if (fim == u"validade") {
            DemoOptions options;
            options.accessTtlSeconds = 3;
            start(options);
        }
        const Tokens alvo = login(u"central-sul"_s, u"operador"_s);
        auto socket = openSocket(alvo.access);
        auto outro = openSocket(login(u"vigilancia-norte"_s, u"admin"_s).access);
        QSignalSpy fechado(socket.get(), &QWebSocket::disconnected);
        QSignalSpy outroFechado(outro.get(), &QWebSocket::disconnected);
        QSignalSpy outroRecebeu(outro.get(), &QWebSocket::textMessageReceived);
        QTRY_COMPARE(m_server->wsClientCount(), 2);

        // Deactivates through the API with a separate admin session of the same company. That
        // session opens no socket, so the count stays two.
        if (fim == u"desativado") {
            const QByteArray admin = login(u"central-sul"_s, u"admin"_s).access;
            qint64 id = 0;
            for (const json& op : call("GET", QStringLiteral("/operadores"), {}, admin).body) {
                if (op["login"] == "operador")
                    id = op["id"].get<qint64>();
            }
            QCOMPARE(call("PATCH", u"/operadores/%1"_s.arg(id), dump({{"ativo", false}}), admin).status, 200);
        } else if (fim == u"setOperadorAtivo") {
            QVERIFY(m_server->setOperadorAtivo(u"central-sul"_s, u"operador"_s, false));
        } else if (fim == u"expirados") {
            m_server->expireAccessTokens();
        } else if (fim == u"revogadas") {
            m_server->revokeSessions();
        } // "validade": the token's own lifetime runs out

        QTRY_COMPARE_WITH_TIMEOUT(fechado.size(), 1, 15000);
        // A socket ended with its session closes with the policy-violation code, the same code a
        // refused token gets.
        QCOMPARE(int(socket->closeCode()), int(QWebSocketProtocol::CloseCodePolicyViolated));
        // When the other socket should stay, a push to its company proves it still receives
        // messages and has not closed.
        if (outroFica) {
            m_server->pushWs(u"event"_s, {{"n", 1}}, u"vigilancia-norte"_s);
            QTRY_COMPARE(outroRecebeu.size(), 1);
            QCOMPARE(outroFechado.size(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(outroFechado.size(), 1, 15000);
        }
        QTRY_COMPARE(m_server->wsClientCount(), outroFica ? 1 : 0);

        // Deactivation and revocation also kill the refresh token (401). After an expiry it still
        // works (200).
        const Answer r =
            post(QStringLiteral("/auth/refresh"), {{"refresh_token", alvo.refresh.toStdString()}});
        QCOMPARE(r.status, refresh);
        if (refresh != 200)
            return;
        // In every row where refresh succeeds the other socket has closed, so the new socket is
        // the only one counted. It must get pushes for its company again.
        auto novo = openSocket(QByteArray::fromStdString(r.body.value("access_token", "")));
        QSignalSpy recebeu(novo.get(), &QWebSocket::textMessageReceived);
        QTRY_COMPARE(m_server->wsClientCount(), 1);
        m_server->pushWs(u"event"_s, {{"n", 2}}, u"central-sul"_s);
        QTRY_COMPARE(recebeu.size(), 1);
    }

    // Neither the request log nor its copy over /_sim/ keeps a secret: each reads "***" where it was
    // sent, and only its digest tells whether a given value was the one sent.
    void requestLogKeepsNoSecrets_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArrayList>("campos"); // secret fields of the body
        QTest::addColumn<QByteArrayList>("valores");
        QTest::newRow("login") << QByteArray("POST") << u"/auth/login"_s
                               << dump({{"login", "admin"},
                                        {"senha", "sul-admin"},
                                        {"empresa", "central-sul"}})
                               << QByteArrayList{"senha"} << QByteArrayList{"sul-admin"};
        QTest::newRow("refresh") << QByteArray("POST") << u"/auth/refresh"_s
                                 << dump({{"refresh_token", "{refresh}"}}) << QByteArrayList{"refresh_token"}
                                 << QByteArrayList{"{refresh}"};
        QTest::newRow("new operator")
            << QByteArray("POST") << u"/operadores"_s
            << dump({{"login", "novo"}, {"nome", "Novo"}, {"senha", "segredo-op1"}, {"admin", false}})
            << QByteArrayList{"senha"} << QByteArrayList{"segredo-op1"};
        QTest::newRow("panel passwords")
            << QByteArray("PATCH") << u"/clientes/{cliente}"_s
            << dump({{"senha_acesso_remoto", "135790"},
                     {"senha_master", "2468"},
                     {"senha_instalador", "97531"}})
            << QByteArrayList{"senha_acesso_remoto", "senha_master", "senha_instalador"}
            << QByteArrayList{"135790", "2468", "97531"};
        QTest::newRow("communication secrets")
            << QByteArray("PATCH") << u"/comunicacao/config"_s
            << dump({{"smtp_host", "smtp.exemplo.com"},
                     {"smtp_password", " s3gr3do "},
                     {"sms_api_key", "chave-9z"}})
            << QByteArrayList{"smtp_password", "sms_api_key"} << QByteArrayList{" s3gr3do ", "chave-9z"};
        QTest::newRow("socket token") << QByteArray("GET") << u"/ws/notifications"_s << QByteArray()
                                      << QByteArrayList{} << QByteArrayList{};
    }

    void requestLogKeepsNoSecrets() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArrayList, campos);
        QFETCH(QByteArrayList, valores);
        const Tokens admin = login(u"central-sul"_s, u"admin"_s);
        const QByteArray simKey = m_server->simKey().toUtf8();
        // The client id and the tokens come from requests made before the log is cleared, so the
        // request under test is the last entry.
        path.replace(u"{cliente}"_s, QString::number(primeiroId(QStringLiteral("/clientes"), admin.access)));
        for (QByteArray& valor : valores)
            valor.replace("{refresh}", admin.refresh);
        body.replace("{refresh}", admin.refresh);
        m_server->clearRequestLog();

        std::unique_ptr<QWebSocket> socket;
        // The socket row sends its token only in the query string, so no HTTP call is made for it.
        if (path == u"/ws/notifications") {
            socket = openSocket(admin.access);
            QTRY_COMPARE(m_server->wsClientCount(), 1);
        } else {
            // The test-control key is a secret too, whatever request carries it.
            QCOMPARE(call(method, path, body, admin.access, {{"X-Sim-Key", simKey}}).status / 100, 2);
        }

        // The last entry is the request under test. For the socket row it is the upgrade request.
        const LoggedRequest r = m_server->requestLog().constLast();
        QCOMPARE(r.path, path);
        // Parsing with exceptions off leaves a discarded value for the socket row, which has no
        // body.
        const json logged = json::parse(r.body.toStdString(), nullptr, false);
        for (qsizetype i = 0; i < campos.size(); ++i) {
            COMPARE_JSON(logged[campos[i].toStdString()], "***");
            QVERIFY(r.secretWas(campos[i], valores[i]));
            // The digest tells the real value from a near one: the same value with "0" appended
            // must not match.
            QVERIFY(!r.secretWas(campos[i], valores[i] + "0"));
        }
        if (socket) {
            QCOMPARE(r.query, u"token=***"_s);
            QVERIFY(r.secretWas("token", admin.access));
        } else {
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer ***"));
            QVERIFY(r.secretWas("Authorization", admin.access));
            // The sim key is masked even on an ordinary API request, whether or not the route
            // needs it.
            QCOMPARE(r.header("X-Sim-Key"), QByteArray("***"));
        }

        // Joins every logged part, headers included, so no raw secret can hide in any field of the
        // entry.
        QByteArray everything = r.method + r.path.toUtf8() + r.query.toUtf8() + r.body;
        for (const auto& [name, value] : r.headers)
            everything += name + ": " + value + "\n";
        const Answer sim = call("GET", QStringLiteral("/_sim/requests"), {}, {}, {{"X-Sim-Key", simKey}});
        QCOMPARE(sim.status, 200);
        // None of the row's secrets, nor the access token, refresh token or sim key, may appear
        // raw in the log entry or in the /_sim/requests answer.
        for (const QByteArray& secret : valores + QByteArrayList{admin.access, admin.refresh, simKey}) {
            QVERIFY2(!everything.contains(secret), secret.constData());
            QVERIFY2(!sim.raw.contains(secret), secret.constData());
        }
    }

    // The log is bounded in bytes too: the oldest requests go, the newest stays whole.
    void requestLogIsBoundedInBytes() {
        // Six bodies of 1 MiB (1,048,576 bytes) each. They are not JSON, so each login gets 422,
        // but every one is logged.
        const QByteArray mega(1024 * 1024, 'x');
        for (int i = 0; i < 6; ++i)
            QCOMPARE(call("POST", u"/auth/login?n=%1"_s.arg(i), mega).status, 422);
        const QList<LoggedRequest> log = m_server->requestLog();
        // 6 MiB were sent and at most 4 MiB (4,194,304 bytes) of bodies may stay. So at most four
        // entries remain, the oldest are dropped, and the last is n=5 with its full body.
        QVERIFY(log.size() < 6);
        QCOMPARE(log.constLast().query, u"n=5"_s);
        QCOMPARE(log.constLast().body, mega);
        qsizetype bytes = 0;
        for (const LoggedRequest& r : log)
            bytes += r.body.size();
        QVERIFY(bytes <= 4 * 1024 * 1024);
    }

    // Bodies over 16 MB are refused before any handler reads them, and are not kept; attachments
    // keep their own, smaller bound.
    void oversizedBodies_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const qsizetype limite = 16 * 1024 * 1024;
        QTest::newRow("at the bound: read, and refused as no JSON")
            << u"/auth/login"_s << limite << 422 << QString();
        QTest::newRow("one byte over")
            << u"/auth/login"_s << limite + 1 << 413 << u"Corpo da requisição maior que 16 MB."_s;
        QTest::newRow("test controls too")
            << u"/_sim/push"_s << limite + 1 << 413 << u"Corpo da requisição maior que 16 MB."_s;
        // The attachment holds 10,485,761 content bytes plus the multipart framing. That is under
        // the general bound, so the 413 comes from the attachment's own 10 MB limit.
        QTest::newRow("attachment over 10 MB")
            << u"/ordens-servico/{ordem}/anexos"_s << qsizetype(10 * 1024 * 1024 + 1) << 413
            << u"Arquivo maior que 10 MB."_s;
    }

    void oversizedBodies() {
        QFETCH(QString, path);
        QFETCH(qsizetype, size);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QByteArray admin = login(u"central-sul"_s, u"admin"_s).access;
        const qint64 ordem = primeiroId(QStringLiteral("/ordens-servico"), admin);
        path.replace(u"{ordem}"_s, QString::number(ordem));
        QByteArray body(size, 'x');
        // The sim key lets /_sim/push pass its key check, so only the size decides its answer.
        // Attachment rows replace the headers with the multipart type, and the key is not needed
        // there.
        Headers headers = {{"X-Sim-Key", m_server->simKey().toUtf8()}};
        if (path.contains(u"/anexos")) {
            body = multipart("b0undary", R"(form-data; name="file"; filename="grande.bin")", body);
            headers = {{"Content-Type", "multipart/form-data; boundary=b0undary"}};
        }
        m_server->clearRequestLog();

        const Answer a = call("POST", path, body, admin, headers);
        QCOMPARE(a.status, status);
        if (!detail.isEmpty())
            QCOMPARE(detailOf(a), detail);
        // A refused general body is logged with its body left empty. /_sim/ requests are never
        // logged, so those rows skip the check.
        if (status == 413 && !path.contains(u"/anexos")) {
            if (!path.startsWith(u"/_sim/")) {
                QCOMPARE(m_server->requestLog().size(), 1);
                QVERIFY(m_server->requestLog().constFirst().body.isEmpty());
            }
        }
        // A refused attachment leaves no file behind in the order's list.
        if (path.contains(u"/anexos"))
            QCOMPARE(call("GET", path, {}, admin).raw.count("grande.bin"), 0);
    }

    // Ten failed logins in a minute, of one login or from one address, and every login attempt of
    // it (or from it) is refused with 429 and a Portuguese reason, the right password included.
    void loginsAreThrottled_data() {
        QTest::addColumn<bool>("sameLogin");
        QTest::newRow("one login guessed") << true;
        QTest::newRow("many logins from one address") << false;
    }
    void loginsAreThrottled() {
        QFETCH(bool, sameLogin);
        for (int i = 0; i < 10; ++i) {
            // Either "admin" ten times, or ten distinct logins "ninguem0" to "ninguem9" that do
            // not exist.
            const std::string quem = sameLogin ? "admin" : "ninguem" + std::to_string(i);
            QCOMPARE(
                post(u"/auth/login"_s, {{"empresa", "central-sul"}, {"login", quem}, {"senha", "errada"}})
                    .status,
                401);
        }
        const DemoLogin certo = demoLogin(u"central-sul"_s, u"admin"_s);
        const Answer a =
            post(u"/auth/login"_s,
                 {{"empresa", "central-sul"}, {"login", "admin"}, {"senha", certo.senha.toStdString()}});
        // The eleventh attempt is refused with 429 even with the right password, since the
        // throttle applies before the password check.
        QCOMPARE(a.status, 429);
        QCOMPARE(detailOf(a), u"Muitas tentativas de login. Aguarde um minuto e tente novamente."_s);
    }

    // A new password ends every other session of that operator (also their sockets); the session that
    // changed it goes on.
    void aPasswordChangeEndsTheOtherSessions() {
        // Two separate sessions of the same admin, so one can change the password while the other
        // is watched.
        const Tokens admin = login(u"central-sul"_s, u"admin"_s);
        const Tokens outra = login(u"central-sul"_s, u"admin"_s);
        qint64 id = 0;
        for (const json& op : call("GET", u"/operadores"_s, {}, admin.access).body) {
            if (op["login"] == "admin")
                id = op["id"].get<qint64>();
        }
        QVERIFY(id > 0);
        // The admin changes its own password through the operator PATCH, with the first session.
        QCOMPARE(call("PATCH", u"/operadores/%1"_s.arg(id), dump({{"senha", "nova-senha-1"}}), admin.access)
                     .status,
                 200);
        // The session that made the change goes on, while the other session's access and refresh
        // tokens are refused.
        QCOMPARE(call("GET", u"/auth/me"_s, {}, admin.access).status, 200);
        QCOMPARE(call("GET", u"/auth/me"_s, {}, outra.access).status, 401);
        QCOMPARE(post(u"/auth/refresh"_s, {{"refresh_token", outra.refresh.toStdString()}}).status, 401);
    }

    // A body nested deeper than the bound is refused with 422 before anything parses or walks it,
    // and the log keeps none of it (a secret beside the nesting included); one at the bound is read.
    void deepBodiesAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("two million brackets") << QByteArray(2'000'000, '[') << 422;
        QTest::newRow("a password beside deep nesting")
            << QByteArray(R"({"login":"admin","senha":"segredo","x":)") + QByteArray(100, '[') << 422;
        QTest::newRow("brackets inside a text do not count")
            << QByteArray(R"({"login":"ninguem","senha":"x","empresa":")") + QByteArray(500, '[') + "\"}"
            << 401;
        QTest::newRow("at the bound")
            << QByteArray(R"({"login":"ninguem","senha":"x","empresa":"central-sul","x":)") +
                   QByteArray(63, '[') + QByteArray(63, ']') + "}"
            << 401;
    }
    // Each row makes exactly one log entry, and it never holds the password text.
    void deepBodiesAreRefused() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server->clearRequestLog();
        const Answer a = call("POST", u"/auth/login"_s, body, {});
        QCOMPARE(a.status, status);
        QCOMPARE(m_server->requestLog().size(), 1);
        const QByteArray logged = m_server->requestLog().constFirst().body;
        QVERIFY(!logged.contains("segredo"));
        // A refused deep body is logged as a fixed notice and none of its bytes are kept.
        if (status == 422)
            QCOMPARE(logged, QByteArray("(corpo JSON com níveis demais: não registrado)"));
    }

    // The upload parser: what a well-formed part gives, and a refusal (never a crash or a read past the
    // body) for each way a body can be broken; over HTTP each refusal has its status and nothing is kept.
    void multipartUpload_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("falha"); // MultipartReader::Falha
        QTest::addColumn<int>("status");
        using F = MultipartReader::Falha;
        // The boundary is "XyZ", which the near-misses in conteudoDeTeste() imitate.
        const QByteArray tipo = "multipart/form-data; boundary=XyZ";
        const QByteArray parte =
            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"laudo.txt\"\r\n"
            "Content-Type: text/plain\r\n\r\n";
        const QByteArray conteudo = conteudoDeTeste();
        const QByteArray campo = "--XyZ\r\nContent-Disposition: form-data; name=\"nota\"\r\n\r\nolá\r\n";
        const auto row = [](const char* name, const QByteArray& contentType, const QByteArray& body, F falha,
                            int status) {
            QTest::newRow(name) << contentType << body << int(falha) << status;
        };
        row("one file part", tipo, parte + conteudo + "\r\n--XyZ--\r\n", F::Nenhuma, 201);
        // The type name and parameter must be matched without regard to case, and a quoted
        // boundary is unquoted. A preamble before the first delimiter and an epilogue after the
        // last one are skipped, and a non-file field before the file is passed over.
        row("preamble, another field, epilogue", "Multipart/Form-Data; boundary=\"XyZ\"",
            "preâmbulo\r\n" + campo + parte + conteudo + "\r\n--XyZ--\r\nepílogo", F::Nenhuma, 201);
        // A path in the file name maps to 422 here, not 400.
        row("not multipart", "application/json", "{}", F::NaoMultipart, 422);
        row("no boundary", "multipart/form-data", parte + conteudo + "\r\n--XyZ--\r\n", F::SemBoundary, 400);
        // Boundaries are limited to 70 characters by the multipart standard, so one of 71 counts
        // as no usable boundary.
        row("boundary of 71 characters", "multipart/form-data; boundary=" + QByteArray(71, 'b'),
            "--" + QByteArray(71, 'b') + "--\r\n", F::SemBoundary, 400);
        // Each Malformado row cuts or bends the body in a different place: an empty body, a
        // missing delimiter, a cut delimiter, a delimiter without its line end, a part or header
        // block never ended, a header line without a colon, a missing Content-Disposition, a
        // disposition that is not form-data or has no name, or a broken part after a good one.
        row("empty body", tipo, "", F::Malformado, 400);
        row("no delimiter", tipo, "apenas texto", F::Malformado, 400);
        row("cut inside the delimiter", tipo, "--Xy", F::Malformado, 400);
        row("delimiter without its line end", tipo, "--XyZ", F::Malformado, 400);
        row("part not terminated", tipo, parte + conteudo, F::Malformado, 400);
        row("headers not terminated", tipo, "--XyZ\r\nContent-Disposition: form-data; name=\"file\"",
            F::Malformado, 400);
        row("part without headers", tipo, "--XyZ\r\n\r\nsem cabeçalho\r\n--XyZ--\r\n", F::Malformado, 400);
        row("header line without a colon", tipo,
            "--XyZ\r\nContent-Disposition form-data\r\n\r\nx\r\n--XyZ--\r\n", F::Malformado, 400);
        row("no Content-Disposition", tipo, "--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--\r\n",
            F::Malformado, 400);
        row("disposition not form-data", tipo,
            "--XyZ\r\nContent-Disposition: attachment; name=\"file\"; "
            "filename=\"a.txt\"\r\n\r\nx\r\n--XyZ--\r\n",
            F::Malformado, 400);
        row("disposition without a name", tipo,
            "--XyZ\r\nContent-Disposition: form-data; filename=\"a.txt\"\r\n\r\nx\r\n--XyZ--\r\n",
            F::Malformado, 400);
        row("broken part after the file", tipo, parte + conteudo + "\r\n--XyZ\r\nsem fim", F::Malformado,
            400);
        // A well-formed body whose only field is not "file" is a missing field (422), not a broken
        // body.
        row("no file field", tipo, campo + "--XyZ--\r\n", F::SemCampo, 422);
        row("path as file name", tipo,
            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
            "filename=\"../../etc/passwd\"\r\n\r\nx\r\n"
            "--XyZ--\r\n",
            F::NomeInvalido, 422);
        // A name in the encoded filename* form is decoded before the name check, so an encoded
        // path is refused like a plain one.
        row("path hidden in the encoded name", tipo,
            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
            "filename*=UTF-8''..%2F..%2Fx.txt\r\n\r\nx\r\n"
            "--XyZ--\r\n",
            F::NomeInvalido, 422);
    }

    void multipartUpload() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, falha);
        QFETCH(int, status);

        // The reader is first called directly on the row's body and asked for the field "file".
        const MultipartReader::Leitura leitura = MultipartReader::ler(contentType, body, "file");
        QCOMPARE(int(leitura.falha), falha);
        // A file comes back only when the reader reports no failure, and then with its exact name
        // and its bytes unchanged, NUL, the 0xff byte and the delimiter near-misses included.
        // Every failure carries a reason.
        QCOMPARE(leitura.arquivo.has_value(), falha == int(MultipartReader::Falha::Nenhuma));
        if (leitura.arquivo) {
            QCOMPARE(leitura.arquivo->nome, u"laudo.txt"_s);
            QCOMPARE(leitura.arquivo->conteudo, conteudoDeTeste());
        } else {
            QVERIFY(!leitura.detalhe.isEmpty());
        }

        const QByteArray admin = login(u"central-sul"_s, u"admin"_s).access;
        const QString anexos =
            u"/ordens-servico/%1/anexos"_s.arg(primeiroId(QStringLiteral("/ordens-servico"), admin));
        // Attachment count before the upload, to show a refused upload adds nothing.
        const qsizetype antes = call("GET", anexos, {}, admin).body.size();
        // The row's Content-Type replaces the JSON type call() would set, and that includes the
        // JSON row.
        const Answer a = call("POST", anexos, body, admin, {{"Content-Type", contentType}});
        QCOMPARE(a.status, status);
        // Over HTTP a 400 carries the reader's own reason, and a 422 points at the "file" field.
        if (status == 400)
            QCOMPARE(detailOf(a), leitura.detalhe);
        else if (status == 422)
            COMPARE_JSON(a.body["detail"][0]["loc"], json({"body", "file"}));
        // The list grows by exactly one on 201 and stays as it was otherwise.
        QCOMPARE(call("GET", anexos, {}, admin).body.size(), antes + (status == 201 ? 1 : 0));
    }

    // File names an attachment may carry: a path in any form is refused, not cut down.
    void attachmentFileNames_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("plain") << u"laudo.pdf"_s << true;
        QTest::newRow("accents and blanks") << u"relatório técnico.pdf"_s << true;
        QTest::newRow("quotes") << u"foto \"frente\".png"_s << true;
        QTest::newRow("dots inside") << u"versão..final.txt"_s << true;
        // 251 letters plus ".txt" make exactly 255 characters and pass. 252 plus ".txt" make 256
        // and fail.
        QTest::newRow("255 characters") << QString(251, u'a') + u".txt"_s << true;
        QTest::newRow("256 characters") << QString(252, u'a') + u".txt"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << u"   "_s << false;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("relative path") << u"../etc/passwd"_s << false;
        QTest::newRow("folder and name") << u"fotos/frente.png"_s << false;
        QTest::newRow("absolute path") << u"/etc/passwd"_s << false;
        QTest::newRow("Windows path") << u"C:\\Users\\ana\\laudo.pdf"_s << false;
        QTest::newRow("backslash parent") << u"..\\boot.ini"_s << false;
        QTest::newRow("drive-relative") << u"C:laudo.pdf"_s << false;
        QTest::newRow("stream") << u"laudo.pdf:oculto"_s << false;
        QTest::newRow("line feed") << u"laudo\n.pdf"_s << false;
        QTest::newRow("NUL") << u"laudo"_s + QChar(0) + u".pdf"_s << false;
        QTest::newRow("escape") << u"laudo\x1b.pdf"_s << false;
        QTest::newRow("DEL") << u"laudo\x7f.pdf"_s << false;
    }

    // The name check is tested directly, and then through the reader with the name sent
    // percent-encoded in filename*, so control characters and quotes survive the header line. The
    // reader must apply the same check: an accepted name comes back exactly, and a refused one
    // gives NomeInvalido, not a changed name.
    void attachmentFileNames() {
        QFETCH(QString, nome);
        QFETCH(bool, aceito);
        QCOMPARE(MultipartReader::nomeSeguro(nome), aceito);
        // The same name as the form sends it, percent-encoded so any character survives the header.
        const QByteArray body = multipart(
            "XyZ", "form-data; name=\"file\"; filename*=UTF-8''" + QUrl::toPercentEncoding(nome), "conteúdo");
        const MultipartReader::Leitura leitura =
            MultipartReader::ler("multipart/form-data; boundary=XyZ", body, "file");
        QCOMPARE(int(leitura.falha),
                 int(aceito ? MultipartReader::Falha::Nenhuma : MultipartReader::Falha::NomeInvalido));
        if (aceito)
            QCOMPARE(leitura.arquivo->nome, nome);
    }

    // The same seed must give the same data every time, so the /auth/me answer of a second server
    // must equal the first one's, ids included.
    void seedIsDeterministic() {
        const auto me = [this] {
            return call("GET", QStringLiteral("/auth/me"), {},
                        login(QStringLiteral("vigilancia-norte"), QStringLiteral("operador")).access)
                .body;
        };
        const json first = me();
        QVERIFY(first.contains("id"));
        // Moving the server out keeps the first one alive until the function returns. The second
        // server listens while the first still holds its port, so listen() has to find another
        // free port.
        const auto previous = std::move(m_server);
        start();
        COMPARE_JSON(me(), first);
    }
};

// A core application without a GUI gives the event loop that the network, WebSocket and timer
// signals need.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "test_demo_server.moc"
