#include "app_state/app_services.h"
#include "config/app_config.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "demo_fixture.h"
#include "errors.h"
#include "fake_platform.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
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
        settings->setText(SettingsKeys::baseUrl, QStringLiteral("https://outro.example"));
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        credentials->setValue(QString::fromLatin1(CredentialKeys::accessToken), QStringLiteral("tok"));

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
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "test_app_services.moc"
