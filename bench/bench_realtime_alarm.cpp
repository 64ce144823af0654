// Latency of the alarm path: a WebSocket frame pushed by the in-process demo back end until the
// console asks a player to start the siren. Budget: < 2 ms median.
//
//   1. frame -> WsNotification emitted by WebSocketService
//   2. AlertService::startOcorrenciaLoop -> AudioPlayer::play requested
//   3. both joined by a stand-in for the AppServices reaction ("ocorrencia" -> start the loop)
//   4. the whole console path: frame -> WebSocketService -> AppServices::onWsNotification ->
//      AlertService -> player.play

#include "bench_support.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "demo_server.h"
#include "fake_platform.h"
#include "platform/clock.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/websocket_service.h"
#include "services_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korva;
using bench::report;
using bench::waitUntil;

namespace {

// Every stage below runs kWarmup + kSamples rounds and keeps a time only once its counter passes
// kWarmup. With kWarmup at 20, for example, the first sample kept is round 21.
const int kWarmup = bench::iterations(20, 2);
const int kSamples = bench::iterations(300, 5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Holds the settings.ini of this run. It is declared before settings, so it is destroyed after
    // it.
    QTemporaryDir dir;

    demo::DemoServer server;
    // A listen() result of 0 is taken as failure. The value is not otherwise used.
    if (server.listen() == 0)
        qFatal("demo back end could not listen");
    QNetworkAccessManager network;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    InMemoryCredentialStore credentials;
    // The base URL is set right after creation, so the login post below reaches the demo server.
    std::unique_ptr<ApiClient> client = test::runTask(ApiClient::create(&network, &settings, &credentials));
    client->setBaseUrl(server.baseUrl());
    // The bare client signs in with the first demo login, and stage 4 uses the second one (at(1)).
    const demo::DemoLogin who = server.demoLogins().at(0);
    const nlohmann::json login = {{"login", who.login.toStdString()},
                                  {"senha", who.senha.toStdString()},
                                  {"empresa", who.empresaSlug.toStdString()}};
    const ApiResponse answer = test::runTask(client->post(QStringLiteral("/auth/login"), login, false));
    const nlohmann::json tokens = nlohmann::json::parse(answer.body.toStdString());
    test::runTask(
        client->setToken(QString::fromStdString(tokens.at("access_token").get<std::string>()), std::nullopt));

    WebSocketService ws(*client, Clock::system());
    // Every later stage needs frames to arrive, so the run aborts if the channel never reports
    // connected.
    ws.connect();
    if (!waitUntil([&ws] { return ws.connected(); }))
        qFatal("the channel did not come up");

    test::FakePlatform fake;
    Platform platform = fake.platform();
    // The deleter does nothing because the system clock is not owned here. This keeps the last
    // shared_ptr copy from deleting it.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    AlertService alerts(platform);

    QElapsedTimer clock;
    clock.start();
    // Shared by stages 1, 3 and 4. It is written just before each push and read by the handlers
    // when the frame or play arrives.
    qint64 sentAt = 0;
    const nlohmann::json payload = {{"ocorrencia_id", 4211},
                                    {"cliente_nome", "Padaria São João"},
                                    {"tipo", "disparo"},
                                    {"nivel", "atencao"}};

    // 1. frame -> notification
    std::vector<qint64> frameToNotification;
    int received = 0;
    auto onMessage =
        QObject::connect(&ws, &WebSocketService::notificationReceived, &app, [&](const WsNotification& n) {
            // Only "ocorrencia" notifications are counted, so received tracks just the frames
            // pushed below.
            if (n.kind != u"ocorrencia")
                return;
            if (++received > kWarmup)
                frameToNotification.push_back(clock.nsecsElapsed() - sentAt);
        });
    // Each push waits for its own notification before the next one. At most one frame is in
    // flight, so sentAt belongs to the frame being timed.
    for (int i = 0; i < kWarmup + kSamples; ++i) {
        sentAt = clock.nsecsElapsed();
        server.pushWs(QStringLiteral("ocorrencia"), payload);
        if (!waitUntil([&] { return received == i + 1; }))
            qFatal("a frame did not arrive");
    }
    // Stops stage 1's handler, so later frames no longer add to received or frameToNotification.
    QObject::disconnect(onMessage);

    // 2. startOcorrenciaLoop -> play
    std::vector<qint64> startToPlay;
    qint64 startedAt = 0;
    int plays = 0;
    // The fake player's hook is where each play request is timed, measured from startedAt.
    fake.audio->onPlay = [&](const test::FakeAudio::Play&) {
        if (++plays > kWarmup)
            startToPlay.push_back(clock.nsecsElapsed() - startedAt);
    };
    for (int i = 0; i < kWarmup + kSamples; ++i) {
        startedAt = clock.nsecsElapsed();
        // Stopping after each start means every round begins from a stopped loop.
        test::runTask(alerts.startOcorrenciaLoop(std::nullopt));
        test::runTask(alerts.stopOcorrenciaLoop());
    }

    // 3. frame -> play, through a stand-in for the AppServices reaction
    std::vector<qint64> frameToPlay;
    // Reset so that stage 3 discards its own first kWarmup plays.
    plays = 0;
    fake.audio->onPlay = [&](const test::FakeAudio::Play&) {
        if (++plays > kWarmup)
            frameToPlay.push_back(clock.nsecsElapsed() - sentAt);
    };
    QObject::connect(&ws, &WebSocketService::notificationReceived, &app, [&](const WsNotification& n) {
        if (n.kind == u"ocorrencia")
            detach(alerts.startOcorrenciaLoop(std::nullopt), "bench siren start");
    });
    for (int i = 0; i < kWarmup + kSamples; ++i) {
        sentAt = clock.nsecsElapsed();
        server.pushWs(QStringLiteral("ocorrencia"), payload);
        // Waits for this frame's play, then stops the loop so the next frame again starts from
        // silence.
        if (!waitUntil([&] { return plays == i + 1; }))
            qFatal("the siren was not started");
        test::runTask(alerts.stopOcorrenciaLoop());
    }

    // 4. frame -> play through AppServices, as in the console
    std::vector<qint64> consolePath;
    {
        // A separate fixture with its own demo server and services. Leaving the block destroys it
        // before the report.
        test::ServicesFixture f;
        // A console login: it opens the real-time channel.
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
        const demo::DemoLogin admin = f.demo.server.demoLogins().at(1);
        test::runTask(f.services->login(admin.login, admin.senha, admin.empresaSlug));
        if (!waitUntil([&f] { return f.services->ws().socketOpen(); }))
            qFatal("the console's channel did not open");
        // f.clock is a fake, so the up-check delay passes only through this advance.
        f.clock.advance(WebSocketService::upCheckDelay);
        // The operator has seen the open list: "Atender" below then covers all of it (a reload that
        // brought an occurrence nobody has seen would rightly sound again).
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        // The timed loop starts only after the siren raised by the reload has stopped.
        f.services->atenderOcorrenciaAlarm();
        if (!waitUntil([&f] { return !f.alerts->loopActive(); }))
            qFatal("the siren did not stop");
        int consolePlays = 0;
        f.fake.audio->onPlay = [&](const test::FakeAudio::Play&) {
            if (++consolePlays > kWarmup)
                consolePath.push_back(clock.nsecsElapsed() - sentAt);
        };
        for (int i = 0; i < kWarmup + kSamples; ++i) {
            nlohmann::json next = payload;
            // Each frame carries its own id from 50000 upward, distinct from every earlier one.
            next["ocorrencia_id"] = 50000 + i;
            sentAt = clock.nsecsElapsed();
            f.demo.server.pushWs(QStringLiteral("ocorrencia"), next);
            if (!waitUntil([&] { return consolePlays == i + 1; }))
                qFatal("the console did not start the siren");
            // Taken: the reloads the message started finish without sounding again.
            f.services->atenderOcorrenciaAlarm();
            // Also waits for no pending API requests. The reloads started by this frame then
            // cannot overlap the next frame's measurement.
            if (!waitUntil(
                    [&] { return !f.alerts->loopActive() && f.services->api().pendingRequests() == 0; }))
                qFatal("the siren did not stop");
        }
    }

    // The budget is only printed. No figure is compared against it.
    std::printf("Alarm path latency, in-process demo back end over loopback (budget: < 2000 us median)\n");
    report("1. frame -> WsNotification emitted", frameToNotification);
    report("2. startOcorrenciaLoop -> player.play", startToPlay);
    report("3. frame -> player.play (stand-in reaction)", frameToPlay);
    report("4. frame -> player.play through AppServices", consolePath);
    return 0;
}
