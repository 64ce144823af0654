// Push messages and the background monitor's message handling: plain logic over the settings.
#include "config/settings_store.h"
#include "fake_platform.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/background_monitor_service.h"
#include "services/fcm_service.h"
#include "test_env.h"

#include <QTest>

using namespace korva;
using json = nlohmann::json;

namespace {
// Bundles a fake platform, a settings store on a temporary path and an AlertService over the fake
// platform; the services under test share these settings and alerts.
struct Fixture {
    test::FakePlatform fake;
    SettingsStore settings{test::tempSettingsPath()};
    AlertService alerts{fake.platform()};

    // The stored list of active occurrence ids; ids given as numbers or as text both come back
    // here as text.
    QStringList ids() const { return settings.textList(SettingsKeys::activeOccurrenceIds); }
};
} // namespace

class TestPushMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test so settings and user directories stay out of the real user's.
    void initTestCase() { test::isolateUserDirs(); }

    // With no title or body of its own, both come from the data: an ocorrencia with tipo disparo
    // gives "Disparo de alarme" and body "cliente_nome — descricao", another tipo gives
    // "Ocorrência pendente" with only the client name, and a non-string kind gives "KORVA" and an
    // empty body.
    void titlesAndBodies_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("alarm")
            << R"({"kind":"ocorrencia","tipo":"disparo","cliente_nome":"Padaria","descricao":"Zona 3"})"
            << "Disparo de alarme"
            << "Padaria — Zona 3";
        QTest::newRow("other occurrence")
            << R"({"kind":"ocorrencia","tipo":"panico","cliente_nome":"Padaria"})"
            << "Ocorrência pendente"
            << "Padaria";
        QTest::newRow("activation") << R"({"kind":"ativacao","descricao":"Central armada"})"
                                    << "Ativação"
                                    << "Central armada";
        QTest::newRow("event") << R"({"kind":"event"})"
                               << "Evento crítico"
                               << "";
        QTest::newRow("other kind") << R"({"kind":5})"
                                    << "KORVA"
                                    << "";
    }
    void titlesAndBodies() {
        QFETCH(QString, data);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // The first member takes the data; the two empty braces leave title and body empty so both
        // are derived.
        PushMessage message{json::parse(data.toStdString()), {}, {}};
        QCOMPARE(FcmService::titleFor(message), title);
        QCOMPARE(FcmService::bodyFor(message), body);
        // Once title and body are set, they are returned as given, whatever the data says.
        message.title = QStringLiteral("Título");
        message.body = QStringLiteral("Corpo");
        QCOMPARE(FcmService::titleFor(message), QStringLiteral("Título"));
        QCOMPARE(FcmService::bodyFor(message), QStringLiteral("Corpo"));
    }

    // A background alarm push must start the siren loop, record the occurrence id and show a
    // notification whose id is derived from the numeric occurrence, although the id arrives as the
    // text "31".
    void backgroundAlarmPushStartsTheSiren() {
        Fixture f;
        FcmService fcm(f.settings, f.alerts);
        const PushMessage message{
            json{{"kind", "ocorrencia"}, {"tipo", "disparo"}, {"ocorrencia_id", "31"}}, {}, {}};

        test::runTask(fcm.showBackgroundMessage(message));

        QVERIFY(f.alerts.loopActive());
        QCOMPARE(f.ids(), QStringList{QStringLiteral("31")});
        // QTRY_VERIFY retries until the notification shows up, since it is posted after the task
        // returns.
        QTRY_VERIFY(!f.fake.notifier->log.isEmpty());
        QCOMPARE(f.fake.notifier->log.first().title, QStringLiteral("Disparo de alarme"));
        QCOMPARE(f.fake.notifier->log.first().id, AlertService::ocorrenciaNotificationId(31));
    }

    // The id arrives as the number 31 and still removes the stored text "31"; with no id left the
    // loop stops, and the notifier may only have cancelled, never shown.
    void resolvingTheLastStoredIdStopsAndShowsNothing() {
        Fixture f;
        FcmService fcm(f.settings, f.alerts);
        f.settings.setTextList(SettingsKeys::activeOccurrenceIds, {QStringLiteral("31")});
        // Starts the loop beforehand so the test can see the resolution stop it.
        test::runTask(f.alerts.startOcorrenciaLoop(std::nullopt));

        test::runTask(fcm.showBackgroundMessage(
            {json{{"kind", "ocorrencia_status"}, {"status", "resolvida"}, {"ocorrencia_id", 31}}, {}, {}}));

        QVERIFY(f.ids().isEmpty());
        QVERIFY(!f.alerts.loopActive());
        for (const auto& entry : std::as_const(f.fake.notifier->log))
            QCOMPARE(entry.op, QStringLiteral("cancel"));
    }

    // With the notification preference off and force false, the id is still stored but no
    // notification is shown and no loop starts.
    void pushRespectsTheNotificationPreferenceWithoutForce() {
        Fixture f;
        FcmService fcm(f.settings, f.alerts);
        f.settings.setFlag(SettingsKeys::alertNotif, false);
        test::runTask(fcm.showMessage({json{{"kind", "ocorrencia"}, {"ocorrencia_id", 4}}, {}, {}}, false));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("4")}); // still recorded
        QVERIFY(f.fake.notifier->log.isEmpty());
        QVERIFY(!f.alerts.loopActive());
    }

    // The monitor reads ids from a nested payload object: id 8 sent twice is stored once, "9" as
    // text is added, and the loop keeps running while any id is left.
    void backgroundMonitorBookkeeping() {
        Fixture f;
        BackgroundMonitorService monitor(f.settings, f.alerts);
        const json ocorrencia = {{"kind", "ocorrencia"}, {"payload", {{"ocorrencia_id", 8}}}};
        test::runTask(monitor.handleMessage(ocorrencia));
        test::runTask(monitor.handleMessage(ocorrencia));
        test::runTask(monitor.handleMessage({{"kind", "ocorrencia"}, {"payload", {{"ocorrencia_id", "9"}}}}));
        QCOMPARE(f.ids(), QStringList({QStringLiteral("8"), QStringLiteral("9")})); // no duplicate
        QVERIFY(f.alerts.loopActive());

        test::runTask(monitor.handleMessage(
            {{"kind", "ocorrencia_status"}, {"payload", {{"status", "resolvida"}, {"ocorrencia_id", 8}}}}));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("9")});
        QVERIFY(f.alerts.loopActive()); // one of two resolved

        test::runTask(monitor.handleMessage(
            {{"kind", "ocorrencia_status"}, {"payload", {{"status", "resolvida"}, {"ocorrencia_id", 9}}}}));
        QVERIFY(f.ids().isEmpty());
        QVERIFY(!f.alerts.loopActive());
    }

    // Rows give the two preferences and the expected effects: both on gives loop and notification,
    // sound only gives the loop without a notification, both off gives neither. The id is recorded
    // in every row.
    void backgroundMonitorPreferences_data() {
        QTest::addColumn<bool>("notif");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("notified");
        QTest::newRow("both on") << true << true << true << true;
        QTest::newRow("sound only") << false << true << true << false;
        QTest::newRow("both off") << false << false << false << false;
    }
    void backgroundMonitorPreferences() {
        QFETCH(bool, notif);
        QFETCH(bool, sound);
        QFETCH(bool, loop);
        QFETCH(bool, notified);
        Fixture f;
        f.settings.setFlag(SettingsKeys::alertNotif, notif);
        f.settings.setFlag(SettingsKeys::alertSound, sound);
        BackgroundMonitorService monitor(f.settings, f.alerts);

        test::runTask(monitor.handleMessage({{"kind", "ocorrencia"}, {"payload", {{"ocorrencia_id", 3}}}}));

        QCOMPARE(f.ids(), QStringList{QStringLiteral("3")});
        QCOMPARE(f.alerts.loopActive(), loop);
        // Lets pending events run so a notification posted after the task returns reaches the log
        // before it is checked.
        QTest::qWait(0);
        QCOMPARE(!f.fake.notifier->log.isEmpty(), notified);
    }
};

QTEST_GUILESS_MAIN(TestPushMessages)
#include "test_push_messages.moc"
