/*
 * Exercises the application-wide services object and the CoalescedReload helper. Before init, the
 * process-wide instance must refuse access. Its first init must store the default base address and
 * pick up a session saved for that origin, and later inits must hand back the same object
 * untouched. create instead builds a separate, empty instance with no logged-in user. The reload
 * test drives CoalescedReload with a fake clock, so loads that sleep only end when the test
 * advances time.
 */
#include "app_state/app_services.h"
#include "config/app_config.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "demo_fixture.h"
#include "errors.h"
#include "fake_clock.h"
#include "fake_platform.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/coalesced_reload.h"
#include "test_env.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>

using namespace korva;

// The process-wide instance can be filled once per process: the order of these functions matters.
class TestAppServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    // While the instance is empty, I() throws a KorvaError with this exact message. If nothing
    // were thrown, message would stay empty and the compare would fail.
    void instanceBeforeInitFails() {
        QString message;
        try {
            AppServices::I();
        } catch (const KorvaError& error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("AppServices não inicializado. Chame init() no main."));
    }

    void initStoresTheDefaultBaseUrlAndIsIdempotent() {
        auto settings = std::make_shared<SettingsStore>(test::tempSettingsPath());
        // A stored address unlike the default shows that init overwrites it with the default.
        settings->setText(SettingsKeys::baseUrl, QStringLiteral("https://outro.example"));
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        // The session is keyed by the default address's origin, which is the address init ends up
        // storing, so the client comes out carrying this token.
        const StoredSession session{
            ApiClient::originOf(AppConfig::defaultBaseUrl()), QStringLiteral("tok"), {}};
        credentials->setValue(QString::fromLatin1(CredentialKeys::session), session.encode());

        // The fake platform is static so it stays alive after this slot, since a later slot still
        // reaches AlertService::I().
        static test::FakePlatform fake;
        AlertService::install(fake.platform());
        AppServices* first = test::runTask(AppServices::init(
            {.settings = settings, .credentials = credentials, .network = test::processNetwork()}));
        QCOMPARE(settings->text(SettingsKeys::baseUrl), AppConfig::defaultBaseUrl());
        QCOMPARE(&AppServices::I(), first);
        QCOMPARE(first->api().token(), QStringLiteral("tok"));
        ApiClient* client = &first->api();

        // A second call ignores its arguments and builds nothing new.
        auto otherSettings = std::make_shared<SettingsStore>(test::tempSettingsPath());
        // No credentials are passed this time. Had the call built anything, otherSettings would
        // have received the base address, which the last check rules out.
        AppServices* second =
            test::runTask(AppServices::init({.settings = otherSettings, .network = test::processNetwork()}));
        QCOMPARE(second, first);
        QCOMPARE(&second->api(), client);
        QCOMPARE(&second->prefs(), settings.get());
        QVERIFY(!otherSettings->contains(SettingsKeys::baseUrl));
    }

    void freshInstanceHasNoSession() {
        auto services = test::runTask(
            AppServices::create({.settings = std::make_shared<SettingsStore>(test::tempSettingsPath()),
                                 .credentials = std::make_shared<InMemoryCredentialStore>(),
                                 .network = test::processNetwork(),
                                 .alerts = &AlertService::I()}));
        // create returns a new instance of its own, apart from the process-wide one.
        QVERIFY(services.get() != &AppServices::I());
        QVERIFY(!services->me());
        QVERIFY(!services->dashboard());
        QVERIFY(services->ocorrencias().isEmpty() && services->ocorrenciasEspera().isEmpty());
        QVERIFY(services->eventos().isEmpty() && services->conexoes().isEmpty());
        QVERIFY(services->ipsBloqueados().isEmpty() && services->clientes().isEmpty());
        QVERIFY(!services->alertaAtual());
        QVERIFY(!services->alertaAtivo() && !services->alarmeAtendido());
        QVERIFY(!services->fcmServidorConfigurado() && !services->fcmDispositivoRegistrado());
        QVERIFY(!services->alertSoundsDirectory());
        // Nobody logged in: no module may be opened, not even one outside the table.
        QVERIFY(!services->canAccess(QStringLiteral("dashboard")));
        QVERIFY(!services->canAccess(QStringLiteral("modulo_novo")));
    }

    // Callers in the turn a load starts share it; a caller once it is under way gets the next one.
    // With a gap, loads that messages ask for start at least that far apart and everyone waiting
    // meanwhile shares one.
    void reloadsAreMergedAndSpaced() {
        // With the fake clock, each load sleeps 10 ms of test time and ends only when advance
        // passes that mark.
        test::FakeClock clock;
        int loads = 0;
        const auto load = [&]() -> QCoro::Task<> {
            ++loads;
            co_await clock.sleep(std::chrono::milliseconds(10));
        };
        const auto ended = [](QCoro::Task<>& task) { return task.isReady(); };
        // Three rounds of event processing with 10 ms steps, 30 ms in all, let a started load
        // finish and its waiters resume.
        const auto finish = [&] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                clock.advance(std::chrono::milliseconds(10));
            }
            QCoreApplication::processEvents();
        };

        CoalescedReload merged(load);
        auto first = merged.request();
        auto sameTurn = merged.request();
        finish();
        QVERIFY(ended(first) && ended(sameTurn));
        QCOMPARE(loads, 1);
        // earlier starts the second load. Once processEvents has set that load running, underWay
        // cannot join it and gets a third load of its own.
        auto earlier = merged.request();
        QCoreApplication::processEvents();
        auto underWay = merged.request();
        finish();
        QVERIFY(ended(earlier) && ended(underWay));
        QCOMPARE(loads, 3);

        loads = 0;
        using Origin = CoalescedReload::Origin;
        CoalescedReload spaced(load, &clock, std::chrono::milliseconds(1000));
        auto a = spaced.request(Origin::Message);
        finish();
        QVERIFY(ended(a));
        auto b = spaced.request(Origin::Message);
        auto c = spaced.request(Origin::Message);
        finish();
        QCOMPARE(loads, 1);
        // b and c arrived within the gap after a's load, so they wait and no load runs for them
        // yet.
        QVERIFY(!ended(b) && !ended(c));
        // The two finish calls have moved the clock 60 ms since a's load. Another 970 ms passes
        // the 1000 ms gap, and one second load then serves both waiters.
        clock.advance(std::chrono::milliseconds(1000 - 30));
        finish();
        QCOMPARE(loads, 2);
        QVERIFY(ended(b) && ended(c));

        // A screen's load (its periodic reload) neither waits for the gap nor starts one: the message
        // that comes right after it is loaded at once (an alarm listed without waiting a gap).
        clock.advance(std::chrono::milliseconds(2000));
        loads = 0;
        auto screen = spaced.request(Origin::Screen);
        finish();
        QVERIFY(ended(screen));
        auto message = spaced.request(Origin::Message);
        finish();
        QCOMPARE(loads, 2);
        QVERIFY(ended(message));
        // A screen request inside the gap left by the message load still loads at once.
        auto screenInGap = spaced.request(Origin::Screen);
        finish();
        QCOMPARE(loads, 3);
        QVERIFY(ended(screenInGap));
        // This message falls inside the gap of the previous message load, so it waits. After 1000
        // ms more it runs as the fourth load.
        auto nextMessage = spaced.request(Origin::Message);
        finish();
        QCOMPARE(loads, 3);
        QVERIFY(!ended(nextMessage));
        clock.advance(std::chrono::milliseconds(1000));
        finish();
        QCOMPARE(loads, 4);
        QVERIFY(ended(nextMessage));
    }
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "test_app_services.moc"
