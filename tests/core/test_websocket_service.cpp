#include "demo_fixture.h"
#include "fake_clock.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace korva;
using namespace std::chrono_literals;
using korva::test::DemoFixture;
using korva::test::FakeClock;

namespace {

QList<demo::LoggedRequest> upgradeRequests(const demo::DemoServer& server) {
    QList<demo::LoggedRequest> found;
    for (const demo::LoggedRequest& request : server.requestLog()) {
        if (request.path == u"/ws/notifications")
            found.append(request);
    }
    return found;
}

int attempts(const demo::DemoServer& server) {
    return int(upgradeRequests(server).size());
}

// JSON as text: readable in a failed comparison (and QCOMPARE cannot take nlohmann values).
QString dump(const nlohmann::json& value) {
    return QString::fromStdString(value.dump());
}

WsNotification notificationAt(const QSignalSpy& spy, int index) {
    return spy.at(index).at(0).value<WsNotification>();
}

// A signed-in client, a channel on a fake clock, and spies on what the channel reports.
struct Channel {
    DemoFixture fixture;
    std::unique_ptr<ApiClient> client = fixture.makeClient();
    FakeClock clock;
    WebSocketService ws{*client, clock};
    QSignalSpy connectedSpy{&ws, &WebSocketService::connectedChanged};
    QSignalSpy messages{&ws, &WebSocketService::notificationReceived};
    int reconnections = 0;

    explicit Channel(bool signIn = true) {
        if (signIn)
            fixture.signIn(*client);
        ws.setReconnectionCallback([this] { ++reconnections; });
    }

    // Opens and waits for the handshake (the channel is not up yet).
    bool open() {
        ws.connect();
        return QTest::qWaitFor([this] { return ws.socketOpen(); });
    }
    bool comeUp() {
        if (!QTest::qWaitFor([this] { return ws.socketOpen(); }))
            return false;
        clock.advance(WebSocketService::upCheckDelay);
        return ws.connected();
    }
};

} // namespace

class TestWebSocketService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    void comesUpAfterTheCheckAndDeliversMessages() {
        Channel channel;
        QVERIFY(channel.open());

        const QList<demo::LoggedRequest> upgrades = upgradeRequests(channel.fixture.server);
        QCOMPARE(upgrades.size(), 1);
        QCOMPARE(upgrades[0].query, QStringLiteral("token=***"));
        QVERIFY(upgrades[0].secretWas("token", channel.client->token()->toUtf8()));
        QVERIFY(!upgrades[0].hasHeader("Sec-WebSocket-Protocol"));
        QVERIFY(!upgrades[0].hasHeader("Origin"));

        channel.clock.advance(WebSocketService::upCheckDelay - 1ms);
        QVERIFY(!channel.ws.connected());
        channel.clock.advance(1ms);
        QVERIFY(channel.ws.connected());
        QCOMPARE(channel.connectedSpy.size(), 1);
        QCOMPARE(channel.connectedSpy[0][0].toBool(), true);
        QCOMPARE(channel.reconnections, 0); // the first time up is not a reconnection

        const nlohmann::json payload = {{"ocorrencia_id", 7}, {"cliente_nome", "Padaria São João"}};
        channel.fixture.server.pushWs(QStringLiteral("ocorrencia"), payload);
        QTRY_COMPARE(channel.messages.size(), 1);
        QCOMPARE(notificationAt(channel.messages, 0).kind, QStringLiteral("ocorrencia"));
        QCOMPARE(dump(notificationAt(channel.messages, 0).payload), dump(payload));
    }

    void framesBeforeTheCheck_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payload");

        QTest::newRow("kind and payload")
            << R"({"kind":"event","payload":{"codigo_cid":121}})" << true << "event"
            << R"({"codigo_cid":121})";
        QTest::newRow("payload only") << R"({"payload":{"a":1}})" << true << ""
                                      << R"({"a":1})";
        QTest::newRow("kind only") << R"({"kind":"keepalive"})" << true << "keepalive"
                                   << "{}";
        QTest::newRow("nulls") << R"({"kind":null,"payload":null})" << true << ""
                               << "{}";
        QTest::newRow("not JSON") << "ocorrencia 7" << false << ""
                                  << "";
        QTest::newRow("not an object") << "[1,2]" << false << ""
                                       << "";
        QTest::newRow("kind not text") << R"({"kind":5,"payload":{}})" << false << ""
                                       << "";
        QTest::newRow("payload a list") << R"({"kind":"event","payload":[1]})" << false << ""
                                        << "";
        QTest::newRow("payload a text") << R"({"kind":"event","payload":"x"})" << false << ""
                                        << "";
    }

    // Any frame marks the channel up at once; undecodable ones are dropped and the channel stays.
    void framesBeforeTheCheck() {
        QFETCH(QString, frame);
        QFETCH(bool, emitted);
        QFETCH(QString, kind);
        QFETCH(QString, payload);

        Channel channel;
        QVERIFY(channel.open());
        channel.fixture.server.pushWsRaw(frame);
        channel.fixture.server.pushWs(QStringLiteral("keepalive"), nlohmann::json::object());

        QTRY_VERIFY(!channel.messages.isEmpty() &&
                    notificationAt(channel.messages, channel.messages.size() - 1).kind ==
                        QStringLiteral("keepalive"));
        QVERIFY(channel.ws.connected());
        QCOMPARE(channel.messages.size(), emitted ? 2 : 1);
        if (emitted) {
            QCOMPARE(notificationAt(channel.messages, 0).kind, kind);
            QCOMPARE(dump(notificationAt(channel.messages, 0).payload),
                     dump(nlohmann::json::parse(payload.toStdString())));
        }
        QVERIFY(channel.ws.socketOpen());
        QVERIFY(!channel.ws.reconnectPending());
        QCOMPARE(attempts(channel.fixture.server), 1);
    }

    // 3, 6, 9, 12, 15, 15 s between failed attempts; coming up starts the schedule over, and only a
    // real comeback calls the reconnection callback.
    void reconnectScheduleAndReset() {
        Channel channel;
        channel.fixture.server.respondNext("GET", QStringLiteral("/ws/notifications"), 6, 503,
                                           R"({"detail":"Indisponível."})");
        channel.ws.connect();
        QTRY_VERIFY(channel.ws.reconnectPending());
        QCOMPARE(attempts(channel.fixture.server), 1);

        const QList<int> delays = {3, 6, 9, 12, 15, 15};
        for (int i = 0; i < delays.size(); ++i) {
            const int before = attempts(channel.fixture.server);
            channel.clock.advance(std::chrono::seconds(delays[i]) - 1ms);
            QCOMPARE(attempts(channel.fixture.server), before);
            channel.clock.advance(1ms);
            QTRY_COMPARE(attempts(channel.fixture.server), before + 1);
            if (i + 1 < delays.size())
                QTRY_VERIFY(channel.ws.reconnectPending());
        }
        QVERIFY(channel.comeUp());
        QCOMPARE(channel.reconnections, 0); // never up before: failed attempts are not comebacks
        QCOMPARE(channel.ws.nextReconnectDelay(), 3s);

        channel.fixture.server.dropSockets();
        QTRY_VERIFY(channel.ws.reconnectPending());
        QVERIFY(!channel.ws.connected());
        const int before = attempts(channel.fixture.server);
        channel.clock.advance(3s - 1ms);
        QCOMPARE(attempts(channel.fixture.server), before);
        channel.clock.advance(1ms);
        QVERIFY(channel.comeUp());
        QCOMPARE(channel.reconnections, 1);
        QCOMPARE(channel.connectedSpy.size(), 3); // up, lost, up again
    }

    void nothingReconnectsWithoutASession_data() {
        QTest::addColumn<bool>("logout");
        QTest::newRow("disconnect") << true;
        QTest::newRow("token cleared") << false;
    }

    void nothingReconnectsWithoutASession() {
        QFETCH(bool, logout);
        Channel channel;
        QVERIFY(channel.open());
        QVERIFY(channel.comeUp());
        channel.fixture.server.dropSockets();
        QTRY_VERIFY(channel.ws.reconnectPending());

        if (logout) {
            channel.ws.disconnect();
            QVERIFY(!channel.ws.reconnectPending());
        } else {
            test::runTask(channel.client->clearTokens());
        }
        channel.clock.advance(60s);
        // An attempt would have its handshake limit running.
        QCOMPARE(channel.clock.activeTimers(), 0);
        QVERIFY(!channel.ws.connected());
    }

    void noTokenNoSocket() {
        Channel channel(false);
        channel.ws.connect();
        QVERIFY(!channel.ws.connected());
        QCOMPARE(channel.clock.activeTimers(), 0); // no attempt, no reconnection
        QCOMPARE(attempts(channel.fixture.server), 0);
    }

    // Login or a company switch while up: the socket is replaced without passing through "lost".
    void connectWhileUpReplacesTheSocketQuietly() {
        Channel channel;
        QVERIFY(channel.open());
        QVERIFY(channel.comeUp());
        channel.ws.connect();
        QTRY_VERIFY(channel.ws.socketOpen());
        channel.clock.advance(WebSocketService::upCheckDelay);
        QCOMPARE(attempts(channel.fixture.server), 2);
        QTRY_COMPARE(channel.fixture.server.wsClientCount(), 1);
        QVERIFY(channel.ws.connected());
        QCOMPARE(channel.connectedSpy.size(), 1);
        QCOMPARE(channel.reconnections, 0);
    }

    // A server that accepts the connection but never answers the handshake is retried.
    void silentServerIsRetried() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Channel channel;
        channel.client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        channel.ws.connect();
        QTRY_VERIFY(silent.hasPendingConnections());
        channel.clock.advance(WebSocketService::handshakeLimit - 1ms);
        QVERIFY(!channel.ws.reconnectPending());
        channel.clock.advance(1ms);
        QVERIFY(channel.ws.reconnectPending());
        QVERIFY(!channel.ws.connected());
    }

    // A socket that stays open but goes silent (dead NAT, hung server) is noticed through pings
    // within silenceLimit + pingInterval, replaced, and the lists reload once it is back; a socket
    // whose server answers the pings stays up however long nothing else is sent.
    void deadChannelIsNoticedAndReplaced_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("server answers pings") << false;
        QTest::newRow("socket silent, not closed") << true;
    }
    void deadChannelIsNoticedAndReplaced() {
        QFETCH(bool, silent);
        Channel channel;
        QVERIFY(channel.open());
        QVERIFY(channel.comeUp());
        if (silent)
            channel.fixture.server.silenceSockets();

        const auto bound = WebSocketService::silenceLimit + WebSocketService::pingInterval;
        std::chrono::milliseconds elapsed{0};
        while (elapsed < bound && channel.ws.connected()) {
            const QDateTime heard = channel.ws.lastHeard();
            channel.clock.advance(WebSocketService::pingInterval);
            elapsed += WebSocketService::pingInterval;
            if (!silent) // the pong comes back before the next ping is due
                QTRY_VERIFY(channel.ws.lastHeard() > heard);
        }
        QCOMPARE(channel.ws.connected(), !silent);
        if (!silent) {
            QCOMPARE(attempts(channel.fixture.server), 1);
            return;
        }
        QVERIFY(channel.ws.lostSince().has_value());
        QVERIFY(channel.ws.nextAttemptAt());
        QCOMPARE(*channel.ws.nextAttemptAt(), channel.ws.lostSince()->addSecs(3));
        // Then the normal reconnection, and the reload that follows it.
        channel.clock.advance(3s);
        QVERIFY(channel.comeUp());
        QCOMPARE(attempts(channel.fixture.server), 2);
        QCOMPARE(channel.reconnections, 1);
        QVERIFY(!channel.ws.lostSince().has_value());
    }

    // The server closes an attempt right after the upgrade (its token expired): the next attempt
    // refreshes the token first, through the client's one refresh, and comes up with the new one.
    void refusedAttemptRefreshesTheTokenFirst() {
        Channel channel;
        QVERIFY(channel.open());
        QVERIFY(channel.comeUp());
        const QString oldToken = *channel.client->token();
        channel.fixture.server.expireAccessTokens();
        channel.fixture.server.clearRequestLog();
        channel.fixture.server.dropSockets();
        QTRY_VERIFY(channel.ws.reconnectPending());

        channel.clock.advance(3s); // refused: upgraded, then closed at once
        QTRY_COMPARE(attempts(channel.fixture.server), 1);
        QTRY_VERIFY(channel.ws.reconnectPending());
        QCOMPARE(channel.fixture.server.requestLog().size(), 1); // no refresh yet

        channel.clock.advance(6s);
        QVERIFY(channel.comeUp());
        QVERIFY(*channel.client->token() != oldToken);
        QStringList paths;
        for (const demo::LoggedRequest& r : channel.fixture.server.requestLog())
            paths << r.path;
        QCOMPARE(paths, (QStringList{QStringLiteral("/ws/notifications"), QStringLiteral("/auth/refresh"),
                                     QStringLiteral("/ws/notifications")}));
        QCOMPARE(upgradeRequests(channel.fixture.server).last().query, QStringLiteral("token=***"));
        QVERIFY(upgradeRequests(channel.fixture.server)
                    .last()
                    .secretWas("token", channel.client->token()->toUtf8()));
        QCOMPARE(channel.reconnections, 1);
    }

    // When the server refuses the refresh token too, the session is over: the client says so
    // and the channel stops trying.
    void refusedRefreshStopsTheChannel() {
        Channel channel;
        QSignalSpy refused(channel.client.get(), &ApiClient::sessionRefused);
        QVERIFY(channel.open());
        QVERIFY(channel.comeUp());
        channel.fixture.server.revokeSessions();
        channel.fixture.server.dropSockets();
        QTRY_VERIFY(channel.ws.reconnectPending());
        channel.clock.advance(3s);
        QTRY_COMPARE(attempts(channel.fixture.server), 2);
        QTRY_VERIFY(channel.ws.reconnectPending());
        channel.clock.advance(6s);
        QTRY_COMPARE(refused.size(), 1);
        QVERIFY(!channel.ws.reconnectPending());
        QCOMPARE(attempts(channel.fixture.server), 2);
    }
};

QTEST_GUILESS_MAIN(TestWebSocketService)
#include "test_websocket_service.moc"
