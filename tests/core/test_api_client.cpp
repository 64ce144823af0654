/*
 * Checks ApiClient against an in-process demo server, a recording network and small hand-written
 * TCP servers. It covers token refresh, error messages, request headers, multipart uploads,
 * downloads, size limits, redirects, timeouts and which server may receive stored tokens. Most
 * tests build their own DemoFixture and make a client, often sign it in, and script the server's
 * next answers with respondNext or delayNext. They then clear the request log, drive the client's
 * coroutine to the end with test::runTask, and inspect the log, the client's tokens and the
 * credential store. The anonymous helpers do four jobs: filter the log by path, catch the
 * ApiException a request raises, read a token back out of the stored session, and stand in for a
 * keychain or network that delays reads, refuses writes or records what would have been sent. The
 * server log keeps secrets masked, so checks compare headers with "***" and ask secretWas whether
 * the hidden value matched.
 */
#include "config/app_config.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "demo_fixture.h"
#include "errors.h"
#include "fake_clock.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/transfer.h"
#include "test_env.h"

#include <QBuffer>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

using namespace korva;
using korva::test::DemoFixture;

namespace {

// Keeps log order and matches the path exactly. The query is a separate field of a logged request,
// so a path given without it still matches.
QList<demo::LoggedRequest> requestsTo(const demo::DemoServer& server, const QString& path) {
    QList<demo::LoggedRequest> found;
    for (const demo::LoggedRequest& request : server.requestLog()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

// Runs a request and returns the ApiException it raised (status 0 when it raised none).
ApiException apiErrorOf(QCoro::Task<ApiResponse> task) {
    // runTask drives the task to its end, and an ApiException thrown inside surfaces here.
    // Exceptions of any other type pass through to the test and fail it.
    try {
        test::runTask(std::move(task));
    } catch (const ApiException& error) {
        return error;
    }
    // A request that unexpectedly succeeds then shows up as a status mismatch, for example 0 where
    // 401 was expected.
    return ApiException(QString(), 0);
}

// A keychain that answers only when released, like one whose service starts late.
class SlowCredentialStore : public CredentialStore {
public:
    explicit SlowCredentialStore(CredentialStore& inner)
        : m_inner(inner) {}
    // Each read waits for the latch only while the store is unreleased. A read that starts after
    // release() goes straight through, because the fired signal it would wait for has already been
    // emitted and never comes again.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!m_released) {
            auto released = qCoro(&m_gate, &detail::Latch::fired);
            co_await released;
        }
        // After the gate the read reaches the wrapped store, so the client sees the session the
        // fixture really stored.
        co_return co_await m_inner.read(key);
    }
    // Writes and removes are never gated, so a clearTokens during the wait reaches the wrapped
    // store at once.
    QCoro::Task<> write(QString key, QString value) override { co_await m_inner.write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await m_inner.remove(key); }
    // The flag is set before the signal, so reads resumed by the signal and reads started later
    // both proceed.
    void release() {
        m_released = true;
        Q_EMIT m_gate.fired();
    }

private:
    CredentialStore& m_inner;
    detail::Latch m_gate;
    bool m_released = false;
};

// A token of the stored session; empty when there is none.
QString stored(const DemoFixture& fixture, std::optional<QString> StoredSession::*token) {
    const std::optional<QString> text =
        fixture.credentials->value(QString::fromLatin1(CredentialKeys::session));
    const std::optional<StoredSession> session = text ? StoredSession::decode(*text) : std::nullopt;
    return session ? ((*session).*token).value_or(QString()) : QString();
}

// Records what leaves the console and sends it nowhere (a loopback port that refuses at once).
class RecordingNetwork : public QNetworkAccessManager {
public:
    // What one outgoing request looked like before it was sent elsewhere.
    struct Sent {
        QUrl url;
        QByteArray authorization;
        QByteArray body;
    };
    // Filled in the order createRequest is called, one entry per request the client tried to send.
    QList<Sent> sent;

    // Substring search over the secret's UTF-8 bytes in the Authorization header and the captured
    // body of every recorded request. A secret inside a longer value, such as "Bearer x" or a JSON
    // body, counts as carried.
    bool carried(const QString& secret) const {
        for (const Sent& request : sent) {
            if (request.authorization.contains(secret.toUtf8()) || request.body.contains(secret.toUtf8()))
                return true;
        }
        return false;
    }

protected:
    // peek reads up to 1 MiB of the body without consuming it, so the device still holds the whole
    // body for the real send. The copied request keeps every header but points at port 1 on
    // loopback, where the connection is refused. Every request therefore fails with a transport
    // error and never reaches the host it named.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) override {
        sent.append({request.url(), request.rawHeader("Authorization"),
                     outgoing ? outgoing->peek(1024 * 1024) : QByteArray()});
        QNetworkRequest nowhere(request);
        nowhere.setUrl(QUrl(QStringLiteral("http://127.0.0.1:1/")));
        return QNetworkAccessManager::createRequest(op, nowhere, outgoing);
    }
};

// A keychain that refuses every write.
class RefusingWrites : public CredentialStore {
public:
    explicit RefusingWrites(CredentialStore& inner)
        : m_inner(inner) {}
    // Reads and removes pass through, so whatever was stored before stays readable.
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await m_inner.read(key); }
    // The co_return makes this function a coroutine, so the error travels through the task to
    // whoever awaits it, as a failing keychain's would.
    QCoro::Task<> write(QString, QString) override {
        throw KorvaError(QStringLiteral("O chaveiro do sistema recusou a gravação."));
        co_return;
    }
    QCoro::Task<> remove(QString key) override { co_await m_inner.remove(key); }

private:
    CredentialStore& m_inner;
};

// A refresh and an authorised request, as a restore of the session would start; failures expected.
void useTheSession(ApiClient& client) {
    try {
        test::runTask(client.refreshSession());
        test::runTask(client.get(QStringLiteral("/auth/me")));
    } catch (const KorvaError&) {
    }
}

} // namespace

// Qt Test runs each private slot as a test function. A slot named X_data supplies rows for X,
// which reads them with QFETCH and runs once per row.
class TestApiClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase once, before the first test function.
    void initTestCase() { test::isolateUserDirs(); }

    // The expected exchange is GET /auth/me answered 401, then POST /auth/refresh, then GET
    // /auth/me repeated with the new access token and answered 200.
    void expiredTokenIsRefreshedAndTheRequestRepeated() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        const QString oldAccess = *client->token();
        const QString oldRefresh = *client->refreshToken();
        fixture.server.expireAccessTokens();
        // Cleared after the sign-in, so the counts below see only the expired request and its
        // recovery.
        fixture.server.clearRequestLog();

        const ApiResponse response = test::runTask(client->get(QStringLiteral("/auth/me")));

        QCOMPARE(response.statusCode, 200);
        QVERIFY(client->token() && *client->token() != oldAccess);
        // The new pair must also reach the credential store, not just the client's memory.
        QCOMPARE(stored(fixture, &StoredSession::access), *client->token());
        QCOMPARE(stored(fixture, &StoredSession::refresh), *client->refreshToken());
        QVERIFY(*client->refreshToken() != oldRefresh); // the demo back end rotates refresh tokens
        const auto me = requestsTo(fixture.server, QStringLiteral("/auth/me"));
        // One GET is the request that met the expired token and the other is its single repeat.
        QCOMPARE(me.size(), 2);
        // The log keeps tokens only as digests; the 200 above already says the repeat carried a valid one.
        QCOMPARE(me[1].header("Authorization"), QByteArray("Bearer ***"));
        QVERIFY(me[1].secretWas("Authorization", client->token()->toUtf8()));
        const auto refresh = requestsTo(fixture.server, QStringLiteral("/auth/refresh"));
        QCOMPARE(refresh.size(), 1);
        // The refresh request carries no bearer header. The refresh token travels only in the JSON
        // body, which the log keeps masked.
        QVERIFY(!refresh[0].hasHeader("Authorization"));
        QVERIFY(nlohmann::json::parse(refresh[0].body.toStdString()) ==
                (nlohmann::json{{"refresh_token", "***"}}));
        QVERIFY(refresh[0].secretWas("refresh_token", oldRefresh.toUtf8()));
    }

    void unauthorizedTwiceFailsWithoutASecondRefresh() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        fixture.server.clearRequestLog();
        // Count 2 makes both the first GET and its repeat answer 401, while the refresh in between
        // succeeds against the demo server. The client must raise the second 401 with its detail
        // instead of refreshing again.
        fixture.server.respondNext("GET", QStringLiteral("/auth/me"), 2, 401,
                                   R"({"detail":"Sessão expirada"})");

        const ApiException error = apiErrorOf(client->get(QStringLiteral("/auth/me")));

        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(error.message(), QStringLiteral("Sessão expirada"));
        QCOMPARE(fixture.server.requestCount(QStringLiteral("/auth/me"), "GET"), 2);
        // One refresh for two 401s: a repeated request that fails again is not retried.
        QCOMPARE(fixture.server.requestCount(QStringLiteral("/auth/refresh"), "POST"), 1);
    }

    void failedRefreshKeepsTheTokensAndRaisesTheFirst401() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        const auto access = client->token();
        const auto refresh = client->refreshToken();
        fixture.server.expireAccessTokens();
        // The access token is expired and the only refresh is scripted to fail, so nothing can
        // recover the GET.
        fixture.server.respondNext("POST", QStringLiteral("/auth/refresh"), 1, 401,
                                   R"({"detail":"inválido"})");

        const ApiException error = apiErrorOf(client->get(QStringLiteral("/auth/me")));

        QCOMPARE(error.statusCode(), 401);
        // Neither token changes in memory after the failed refresh.
        QCOMPARE(client->token(), access);
        QCOMPARE(client->refreshToken(), refresh);
        // The store also still holds the old access token: a failed refresh writes nothing.
        QCOMPARE(stored(fixture, &StoredSession::access), *access);
    }

    // Several requests get a 401 while the one refresh is in flight (the dashboard's parallel
    // reloads): one refresh, and every one of them waits for it and repeats once.
    void concurrent401sShareOneRefreshAndAllRepeat() {
        // Without the delay the refresh could finish before the other two GETs meet their 401, and
        // the case of requests waiting on a refresh already in flight would go untested.
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        fixture.server.expireAccessTokens();
        // Keep the refresh outstanding while the other 401s arrive.
        fixture.server.delayNext("POST", QStringLiteral("/auth/refresh"), 1, 300);
        fixture.server.clearRequestLog();

        int succeeded = 0;
        QList<int> failures;
        // Each attempt starts when created and runs until its first suspension, so all three GETs
        // are under way before the first runTask waits on any of them. The same eager start is
        // what lets refreshFinishingAfterLogoutStoresNothing see a pending request without
        // awaiting it.
        auto attempt = [&](QString path) -> QCoro::Task<> {
            try {
                co_await client->get(path);
                ++succeeded;
            } catch (const ApiException& error) {
                failures.append(error.statusCode());
            }
        };
        auto first = attempt(QStringLiteral("/auth/me"));
        auto second = attempt(QStringLiteral("/auth/fcm-status"));
        auto third = attempt(QStringLiteral("/dashboard"));
        test::runTask(std::move(first));
        test::runTask(std::move(second));
        test::runTask(std::move(third));

        // Comparing with an empty list prints the failing status codes when it breaks, unlike a
        // size check.
        QCOMPARE(failures, QList<int>{});
        QCOMPARE(succeeded, 3);
        QCOMPARE(fixture.server.requestCount(QStringLiteral("/auth/refresh"), "POST"), 1);
        // Exactly two GETs per path: the one that met the expired token and its repeat after the
        // shared refresh.
        for (const char* path : {"/auth/me", "/auth/fcm-status", "/dashboard"})
            QCOMPARE(fixture.server.requestCount(QString::fromLatin1(path), "GET"), 2);
    }

    // The server refuses the refresh token itself: the session is over, and the client says so
    // once (a refresh failing for want of an answer says nothing).
    void refusedRefreshIsReported() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        QSignalSpy refused(client.get(), &ApiClient::sessionRefused);
        // Once sessions are revoked the refresh itself is answered with a refusal, not just the
        // access token.
        fixture.server.revokeSessions();
        QCOMPARE(apiErrorOf(client->get(QStringLiteral("/auth/me"))).statusCode(), 401);
        // The GET failed with 401 and the refused refresh was reported exactly once.
        QCOMPARE(refused.size(), 1);

        // A 502 with an HTML body is a server failure, not a refusal. refreshSession returns
        // Failed and the spy stays at one.
        fixture.server.respondNext("POST", QStringLiteral("/auth/refresh"), 1, 502, "<html/>", "text/html");
        QCOMPARE(test::runTask(client->refreshSession()), ApiClient::RefreshResult::Failed);
        QCOMPARE(refused.size(), 1);
    }

    // A refresh that finishes after the session ended (logout) does not bring its tokens back.
    void refreshFinishingAfterLogoutStoresNothing() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        // The refresh is held for 300 ms so the logout can land while it is still on the wire.
        fixture.server.delayNext("POST", QStringLiteral("/auth/refresh"), 1, 300);
        auto refreshing = client->refreshSession();
        // Waits until the refresh is really in flight before logging out. Clearing earlier would
        // only test a refresh that starts after logout.
        QTRY_COMPARE(client->pendingRequests(), 1);
        test::runTask(client->clearTokens());
        // The late answer is discarded: the result is Failed and neither token comes back, in
        // memory or in the store.
        QCOMPARE(test::runTask(std::move(refreshing)), ApiClient::RefreshResult::Failed);
        QVERIFY(!client->token());
        QVERIFY(stored(fixture, &StoredSession::access).isEmpty());
        QVERIFY(stored(fixture, &StoredSession::refresh).isEmpty());
    }

    // One row for each shape an error body can take. A text detail is used as it is. A list or
    // number detail is written out as compact JSON. A null detail, a missing detail, a non-JSON
    // body, an empty body and a JSON array at top level all fall back to "Erro <status>", so 409
    // with a null detail gives "Erro 409".
    void errorMessages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("message");
        QTest::newRow("detail text") << 404 << QByteArray(R"({"detail":"Cliente não encontrado"})")
                                     << QByteArray("application/json")
                                     << QStringLiteral("Cliente não encontrado");
        QTest::newRow("detail list written out")
            << 422 << QByteArray(R"({"detail":[{"loc":["body","nome"],"msg":"obrigatório"}]})")
            << QByteArray("application/json")
            << QStringLiteral(R"([{"loc":["body","nome"],"msg":"obrigatório"}])");
        QTest::newRow("detail number written out") << 400 << QByteArray(R"({"detail":42})")
                                                   << QByteArray("application/json") << QStringLiteral("42");
        QTest::newRow("detail null") << 409 << QByteArray(R"({"detail":null})")
                                     << QByteArray("application/json") << QStringLiteral("Erro 409");
        QTest::newRow("no detail") << 403 << QByteArray(R"({"erro":"x"})") << QByteArray("application/json")
                                   << QStringLiteral("Erro 403");
        QTest::newRow("html body") << 500 << QByteArray("<html><body>Internal Server Error</body></html>")
                                   << QByteArray("text/html") << QStringLiteral("Erro 500");
        QTest::newRow("empty body") << 503 << QByteArray() << QByteArray("text/plain")
                                    << QStringLiteral("Erro 503");
        QTest::newRow("json array body") << 400 << QByteArray(R"(["detail"])")
                                         << QByteArray("application/json") << QStringLiteral("Erro 400");
    }
    // No sign-in and no 401 row, so no refresh gets in the way. Each row scripts a single answer
    // for /clientes/9.
    void errorMessages() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, message);
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.server.respondNext("GET", QStringLiteral("/clientes/9"), 1, status, body, contentType);

        const ApiException error = apiErrorOf(client->get(QStringLiteral("/clientes/9")));

        QCOMPARE(error.statusCode(), status);
        QCOMPARE(error.message(), message);
    }

    // The client is signed in, but the third argument false sends the login without an
    // Authorization header. The demo server answers these made-up credentials with 401, which must
    // be raised as it is.
    void unauthenticated401IsRaisedWithoutRefresh() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        fixture.server.clearRequestLog();
        const nlohmann::json body = {{"login", "x"}, {"senha", "y"}, {"empresa", "z"}};

        const ApiException error = apiErrorOf(client->post(QStringLiteral("/auth/login"), body, false));

        QCOMPARE(error.statusCode(), 401);
        // A 401 on a request sent without the token never triggers a refresh.
        QCOMPARE(fixture.server.requestCount(QStringLiteral("/auth/refresh"), "POST"), 0);
        QVERIFY(!requestsTo(fixture.server, QStringLiteral("/auth/login")).at(0).hasHeader("Authorization"));
    }

    void refreshAnswerWithoutRefreshTokenKeepsTheOldOne() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        const QString oldRefresh = *client->refreshToken();
        // A 200 answer with only an access_token: the new access token replaces the old one, and
        // the refresh token is expected to stay.
        fixture.server.respondNext("POST", QStringLiteral("/auth/refresh"), 1, 200,
                                   R"({"access_token":"novo-acesso"})");

        QVERIFY(test::runTask(client->refreshAccessToken()));

        QCOMPARE(client->token(), QStringLiteral("novo-acesso"));
        QCOMPARE(client->refreshToken(), oldRefresh);
        QCOMPARE(stored(fixture, &StoredSession::access), QStringLiteral("novo-acesso"));
        // The old refresh token is written back alongside the new access token in the stored
        // session.
        QCOMPARE(stored(fixture, &StoredSession::refresh), oldRefresh);
    }

    // Three 200 answers the client must reject: a body that is not JSON, an access_token that is a
    // number, and an access_token that is missing.
    void refreshIsRefusedWithoutARefreshTokenOrABadAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not json") << QByteArray("ok");
        QTest::newRow("access token not a text") << QByteArray(R"({"access_token":5})");
        QTest::newRow("access token missing") << QByteArray(R"({"refresh_token":"r"})");
    }
    // The first call runs before sign-in, so with no refresh token refreshAccessToken returns
    // false without a request.
    void refreshIsRefusedWithoutARefreshTokenOrABadAnswer() {
        QFETCH(QByteArray, answer);
        DemoFixture fixture;
        auto client = fixture.makeClient();
        QVERIFY(!test::runTask(client->refreshAccessToken())); // no refresh token at all
        fixture.signIn(*client);
        const auto access = client->token();
        fixture.server.respondNext("POST", QStringLiteral("/auth/refresh"), 1, 200, answer);

        // The bad answer uses up the one scripted response and leaves the current access token in
        // place.
        QVERIFY(!test::runTask(client->refreshAccessToken()));
        QCOMPARE(client->token(), access);
        // The flag was cleared: the next refresh really runs.
        QVERIFY(test::runTask(client->refreshAccessToken()));
    }

    void jsonRequestsCarryTheDocumentedHeaders() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        // This anonymous request is not inspected; the clearRequestLog below drops it before the
        // checks.
        fixture.server.respondNext("GET", QStringLiteral("/anon"), 1, 200, "{}");
        test::runTask(client->get(QStringLiteral("/anon")));
        fixture.signIn(*client);
        const QByteArray token = client->token()->toUtf8();
        fixture.server.respondNext("GET", QStringLiteral("/eventos"), 1, 200, "[]");
        fixture.server.respondNext("POST", QStringLiteral("/ocorrencias/3/observacao"), 1, 200, "{}");
        fixture.server.respondNext("POST", QStringLiteral("/ocorrencias/3/travar"), 1, 200, "{}");
        fixture.server.respondNext("PATCH", QStringLiteral("/clientes/4"), 1, 200, "{}");
        fixture.server.respondNext("DELETE", QStringLiteral("/cameras/5"), 1, 204, "");
        fixture.server.clearRequestLog();

        // Without a JSON body the Content-Type is plain application/json. With one, as in the POST
        // and PATCH below, it gains "; charset=utf-8".
        test::runTask(client->get(QStringLiteral("/eventos?limit=20&q=porta%20aberta")));
        test::runTask(client->post(QStringLiteral("/ocorrencias/3/observacao"),
                                   nlohmann::json{{"texto", "Ligação à portaria"}}));
        test::runTask(client->post(QStringLiteral("/ocorrencias/3/travar")));
        test::runTask(
            client->patch(QStringLiteral("/clientes/4"), nlohmann::json{{"nome", "Padaria São João"}}));
        test::runTask(client->del(QStringLiteral("/cameras/5")));

        const QList<demo::LoggedRequest> log = fixture.server.requestLog();
        QCOMPARE(log.size(), 5);
        QCOMPARE(log[0].method, "GET");
        // The percent-encoded space reaches the server as written, neither decoded nor encoded a
        // second time.
        QCOMPARE(log[0].query, QStringLiteral("limit=20&q=porta%20aberta"));
        QCOMPARE(log[0].header("Content-Type"), "application/json");
        QCOMPARE(log[1].header("Content-Type"), "application/json; charset=utf-8");
        QCOMPARE(log[1].body, QString::fromUtf8(R"({"texto":"Ligação à portaria"})").toUtf8());
        QCOMPARE(log[2].header("Content-Type"), "application/json");
        // A POST without a body sends nothing in it but still labels the request as JSON.
        QVERIFY(log[2].body.isEmpty());
        QCOMPARE(log[3].method, "PATCH");
        QCOMPARE(log[3].header("Content-Type"), "application/json; charset=utf-8");
        QCOMPARE(log[4].method, "DELETE");
        QCOMPARE(log[4].header("Content-Type"), "application/json");
        // All five requests, across GET, POST, PATCH and DELETE, carried the sign-in's bearer
        // token.
        for (const demo::LoggedRequest& request : log) {
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer ***"));
            QVERIFY(request.secretWas("Authorization", token));
        }

        // Before the sign-in there was no token, so no Authorization header at all.
        fixture.server.clearRequestLog();
        // After clearTokens the client has no token, so the repeated anonymous GET must go out
        // with no Authorization header.
        test::runTask(client->clearTokens());
        fixture.server.respondNext("GET", QStringLiteral("/anon"), 1, 200, "{}");
        test::runTask(client->get(QStringLiteral("/anon")));
        QVERIFY(!fixture.server.requestLog().at(0).hasHeader("Authorization"));
    }

    void postFileSendsExactlyOneFilePart() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        fixture.server.respondNext("POST", QStringLiteral("/ordens-servico/7/anexos"), 1, 201, R"({"id":1})");
        fixture.server.clearRequestLog();
        // Binary content with NUL and CR/LF bytes must arrive untouched.
        const QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a0001ff0d0a") + QByteArray("fim");

        // postFile reads the file contents from this device, which must be open for reading.
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);

        const ApiResponse response = test::runTask(client->postFile(
            QStringLiteral("/ordens-servico/7/anexos"), &source, QStringLiteral("foto \"frente\".png")));

        QCOMPARE(response.statusCode, 201);
        const demo::LoggedRequest request = fixture.server.requestLog().at(0);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ***"));
        QVERIFY(request.secretWas("Authorization", client->token()->toUtf8()));
        const QByteArray contentType = request.header("Content-Type");
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
        // "boundary=" is nine characters long, so mid starts just after it.
        QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
        // A quoted boundary parameter loses its surrounding quotes before it is searched for in
        // the body.
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        // The opening delimiter of the single part and the closing delimiter both begin with "--"
        // plus the boundary, so two matches mean exactly one part.
        QCOMPARE(request.body.count("--" + boundary), 2); // one part, then the closing delimiter
        QVERIFY(request.body.contains("--" + boundary + "--"));
        // The quotes of the file name are escaped so it cannot end the header value early.
        QVERIFY(request.body.contains(
            "Content-Disposition: form-data; name=\"file\"; filename=\"foto \\\"frente\\\".png\""));
        QVERIFY(request.body.contains("Content-Type: application/octet-stream"));
        // The file bytes sit between the blank line that ends the part headers and the CRLF before
        // the closing delimiter, with nothing added or altered.
        QVERIFY(request.body.contains("\r\n\r\n" + bytes + "\r\n--" + boundary + "--"));
    }

    // A download goes to its sink as it arrives; an error answer writes nothing there and still
    // reports the server's detail; a failing sink and a cancel stop the transfer with their errors.
    // A server that sends more than the console will hold is cut off with a clear error, for an
    // answer read into memory and for one written to a file alike.
    void oversizedAnswersAreCutOff() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        // The first limit applies to answers read into memory and the second to answers written to
        // a sink. This follows from the cases below: 150000 bytes fail in memory, 300000 fail to a
        // sink, and 90000 pass.
        client->setBodyLimits(100000, 200000);
        const QString path = QStringLiteral("/ordens-servico/7/anexos/2");
        for (const bool toSink : {false, true}) {
            // Each size is just over its limit: 150000 against 100000 in memory, and 300000
            // against 200000 for the sink.
            fixture.server.respondNext("GET", path, 1, 200, QByteArray(toSink ? 300000 : 150000, 'x'));
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            QString message;
            try {
                if (toSink)
                    test::runTask(client->download(path, &sink));
                else
                    test::runTask(client->get(path));
            } catch (const KorvaError& error) {
                message = error.message();
            }
            QVERIFY2(message.startsWith(QStringLiteral("A resposta do servidor é grande demais")),
                     qPrintable(message));
            // Whatever reached the sink before the cut never exceeds the sink limit.
            QVERIFY(sink.data().size() <= 200000);
        }
        // Within the limits nothing changes.
        fixture.server.respondNext("GET", path, 1, 200, QByteArray(90000, 'x'));
        // 90000 bytes are under the 100000 in-memory limit, so the answer arrives whole.
        QCOMPARE(test::runTask(client->get(path)).body.size(), 90000);
    }

    void downloadWritesToTheSink() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        fixture.signIn(*client);
        const QString path = QStringLiteral("/ordens-servico/7/anexos/2");
        const QByteArray bytes = QByteArray(300000, 'x') + QByteArray::fromHex("00ff0d0a");

        fixture.server.respondNext("GET", path, 1, 200, bytes);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        Transfer transfer;
        qint64 lastDone = 0;
        // Each progress signal overwrites lastDone, so after the download it holds the count from
        // the last signal.
        connect(&transfer, &Transfer::progress, this, [&lastDone](qint64 done, qint64) { lastDone = done; });
        const ApiResponse ok = test::runTask(client->download(path, &sink, &transfer));
        QCOMPARE(ok.statusCode, 200);
        // A download hands the bytes to the sink and keeps none in the response body.
        QVERIFY(ok.body.isEmpty());
        QCOMPARE(sink.data(), bytes);
        // The last progress report covers every byte, 300004 here.
        QCOMPARE(lastDone, bytes.size());

        // An error answer to a download is read as an error body: its detail becomes the message
        // and nothing is written to the sink.
        fixture.server.respondNext("GET", path, 1, 404, R"({"detail":"Anexo não encontrado."})");
        QBuffer untouched;
        untouched.open(QIODevice::WriteOnly);
        QString message;
        try {
            test::runTask(client->download(path, &untouched));
        } catch (const ApiException& error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("Anexo não encontrado."));
        QVERIFY(untouched.data().isEmpty());

        fixture.server.respondNext("GET", path, 1, 200, bytes);
        QBuffer closed; // not open: every write fails
        bool writeFailed = false;
        try {
            // Every write to the unopened buffer fails, and the download must stop with the
            // file-writing error, not finish quietly.
            test::runTask(client->download(path, &closed));
        } catch (const KorvaError& error) {
            writeFailed = error.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo"));
        }
        QVERIFY(writeFailed);

        fixture.server.respondNext("GET", path, 1, 200, bytes);
        QBuffer never;
        never.open(QIODevice::WriteOnly);
        Transfer stopped;
        // Cancelled before the download starts: the task raises CancelledError and the sink never
        // receives a byte.
        stopped.cancel();
        QVERIFY_THROWS_EXCEPTION(CancelledError, test::runTask(client->download(path, &never, &stopped)));
        QVERIFY(never.data().isEmpty());
    }

    // An explicit charset parameter is honoured, with or without quotes. JSON without a charset is
    // UTF-8, and any other body without one, including a missing Content-Type, is Latin-1. Each
    // row encodes the same text the way its rule expects, so text() gives back the original only
    // if it picks the matching codec.
    void responseTextFollowsTheCharsetRule_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QString text = QStringLiteral("Ocorrência às 10h");
        QTest::newRow("json without charset is utf-8") << QByteArray("application/json") << text.toUtf8();
        QTest::newRow("declared latin-1 honoured")
            << QByteArray("application/json; charset=ISO-8859-1") << text.toLatin1();
        QTest::newRow("declared utf-8 on text") << QByteArray("text/csv; charset=utf-8") << text.toUtf8();
        QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << text.toUtf8();
        QTest::newRow("other body is latin-1") << QByteArray("text/plain") << text.toLatin1();
        QTest::newRow("no content type is latin-1") << QByteArray() << text.toLatin1();
    }
    void responseTextFollowsTheCharsetRule() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // Built by hand with no network. The header name is given in lower case and left out
        // altogether for the no-content-type row.
        ApiResponse response;
        response.statusCode = 200;
        if (!contentType.isEmpty())
            response.headers.append({"content-type", contentType});
        response.body = body;
        QCOMPARE(response.text(), QStringLiteral("Ocorrência às 10h"));
    }

    void transportErrorsKeepTheirOwnType() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        // Nothing listens on port 1 of loopback, so the connection is refused before any HTTP
        // exchange.
        client->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        bool transport = false;
        try {
            test::runTask(client->get(QStringLiteral("/auth/me")));
        } catch (const TransportError&) {
            transport = true;
        } catch (const ApiException&) {
        }
        QVERIFY(transport);
    }

    // A redirect to another origin is an error: neither the token nor a re-posted password or
    // refresh token reaches that host. One to the same origin is followed.
    void redirectsStayOnTheSameOrigin_data() {
        // A 302 for GET, 307 and 308 for POST (codes that would re-send the method and body), and
        // a same-origin 307 as the control.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("GET 302 elsewhere") << QByteArray("GET") << 302 << false;
        QTest::newRow("POST 307 elsewhere") << QByteArray("POST") << 307 << false;
        QTest::newRow("POST 308 elsewhere") << QByteArray("POST") << 308 << false;
        QTest::newRow("GET 307 same origin") << QByteArray("GET") << 307 << true;
    }
    void redirectsStayOnTheSameOrigin() {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        // The other host records whatever reaches it.
        QTcpServer outro;
        // This listener stands for the other host and keeps every byte that reaches it in
        // recebido.
        QVERIFY(outro.listen(QHostAddress::LocalHost));
        QByteArray recebido;
        QObject::connect(&outro, &QTcpServer::newConnection, &outro, [&outro, &recebido] {
            QTcpSocket* socket = outro.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &recebido] {
                // Every chunk is recorded and answered with a small 200, so a followed redirect or
                // the probe completes.
                recebido += socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            });
        });
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        // The same-origin target is a relative path, so it resolves against servidor itself. The
        // other target is an absolute URL on outro's port.
        const QByteArray destino =
            sameOrigin ? QByteArray("/destino")
                       : "http://127.0.0.1:" + QByteArray::number(outro.serverPort()) + "/captura";
        QObject::connect(&servidor, &QTcpServer::newConnection, &servidor, [&servidor, status, destino] {
            QTcpSocket* socket = servidor.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, status, destino] {
                const QByteArray pedido = socket->readAll();
                // The spaces around /destino match only a request line for that path, so the first
                // request, for /auth/me or /auth/login, gets the redirect.
                if (pedido.contains(" /destino "))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  "11\r\n\r\n{\"ok\":true}");
                else if (pedido.startsWith("GET") || pedido.startsWith("POST"))
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " Redirect\r\nLocation: " + destino + "\r\nContent-Length: 0\r\n\r\n");
            });
        });
        DemoFixture fixture;
        auto client = fixture.makeClient();
        client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(servidor.serverPort()));
        // Both tokens are set so a leak of either would show up at the other host. All three
        // secrets here, the two tokens and the password below, contain "secret", which the single
        // check at the end relies on.
        test::runTask(client->setToken(QStringLiteral("token-secreto"), QStringLiteral("refresh-secreto")));
        // Built outside the coroutine: a braced list of literals inside one trips GCC 12.
        const nlohmann::json credenciais = {{"login", "op"}, {"senha", "senha-secreta"}};
        // GET sends the access token in its header; POST sends the password in its body without a
        // token. Between them every secret has a way to leave.
        const auto pedir = [&]() -> QCoro::Task<ApiResponse> {
            if (method == "GET")
                co_return co_await client->get(QStringLiteral("/auth/me"));
            co_return co_await client->post(QStringLiteral("/auth/login"), credenciais, false);
        };
        if (sameOrigin) {
            QCOMPARE(test::runTask(pedir()).statusCode, 200);
            return;
        }
        QString mensagem;
        try {
            test::runTask(pedir());
        } catch (const TransportError& error) {
            mensagem = error.message();
        }
        QCOMPARE(mensagem, QStringLiteral("O servidor redirecionou a requisição para outro endereço; por "
                                          "segurança, ela não foi seguida."));
        // A request of our own to the other host, answered: what a followed redirect sent before it
        // has arrived by then, and none of the secrets is there.
        auto sonda = fixture.makeClient();
        sonda->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(outro.serverPort()));
        // The false argument sends the probe without an Authorization header, so the probe adds no
        // secret of its own to recebido.
        QCOMPARE(test::runTask(sonda->get(QStringLiteral("/sonda"), false)).statusCode, 200);
        QVERIFY(recebido.contains("/sonda"));
        QVERIFY2(!recebido.contains("secret"), recebido.constData());
        // No request for /captura arrived at all: the redirect was not followed, not just stripped
        // of secrets.
        QVERIFY(!recebido.contains("/captura"));
    }

    // A reply the transport cut off (the connection closed before the announced length) is an
    // error, never a short success: a report or an attachment would be saved truncated.
    void truncatedBodyIsAnError() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // The headers announce 1000 bytes, but only a short fragment follows before the
                // socket closes.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                              "1000\r\n\r\n%PDF-1.4 cut");
                socket->flush();
                socket->disconnectFromHost();
            });
        });
        DemoFixture fixture;
        auto client = fixture.makeClient();
        client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        bool transport = false;
        try {
            test::runTask(client->get(QStringLiteral("/relatorios/ocorrencias?formato=pdf")));
        } catch (const TransportError&) {
            transport = true;
        }
        QVERIFY(transport);
    }

    // A request that never gets an answer fails after the transfer limit with a Portuguese
    // message; progress restarts the limit, so only silence counts.
    // The window opens before the keychain answers: requests wait for the stored tokens, and a
    // login or logout meanwhile is not undone by the late read.
    void storedTokensAreWaitedForAndNeverOverrideANewerSession() {
        DemoFixture fixture;
        {
            // A throwaway client signs in only to leave a session in the store. It is destroyed at
            // the end of the block.
            auto signer = fixture.makeClient();
            fixture.signIn(*signer);
        }
        const QString storedAccess = stored(fixture, &StoredSession::access);
        for (const bool logoutMeanwhile : {false, true}) {
            // A new gated store each pass, so the release of the previous pass does not carry
            // over.
            SlowCredentialStore slow(*fixture.credentials);
            // Unlike create, which the other tests run to the end with runTask, open returns a
            // client before the stored tokens are read. The slow store keeps that read waiting
            // until release.
            auto client = ApiClient::open(fixture.network.get(), fixture.settings.get(), &slow);
            client->setBaseUrl(fixture.server.baseUrl());
            QVERIFY(!client->token());
            if (logoutMeanwhile) {
                // The logout reaches the wrapped store at once, because writes and removes are not
                // gated.
                test::runTask(client->clearTokens());
                slow.release();
                // After the late read completes, both tokens must still be absent: the read does
                // not undo the logout.
                test::runTask(client->storedTokensLoaded());
                QVERIFY(!client->token());
                QVERIFY(!client->refreshToken());
                continue;
            }
            bool answered = false;
            auto request = [&]() -> QCoro::Task<> {
                co_await client->get(QStringLiteral("/auth/me"));
                answered = true;
            };
            auto running = request();
            // The request is given time to reach the demo server, yet nothing must have gone out
            // while the tokens are still being read.
            test::roundTrip(fixture.server);
            QVERIFY(!answered);
            QVERIFY(requestsTo(fixture.server, QStringLiteral("/auth/me")).isEmpty());
            slow.release();
            QTRY_VERIFY(answered);
            // Once the store answers, the waiting request goes out with the token the throwaway
            // client stored.
            QCOMPARE(client->token(), std::optional<QString>(storedAccess));
        }
    }

    void requestWithoutAnswerTimesOut() {
        QTcpServer server; // accepts and never answers
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DemoFixture fixture;
        test::FakeClock clock;
        // The fake clock is handed to the client, so its transfer timer advances only when the
        // test advances it.
        auto client = test::runTask(ApiClient::create(fixture.network.get(), fixture.settings.get(),
                                                      fixture.credentials.get(), &clock));
        client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
        std::optional<QString> timedOut;
        bool finished = false;
        auto request = [&]() -> QCoro::Task<> {
            try {
                co_await client->get(QStringLiteral("/dashboard"));
            } catch (const TimeoutError& error) {
                timedOut = error.message();
            }
            finished = true;
        };
        auto running = request();
        // The request has reached the server before the clock moves, so its timer is already
        // running.
        QTRY_VERIFY(server.hasPendingConnections());
        // One millisecond short of the limit nothing may have finished; the next millisecond must
        // end the request with TimeoutError.
        clock.advance(ApiClient::defaultTimeout - 1ms);
        QVERIFY(!finished);
        clock.advance(1ms);
        QTRY_VERIFY(finished);
        QVERIFY(timedOut);
        QVERIFY(timedOut->startsWith(QStringLiteral("O servidor não respondeu a tempo")));
        // The timed-out request no longer counts as pending.
        QCOMPARE(client->pendingRequests(), 0);
    }

    void abortPendingFailsTheRequestsUnderWay() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        // Both GETs are held for a minute, so they are certainly still outstanding when
        // abortPending runs.
        fixture.server.delayNext("GET", QStringLiteral("/dashboard"), 2, 60000);
        auto first = client->get(QStringLiteral("/dashboard"));
        auto second = client->get(QStringLiteral("/dashboard"));
        QTRY_COMPARE(client->pendingRequests(), 2);
        client->abortPending();
        // abortPending empties the pending count at once, before either task is resumed.
        QCOMPARE(client->pendingRequests(), 0);
        for (auto* task : {&first, &second}) {
            bool transport = false;
            try {
                test::runTask(std::move(*task));
            } catch (const TransportError&) {
                transport = true;
            }
            QVERIFY(transport);
        }
    }

    void tokensAreLoadedAtCreationAndClearedFromTheStore() {
        DemoFixture fixture;
        // The session is recorded for the demo server's origin, so the new client accepts it.
        const StoredSession session{ApiClient::originOf(fixture.server.baseUrl()), QStringLiteral("a1"),
                                    QStringLiteral("r1")};
        fixture.credentials->setValue(QString::fromLatin1(CredentialKeys::session), session.encode());
        // An earlier version's entries go at logout too.
        fixture.credentials->setValue(QString::fromLatin1(CredentialKeys::refreshToken),
                                      QStringLiteral("r0"));
        auto client = fixture.makeClient();
        QCOMPARE(client->token(), QStringLiteral("a1"));
        QCOMPARE(client->refreshToken(), QStringLiteral("r1"));

        // nullopt for the refresh token keeps the current one, so the store holds a2 with r1.
        test::runTask(client->setToken(QStringLiteral("a2"), std::nullopt));
        QCOMPARE(stored(fixture, &StoredSession::access), QStringLiteral("a2"));
        QCOMPARE(stored(fixture, &StoredSession::refresh), QStringLiteral("r1"));

        test::runTask(client->clearTokens());
        QVERIFY(!client->token() && !client->refreshToken());
        for (const char* key : {CredentialKeys::session, CredentialKeys::refreshToken})
            QVERIFY2(!fixture.credentials->value(QString::fromLatin1(key)), key);
        // Tokens never reach the settings file.
        fixture.settings->sync();
        QFile file(fixture.settings->fileName());
        // The content check runs only when the file could be opened.
        if (file.open(QIODevice::ReadOnly))
            QVERIFY(!file.readAll().contains("a2"));
    }

    // Plain http to another computer carries no token, whatever is stored: the refresh passes the
    // same door as every other request. Loopback and https are the controls that do send.
    void plainHttpElsewhereGetsNoToken_data() {
        // Each base URL appears twice, with both tokens stored and with only the refresh token.
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("withAccess");
        QTest::addColumn<bool>("sent");
        for (const bool withAccess : {true, false}) {
            const char* tokens = withAccess ? "both tokens" : "refresh token only";
            // Plain http to a non-loopback address must send nothing.
            QTest::addRow("http elsewhere, %s", tokens) << u"http://192.0.2.10:8000"_s << withAccess << false;
            QTest::addRow("http on loopback, %s", tokens) << u"http://127.0.0.1:8000"_s << withAccess << true;
            QTest::addRow("https, %s", tokens) << u"https://central.example"_s << withAccess << true;
        }
    }
    void plainHttpElsewhereGetsNoToken() {
        QFETCH(QString, baseUrl);
        QFETCH(bool, withAccess);
        QFETCH(bool, sent);
        // Removed so the result does not depend on that variable in the environment running the
        // tests.
        qunsetenv("KORVA_ALLOW_HTTP");
        RecordingNetwork network;
        SettingsStore settings(test::tempSettingsPath());
        InMemoryCredentialStore credentials;
        settings.setText(SettingsKeys::baseUrl, baseUrl);
        // The session is recorded for the same origin as baseUrl, so only the plain-http rule can
        // withhold the tokens.
        const StoredSession session{ApiClient::originOf(baseUrl),
                                    withAccess ? std::optional(u"acesso-1"_s) : std::nullopt, u"refresh-1"_s};
        credentials.setValue(QString::fromLatin1(CredentialKeys::session), session.encode());
        auto client = test::runTask(ApiClient::create(&network, &settings, &credentials));
        QVERIFY(client->sessionIsForThisServer());

        // Every request the network records is sent on to port 1 and refused. The refresh
        // therefore fails and the GET raises, and only the recording tells the cases apart.
        QCOMPARE(test::runTask(client->refreshSession()), ApiClient::RefreshResult::Failed);
        bool failed = false;
        try {
            test::runTask(client->get(QStringLiteral("/auth/me")));
        } catch (const KorvaError&) {
            failed = true;
        }
        QVERIFY(failed);
        if (!sent) {
            // Nothing at all was recorded: with plain http elsewhere the client did not even send
            // the requests without a token.
            QCOMPARE(network.sent.size(), 0);
            return;
        }
        // The refresh token goes out in the refresh request; the access token appears only when
        // one was stored.
        QVERIFY(network.carried(u"refresh-1"_s));
        QCOMPARE(network.carried(u"acesso-1"_s), withAccess);
    }

    // Stored tokens go only to the server (scheme, host and port) that issued them.
    void storedTokensNeverReachAnotherServer_data() {
        QTest::addColumn<QString>(
            "storedFor"); // the server recorded with them; "" none, "-" an earlier version
        QTest::addColumn<bool>("failedWriteOver"); // another server's login failed to store over them
        QTest::addColumn<bool>("sent");
        QTest::newRow("the same server") << u"https://central.example"_s << false << true;
        QTest::newRow("its default port written out") << u"https://central.example:443/"_s << false << true;
        QTest::newRow("another port") << u"https://central.example:8443"_s << false << false;
        QTest::newRow("plain http of the same host") << u"http://central.example"_s << false << false;
        QTest::newRow("server never recorded") << QString() << false << false;
        QTest::newRow("stored by an earlier version") << u"-"_s << false << false;
        QTest::newRow("keychain write fails over another server's session")
            << u"https://outra.example"_s << true << false;
    }
    void storedTokensNeverReachAnotherServer() {
        QFETCH(QString, storedFor);
        QFETCH(bool, failedWriteOver);
        QFETCH(bool, sent);
        RecordingNetwork network;
        SettingsStore settings(test::tempSettingsPath());
        InMemoryCredentialStore credentials;
        settings.setText(SettingsKeys::baseUrl, u"https://central.example"_s);
        // The "-" row writes separate access and refresh keys instead of a session entry, so no
        // issuing server is known for them.
        if (storedFor == u"-") {
            credentials.setValue(QString::fromLatin1(CredentialKeys::accessToken), u"acesso-a"_s);
            credentials.setValue(QString::fromLatin1(CredentialKeys::refreshToken), u"refresh-a"_s);
        } else {
            const StoredSession session{ApiClient::originOf(storedFor), u"acesso-a"_s, u"refresh-a"_s};
            credentials.setValue(QString::fromLatin1(CredentialKeys::session), session.encode());
        }
        // A client over the refusing store tries to save a session from another login. The write
        // must fail, and the row still expects the old tokens to stay withheld.
        if (failedWriteOver) {
            RefusingWrites refusing(credentials);
            auto signer = test::runTask(ApiClient::create(&network, &settings, &refusing));
            bool refused = false;
            try {
                test::runTask(signer->setToken(u"acesso-b"_s, u"refresh-b"_s));
            } catch (const KorvaError&) {
                refused = true;
            }
            QVERIFY(refused);
        }

        // The next start.
        auto client = test::runTask(ApiClient::create(&network, &settings, &credentials));
        QCOMPARE(client->sessionIsForThisServer(), sent);
        useTheSession(*client);
        // Withheld tokens must not appear in any recorded header or body, from the refresh or from
        // the authorised request.
        QCOMPARE(network.carried(u"acesso-a"_s), sent);
        QCOMPARE(network.carried(u"refresh-a"_s), sent);
    }

    void baseUrlIsNormalised() {
        DemoFixture fixture;
        auto client = fixture.makeClient();
        // Leading and trailing spaces are trimmed from the address.
        client->setBaseUrl(QStringLiteral("  https://central.example  "));
        QCOMPARE(client->baseUrl(), QStringLiteral("https://central.example"));
        fixture.settings->remove(SettingsKeys::baseUrl);
        // With the setting removed, baseUrl falls back to the default, so the client reads the
        // address from the settings each time.
        QCOMPARE(client->baseUrl(), AppConfig::defaultBaseUrl());
    }
};

// Builds a main that creates a QCoreApplication, with no GUI, and runs every test of the class.
// The moc include supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
