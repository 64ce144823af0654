// When the occurrence siren sounds: real-time messages, reloads, acknowledgement, resolution.
#include "app_state/app_services.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace korva;
using korva::test::ServicesFixture;
using json = nlohmann::json;

namespace {

// Both occurrence lists and the dashboard answer with what a test prepared.
void answerReloads(ServicesFixture& f, const QByteArray& abertas, int times = 1) {
    // The open and the on-hold reloads share the path; both get the same list.
    f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 2 * times, 200, abertas);
    // Each reload round asks for the dashboard once, so one canned empty-object answer is queued
    // per round, matching the two list answers queued above.
    f.demo.server.respondNext("GET", QStringLiteral("/dashboard"), times, 200, "{}");
}

// Hands the message straight to the services' notification handler, skipping the connection, so
// the test decides exactly when it arrives.
void receive(ServicesFixture& f, const char* kind, json payload) {
    f.services->onWsNotification(WsNotification{QString::fromLatin1(kind), std::move(payload)});
}

// Wraps one open-list reload in a coroutine so a test can run it detached and poll the flag to
// learn when its answer has been applied.
QCoro::Task<> reloadOpen(AppServices* services, bool* done) {
    co_await services->fetchOcorrencias(QStringLiteral("aberta"));
    *done = true;
}

// Reads the fake audio layer rather than the alert service, so it tells what is actually playing,
// not what the service wants.
bool sirenLooping(ServicesFixture& f) {
    return f.fake.audio->sirenLooping();
}

} // namespace

// Drives AppServices with hand-fed real-time messages and canned server answers, then checks the
// current alert, the siren loop, the persisted active ids and the notifications that result.
class TestAlarmTracking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every slot, so settings written by these tests stay apart from the user's
    // own folders.
    void initTestCase() { test::isolateUserDirs(); }

    // A pushed occurrence must set the alert and ask for the loop synchronously, inside the
    // handler, and must not wait for the reload it starts.
    void newOccurrenceSoundsBeforeTheListIsReloaded() {
        ServicesFixture f;
        f.signIn();
        answerReloads(f, R"([{"id":7,"status":"aberta"}])");
        QSignalSpy changed(f.services.get(), &AppServices::changed);

        receive(f, "ocorrencia", {{"ocorrencia_id", 7}, {"cliente_nome", "Padaria Sol"}});

        // Asked for at once, before any reload answered.
        QVERIFY(f.alerts->loopActive());
        // The alert is built from the message alone; type and level are fixed for an "ocorrencia"
        // message.
        QVERIFY(f.services->alertaAtual() && f.services->alertaAtual()->id == 7);
        QCOMPARE(f.services->alertaAtual()->tipo, QStringLiteral("disparo"));
        QCOMPARE(f.services->alertaAtual()->nivel, QStringLiteral("atencao"));
        QVERIFY(f.services->alertaAtivo());
        // One message gives exactly one change signal, emitted before any reload has answered.
        QCOMPARE(changed.count(), 1);
        // Starting the audio is asynchronous, so the test waits for the fake player instead of
        // checking at once.
        QTRY_VERIFY(sirenLooping(f));
        // With no custom sound file configured, the first play is the built-in siren.
        QCOMPARE(f.fake.audio->plays.first().source, QStringLiteral("builtin"));
        // The reload returns it: the siren keeps playing.
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);
        // The message also reloads the dashboard, once.
        QTRY_COMPARE(f.demo.server.requestCount(QStringLiteral("/dashboard")), 1);
        QVERIFY(f.alerts->loopActive());
        // After the reload, the id of the open occurrence is persisted as text under the
        // active-occurrence setting.
        QCOMPARE(f.demo.settings->textList(SettingsKeys::activeOccurrenceIds),
                 QStringList{QStringLiteral("7")});
        // The notification carries the occurrence's id.
        QTRY_VERIFY(!f.fake.notifier->log.isEmpty());
        // The notification id is derived from the occurrence id by AlertService, so a later cancel
        // can target the same entry.
        QCOMPARE(f.fake.notifier->log.first().id, AlertService::ocorrenciaNotificationId(7));
    }

    // If the reload that the message triggers does not list the occurrence, the alert is dropped
    // and the siren stops.
    void reloadWithoutTheOccurrenceForgetsItAndStops() {
        ServicesFixture f;
        f.signIn();
        answerReloads(f, "[]");

        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});
        QVERIFY(f.alerts->loopActive());

        // QTRY waits for the reload answer; before it lands the alert is still set, as checked at
        // the top of this test.
        QTRY_VERIFY(!f.services->alertaAtual());
        QVERIFY(!f.services->alertaAtivo());
        QTRY_VERIFY(!f.alerts->loopActive());
    }

    // A reload requested before the message can answer after it; its stale empty list must not
    // clear the newer alert.
    void reloadStartedBeforeTheAlertKeepsIt() {
        ServicesFixture f;
        f.signIn();
        // A reload of the open list is on its way when the occurrence is pushed; it answers
        // without it. The reloads the message starts answer later, with it.
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, "[]");
        // The first list request is held 200 ms: the older reload answers with the empty list
        // queued above.
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 1, 200);
        // The next two list requests, the open and on-hold reloads that the message starts, are
        // held 600 ms, so they land after the older one.
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 2, 600);
        answerReloads(f, R"([{"id":7,"status":"aberta"}])");
        bool olderDone = false;
        // Detached so the reload is in flight while the message is handled; the flag reports when
        // it has finished.
        detach(reloadOpen(f.services.get(), &olderDone), "older reload");
        // Waiting for the request to reach the server fixes the order: older reload first, then
        // the message.
        QTRY_COMPARE(f.demo.server.requestCount(QStringLiteral("/ocorrencias")), 1);
        receive(f, "ocorrencia", {{"ocorrencia_id", 7}, {"cliente_nome", "Padaria Sol"}});
        QTRY_VERIFY(sirenLooping(f));

        // The older answer lands first: the alert and the siren stay.
        QTRY_VERIFY(olderDone);
        // The older answer did replace the list, yet the alert and the looping siren stay.
        QVERIFY(f.services->ocorrencias().isEmpty());
        QVERIFY(f.services->alertaAtual() && f.services->alertaAtual()->id == 7);
        QVERIFY(f.alerts->loopActive());
        QVERIFY(sirenLooping(f));
        // The newer reload lists it: still sounding.
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);
        QVERIFY(f.alerts->loopActive());
    }

    // With alert sound off, an occurrence still notifies and reloads but never starts a looping
    // play.
    void soundOffNotificationsOnGivesNoLoop() {
        ServicesFixture f;
        f.signIn();
        test::runTask(f.services->setAlertSoundEnabled(false));
        answerReloads(f, R"([{"id":7}])");

        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});

        QTRY_VERIFY(!f.fake.notifier->log.isEmpty());
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);
        QVERIFY(!f.alerts->loopActive());
        // Checks every recorded play, so a one-shot sound is allowed but no play may loop.
        for (const test::FakeAudio::Play& play : std::as_const(f.fake.audio->plays))
            QVERIFY(!play.loop);
    }

    // Acknowledging silences the siren until a different occurrence arrives; reloads that still
    // list open occurrences do not bring it back.
    void acknowledgementHoldsUntilTheNextOccurrence() {
        ServicesFixture f;
        f.signIn();
        // Three rounds queued: one for the first message, one for the manual reload and one for
        // the second message.
        answerReloads(f, R"([{"id":7}])", 3);
        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);

        f.services->atenderOcorrenciaAlarm();
        QVERIFY(f.services->alarmeAtendido());
        QVERIFY(!f.services->alertaAtivo());
        QTRY_VERIFY(!f.alerts->loopActive());

        // A reload that still has open occurrences does not restart it.
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        // A zero wait lets queued events run, so a loop restarted by the reload would show up
        // here.
        QTest::qWait(0);
        QVERIFY(!f.alerts->loopActive());

        // The next new occurrence does.
        receive(f, "ocorrencia", {{"ocorrencia_id", 8}});
        // A new occurrence clears the acknowledgement and sounds again synchronously.
        QVERIFY(!f.services->alarmeAtendido());
        QVERIFY(f.alerts->loopActive());
    }

    // The message may carry the occurrence id as a JSON integer or as a JSON string; both must
    // match occurrence 42.
    void resolvedStatusRemovesFromBothLists_data() {
        QTest::addColumn<QString>("id"); // as the message writes it
        QTest::newRow("integer") << QStringLiteral("42");
        QTest::newRow("text") << QStringLiteral("\"42\"");
    }
    void resolvedStatusRemovesFromBothLists() {
        QFETCH(QString, id);
        ServicesFixture f;
        f.signIn();
        // Both lists are fetched from the same path, so two answers are queued, one for the open
        // list and one for the on-hold list.
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 2, 200, R"([{"id":42},{"id":5}])");
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        test::runTask(f.services->fetchOcorrenciasEspera());
        answerReloads(f, R"([{"id":5}])");

        // Parsing the row text as JSON gives 42 as a number for the "integer" row and "42" as a
        // string for the "text" row.
        const json status = {{"status", "resolvida"}, {"ocorrencia_id", json::parse(id.toStdString())}};
        // Called directly and run to completion, so the checks below see the final state without
        // polling.
        test::runTask(f.services->handleOcorrenciaStatus(status));

        // Occurrence 42 left both lists, and the persisted active ids now hold only 5.
        QCOMPARE(f.services->ocorrencias().size(), 1);
        QCOMPARE(f.services->ocorrencias().first().id, 5);
        QCOMPARE(f.services->ocorrenciasEspera().size(), 1);
        QCOMPARE(f.demo.settings->textList(SettingsKeys::activeOccurrenceIds),
                 QStringList{QStringLiteral("5")});
        // The last notifier entry cancels the notification of the resolved occurrence.
        QCOMPARE(f.fake.notifier->log.last().op, QStringLiteral("cancel"));
        QCOMPARE(f.fake.notifier->log.last().id, AlertService::ocorrenciaNotificationId(42));
    }

    // A status other than resolved only emits the change signal; it neither edits the list nor
    // sends any request.
    void otherStatusesOnlyNotify() {
        ServicesFixture f;
        f.signIn();
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, R"([{"id":42}])");
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        // The request log is cleared so that only requests caused by the message are counted.
        f.demo.server.clearRequestLog();
        QSignalSpy changed(f.services.get(), &AppServices::changed);

        receive(f, "ocorrencia_status", {{"status", "espera"}, {"ocorrencia_id", 42}});

        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.services->ocorrencias().size(), 1);
        // One round trip gives any request the message might have started time to reach the server
        // before the log is counted.
        test::roundTrip(f.demo.server);
        QCOMPARE(f.demo.server.requestLog().size(), 0);
    }

    void resolvingTheLastOpenAlertStopsTheSiren_data() {
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("sounding") << false;
        QTest::newRow("acknowledged") << true;
    }
    // Resolving the only open occurrence through the service clears the alert, the
    // acknowledgement, the loop and the persisted ids, whether the alarm was sounding or already
    // acknowledged.
    void resolvingTheLastOpenAlertStopsTheSiren() {
        QFETCH(bool, acknowledged);
        ServicesFixture f;
        f.signIn();
        answerReloads(f, R"([{"id":7}])");
        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);
        QTRY_COMPARE(f.demo.server.requestCount(QStringLiteral("/dashboard")), 1);
        QVERIFY(f.alerts->loopActive());
        if (acknowledged)
            f.services->atenderOcorrenciaAlarm();

        f.demo.server.respondNext("POST", QStringLiteral("/ocorrencias/7/resolver"), 1, 200, "{}");
        // Enough empty answers are queued for the reloads that resolution starts.
        answerReloads(f, "[]", 2);
        test::runTask(f.services->resolverOcorrencia(7, QStringLiteral("Falso alarme"), QString()));

        // Checked without QTRY: all of this has happened by the time resolverOcorrencia completes.
        QVERIFY(!f.services->alertaAtual());
        QVERIFY(!f.services->alarmeAtendido());
        QVERIFY(!f.alerts->loopActive());
        QVERIFY(f.services->ocorrencias().isEmpty());
        QVERIFY(f.demo.settings->textList(SettingsKeys::activeOccurrenceIds).isEmpty());
    }

    // Which requests each message kind triggers; an unknown kind triggers none.
    void reloadsPerKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("keepalive") << QStringLiteral("keepalive")
                                   << QStringList{QStringLiteral("/conexoes"), QStringLiteral("/dashboard")};
        QTest::newRow("connection") << QStringLiteral("connection")
                                    << QStringList{QStringLiteral("/conexoes"), QStringLiteral("/dashboard")};
        QTest::newRow("lock") << QStringLiteral("ocorrencia_trava")
                              << QStringList{QStringLiteral("/ocorrencias")};
        QTest::newRow("event") << QStringLiteral("event") << QStringList{QStringLiteral("/eventos")};
        QTest::newRow("unknown kind") << QStringLiteral("novidade") << QStringList();
    }
    void reloadsPerKind() {
        QFETCH(QString, kind);
        QFETCH(QStringList, paths);
        ServicesFixture f;
        f.signIn();
        for (const QString& path : paths)
            f.demo.server.respondNext("GET", path, 1, 200, path == QLatin1String("/dashboard") ? "{}" : "[]");
        f.demo.server.clearRequestLog();
        QSignalSpy changed(f.services.get(), &AppServices::changed);

        f.services->onWsNotification(WsNotification{kind, json::object()});

        // Every kind, including the unknown one, emits the change signal once.
        QCOMPARE(changed.count(), 1); // every kind notifies
        // Waits for exactly as many requests as expected; their order is not fixed, so both lists
        // are sorted before comparing.
        QTRY_COMPARE(f.demo.server.requestLog().size(), int(paths.size()));
        QStringList seen;
        for (const demo::LoggedRequest& request : f.demo.server.requestLog())
            seen.append(request.path);
        seen.sort();
        QStringList expected = paths;
        expected.sort();
        QCOMPARE(seen, expected);
    }

    // A colleague's lock is known as soon as its message arrives, before the reload answers.
    void lockMessageMarksTheHolderAtOnce() {
        ServicesFixture f;
        f.signIn();
        // Two open occurrences; with neither locked, the one to handle next is 7.
        answerReloads(f, R"([{"id":7},{"id":8}])");
        receive(f, "ocorrencia", {{"ocorrencia_id", 8}});
        QTRY_COMPARE(f.services->ocorrencias().size(), 2);
        QCOMPARE(f.services->ocorrenciaParaAtender()->id, 7);
        // Checked before the event loop runs again: the reload has not answered yet.
        f.services->onWsNotification(WsNotification{QStringLiteral("ocorrencia_trava"),
                                                    {{"ocorrencia_id", 7},
                                                     {"operador_travado_id", 999},
                                                     {"operador_travado_nome", "Outro Operador"}}});
        // The lock is applied to the cached list inside the handler, before the reload answers.
        QCOMPARE(f.services->ocorrencias().first().operador_travado_nome,
                 std::optional<QString>(QStringLiteral("Outro Operador")));
        // Once 7 is locked by another operator, the next one to handle is 8.
        QCOMPARE(f.services->ocorrenciaParaAtender()->id, 8);

        // Given back; a malformed holder changes nothing.
        f.services->onWsNotification(WsNotification{
            QStringLiteral("ocorrencia_trava"), {{"ocorrencia_id", "7"}, {"operador_travado_id", nullptr}}});
        // A null holder unlocks the occurrence, and the id given as the string "7" still matches
        // occurrence 7.
        QCOMPARE(f.services->ocorrenciaParaAtender()->id, 7);
        f.services->onWsNotification(WsNotification{QStringLiteral("ocorrencia_trava"),
                                                    {{"ocorrencia_id", 7}, {"operador_travado_id", "x"}}});
        // A holder id that is not a number is ignored, so 7 stays free.
        QCOMPARE(f.services->ocorrenciaParaAtender()->id, 7);
    }

    // With sound, notification and haptics all off, a critical event only reloads the event list.
    void criticalEventWithEveryPreferenceOffOnlyReloads() {
        ServicesFixture f;
        f.signIn();
        test::runTask(f.services->setAlertSoundEnabled(false));
        test::runTask(f.services->setAlertNotifEnabled(false));
        test::runTask(f.services->setAlertHapticEnabled(false));
        f.demo.server.respondNext("GET", QStringLiteral("/eventos"), 1, 200,
                                  R"([{"id":1,"descricao":"Incêndio"}])");

        // The description names a fire, so the message is judged critical; the preferences alone
        // keep it silent.
        receive(f, "event", {{"codigo_cid", "1110"}, {"descricao", "Alarme de incêndio"}});

        QTRY_COMPARE(f.services->eventos().size(), 1);
        // Neither a play, nor a notification, nor a vibration is recorded.
        QVERIFY(f.fake.audio->plays.isEmpty());
        QVERIFY(f.fake.notifier->log.isEmpty());
        QCOMPARE(f.fake.haptics->impacts, 0);
    }

    // Turning sound off stops a running loop at once and persists the flag; turning it back on
    // resumes the siren while the occurrence is still open.
    void soundPreferenceStopsAndResumesTheSiren() {
        ServicesFixture f;
        f.signIn();
        answerReloads(f, R"([{"id":7}])");
        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);

        test::runTask(f.services->setAlertSoundEnabled(false));
        QVERIFY(!f.alerts->loopActive());
        QVERIFY(!f.demo.settings->flag(SettingsKeys::alertSound));

        test::runTask(f.services->setAlertSoundEnabled(true));
        // The restart is asynchronous, hence the QTRY.
        QTRY_VERIFY(f.alerts->loopActive());
    }

    // An empty stored path for the custom sound falls back to the built-in siren.
    void blankCustomPathPlaysTheBuiltInSiren() {
        ServicesFixture f;
        f.signIn();
        f.demo.settings->setText(SettingsKeys::alertSoundFile, QString());
        answerReloads(f, R"([{"id":7}])");

        receive(f, "ocorrencia", {{"ocorrencia_id", 7}});

        QTRY_VERIFY(sirenLooping(f));
        QCOMPARE(f.fake.audio->plays.first().source, QStringLiteral("builtin"));
    }
};

// Runs the slots with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestAlarmTracking)
#include "test_alarm_tracking.moc"
