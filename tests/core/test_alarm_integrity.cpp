// No alarm is silent, late or lost: acknowledgement scope, malformed messages, session races, locks,
// storms, a refused session and a lost server.
#include "app_state/app_services.h"
#include "config/settings_store.h"
#include "platform/audio_player.h"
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
using namespace std::chrono_literals;
using korva::test::ServicesFixture;
using json = nlohmann::json;

namespace {

const QString kEmpresa = QStringLiteral("central-sul");

// Signs in as the console does (operator record, channel) and waits until the channel is up.
void loginAs(ServicesFixture& f, const QString& login = QStringLiteral("admin")) {
    const demo::DemoLogin who = f.demo.server.demoLogin(kEmpresa, login);
    qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
    test::runTask(f.services->login(who.login, who.senha, who.empresaSlug));
    qunsetenv("KORVA_BASE_URL");
    QVERIFY(QTest::qWaitFor([&f] { return f.services->ws().socketOpen(); }));
    f.clock.advance(WebSocketService::upCheckDelay);
    QVERIFY(f.services->ws().connected());
}

void receive(ServicesFixture& f, const char* kind, json payload) {
    f.services->onWsNotification(WsNotification{QString::fromLatin1(kind), std::move(payload)});
}

QByteArray abertas(std::initializer_list<int> ids) {
    json list = json::array();
    for (const int id : ids)
        list.push_back({{"id", id}, {"status", "aberta"}});
    return QByteArray::fromStdString(list.dump());
}

bool played(ServicesFixture& f, const QString& source) {
    for (const test::FakeAudio::Play& play : f.fake.audio->plays) {
        if (play.source == source)
            return true;
    }
    return false;
}

int notificationsShown(ServicesFixture& f, int id) {
    int count = 0;
    for (const test::FakeNotifier::Entry& entry : f.fake.notifier->log)
        count += entry.op == QLatin1String("show") && entry.id == id;
    return count;
}

qint64 umCliente(ServicesFixture& f) {
    const QList<ClienteModel> clientes = test::runTask(f.services->fetchClientes());
    return clientes.isEmpty() ? 0 : clientes.first().id;
}

} // namespace

class TestAlarmIntegrity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    // The acknowledgement covers the occurrences open when it was given, each until it leaves the
    // queue: one found only by a reload (a poll, a message lost in an outage), or one back from a
    // hold that ended while the channel was down, sounds again.
    void acknowledgementCoversWhatWasOpen_data() {
        QTest::addColumn<QList<QByteArray>>("reloads");
        QTest::addColumn<bool>("sounds");
        QTest::newRow("same occurrences") << QList<QByteArray>{abertas({7, 9})} << false;
        QTest::newRow("one of them gone") << QList<QByteArray>{abertas({9})} << false;
        QTest::newRow("all of them gone") << QList<QByteArray>{abertas({})} << false;
        QTest::newRow("a new one found by the reload") << QList<QByteArray>{abertas({7, 9, 8})} << true;
        QTest::newRow("one back after it left the queue")
            << QList<QByteArray>{abertas({9}), abertas({7, 9})} << true;
    }
    void acknowledgementCoversWhatWasOpen() {
        QFETCH(QList<QByteArray>, reloads);
        QFETCH(bool, sounds);
        ServicesFixture f;
        f.signIn();
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({7, 9}));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        QVERIFY(f.alerts->loopActive());
        f.services->atenderOcorrenciaAlarm();
        QVERIFY(!f.alerts->loopActive());

        for (const QByteArray& reloaded : reloads) {
            f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, reloaded);
            test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        }
        // The siren's start is decided before the reload returns (the loop counts as active at once).
        QCOMPARE(f.alerts->loopActive(), sounds);
        QCOMPARE(f.services->alarmeAtendido(), !sounds && !f.services->ocorrencias().isEmpty());
    }

    // An alert that arrived after the list was loaded has not been shown yet: opening (or being
    // prompted for) another occurrence does not silence it; opening that alert does.
    void acknowledgementCoversTheOpenedOneOnlyOfNewAlerts_data() {
        QTest::addColumn<qint64>("opened");
        QTest::addColumn<bool>("sounds");
        QTest::newRow("another occurrence from the queue") << qint64(5) << true;
        QTest::newRow("the new alert itself") << qint64(9) << false;
        QTest::newRow("no occurrence named") << qint64(0) << true;
    }
    void acknowledgementCoversTheOpenedOneOnlyOfNewAlerts() {
        QFETCH(qint64, opened);
        QFETCH(bool, sounds);
        ServicesFixture f;
        f.signIn();
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({5}));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        // The reload the message asks for is slow: #9 is not listed yet.
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 2, 400);
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 2, 200, abertas({5, 9}));
        receive(f, "ocorrencia", {{"ocorrencia_id", 9}});
        QVERIFY(f.alerts->loopActive());

        f.services->atenderOcorrenciaAlarm(opened ? std::optional<qint64>(opened) : std::nullopt);
        QCOMPARE(f.alerts->loopActive(), sounds);
        QCOMPARE(f.services->alarmeAtendido(), !sounds);
        // The reload lists #9: still sounding only if nobody saw it.
        QTRY_COMPARE(f.services->ocorrencias().size(), 2);
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        QCOMPARE(f.alerts->loopActive(), sounds);
    }

    // A list asked for before the acknowledgement cannot say that an acknowledged occurrence left:
    // its late answer does not make that occurrence sound again at the next reload.
    void aListOlderThanTheAcknowledgementDoesNotRenewIt() {
        ServicesFixture f;
        f.signIn();
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({7, 9}));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({9}));
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 1, 300);
        f.demo.server.clearRequestLog();
        QCoro::Task<QList<OcorrenciaModel>> older = f.services->fetchOcorrencias(QStringLiteral("aberta"));
        QTRY_VERIFY(!f.demo.server.requestLog().isEmpty());
        f.services->atenderOcorrenciaAlarm();
        test::runTask(std::move(older));

        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({7, 9}));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        QVERIFY(!f.alerts->loopActive());
        QVERIFY(f.services->alarmeAtendido());
    }

    // A new occurrence breaks the acknowledgement; once it is gone without the operator (concluded
    // or held at another console), the acknowledged ones left do not keep the siren going.
    void acknowledgementHoldsAgainWhenTheNewOneIsGone_data() {
        QTest::addColumn<bool>("concludedElsewhere"); // else: a reload no longer lists it
        QTest::newRow("concluded at another console") << true;
        QTest::newRow("gone from the next list") << false;
    }
    void acknowledgementHoldsAgainWhenTheNewOneIsGone() {
        QFETCH(bool, concludedElsewhere);
        ServicesFixture f;
        f.signIn();
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, abertas({7}));
        test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        f.services->atenderOcorrenciaAlarm();

        // Both occurrence lists and the dashboard are reloaded for the new one.
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 2, 200, abertas({7, 8}));
        f.demo.server.respondNext("GET", QStringLiteral("/dashboard"), 1, 200, "{}");
        receive(f, "ocorrencia", {{"ocorrencia_id", 8}});
        QTRY_COMPARE(f.services->ocorrencias().size(), 2);
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        QVERIFY(f.alerts->loopActive());
        QVERIFY(!f.services->alarmeAtendido());

        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 2, 200, abertas({7}));
        f.demo.server.respondNext("GET", QStringLiteral("/dashboard"), 1, 200, "{}");
        if (concludedElsewhere)
            receive(f, "ocorrencia_status", {{"ocorrencia_id", 8}, {"status", "resolvida"}});
        else
            test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        QTRY_COMPARE(f.services->ocorrencias().size(), 1);
        QTRY_VERIFY(!f.alerts->loopActive());
        QVERIFY(f.services->alarmeAtendido());
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        QVERIFY(!f.alerts->loopActive());
    }

    void acknowledgementEndsWithTheCompanyOrSession_data() {
        QTest::addColumn<bool>("logout");
        QTest::newRow("company switch") << false;
        QTest::newRow("logout") << true;
    }
    void acknowledgementEndsWithTheCompanyOrSession() {
        QFETCH(bool, logout);
        ServicesFixture f;
        loginAs(f, QStringLiteral("super"));
        receive(f, "ocorrencia", {{"ocorrencia_id", 999001}});
        f.services->atenderOcorrenciaAlarm(999001);
        QVERIFY(f.services->alarmeAtendido());
        if (logout) {
            test::runTask(f.services->logout());
        } else {
            int outra = 0;
            for (const json& empresa : test::runTask(f.services->fetchEmpresas())) {
                if (empresa.at("slug") == "vigilancia-norte")
                    outra = empresa.at("id").get<int>();
            }
            test::runTask(f.services->switchEmpresa(outra));
        }
        QVERIFY(!f.services->alarmeAtendido());
        QVERIFY(!f.services->alertaAtual());
    }

    // Only the provisional record needs a readable id; the siren and the reloads never depend on
    // the message being well formed.
    void malformedOcorrenciaStillAlarms_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<qint64>("alerta"); // 0: no provisional record
        QTest::newRow("id as text") << R"({"ocorrencia_id":"42","nivel":"normal"})" << qint64(42);
        QTest::newRow("id unreadable") << R"({"ocorrencia_id":"quarenta"})" << qint64(0);
        QTest::newRow("id as a fraction") << R"({"ocorrencia_id":4.5})" << qint64(0);
        QTest::newRow("texts of other types")
            << R"({"ocorrencia_id":43,"nivel":3,"tipo":[],"cliente_nome":{}})" << qint64(43);
    }
    void malformedOcorrenciaStillAlarms() {
        QFETCH(QString, payload);
        QFETCH(qint64, alerta);
        ServicesFixture f;
        f.signIn();
        f.demo.server.clearRequestLog();
        receive(f, "ocorrencia", json::parse(payload.toStdString()));
        QVERIFY(f.alerts->loopActive());
        QCOMPARE(f.services->alertaAtual().has_value(), alerta != 0);
        if (alerta) {
            QCOMPARE(f.services->alertaAtual()->id, alerta);
            QVERIFY(f.services->alertaAtivo());
            QVERIFY(!f.services->alertaAtual()->nivel.isEmpty());
        }
        QTRY_VERIFY(f.demo.server.requestCount(QStringLiteral("/ocorrencias")) >= 2);
        QTRY_VERIFY(f.demo.server.requestCount(QStringLiteral("/dashboard")) >= 1);
    }

    // Logout while a reload is on its way and messages keep coming: the late answer is dropped,
    // nothing sounds on the login screen and the next operator sees nothing of this session.
    void logoutDropsWhatArrivesLater() {
        ServicesFixture f;
        loginAs(f);
        receive(f, "ocorrencia", {{"ocorrencia_id", 999002}});
        QVERIFY(f.alerts->loopActive());
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 1, 300);
        detach(withoutResult(f.services->fetchOcorrencias(QStringLiteral("aberta"))), "late reload");
        QTRY_COMPARE(f.services->api().pendingRequests(), 1);

        test::runTask(f.services->logout());
        QTRY_COMPARE(f.demo.server.wsClientCount(), 0);
        f.demo.server.pushWs(QStringLiteral("ocorrencia"), {{"ocorrencia_id", 999003}});
        QTRY_COMPARE(f.services->api().pendingRequests(), 0); // the delayed answer came back

        QVERIFY(!f.alerts->loopActive());
        QVERIFY(f.services->ocorrencias().isEmpty());
        QVERIFY(!f.services->alertaAtual());
        QVERIFY(!f.services->alertaAtivo());
        QVERIFY(!f.services->dashboard());
        QVERIFY(!f.services->ws().connected());
    }

    // Locks this console holds go back at logout, while the tokens still work.
    void locksGoBackAtLogout() {
        ServicesFixture f;
        loginAs(f);
        const QList<OcorrenciaModel> lista =
            test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        qint64 id = 0;
        for (const OcorrenciaModel& o : lista) {
            if (!o.operador_travado_id)
                id = o.id;
        }
        QVERIFY(id > 0);
        test::runTask(f.services->travarOcorrencia(int(id)));
        QVERIFY(f.services->holdsLock(id));

        test::runTask(f.services->logout());
        QVERIFY(!f.services->hasHeldLocks());

        // A colleague finds it free.
        loginAs(f, QStringLiteral("operador"));
        const OcorrenciaModel depois = test::runTask(f.services->fetchOcorrencia(int(id)));
        QVERIFY(!depois.operador_travado_id);
    }

    // A conclusion or hold the server accepted is reported as done even when the reloads after it
    // fail; those only bring the lists up to date.
    void actionOutcomeIsTheActionsOwn_data() {
        QTest::addColumn<bool>("conclude");
        QTest::newRow("conclude") << true;
        QTest::newRow("hold") << false;
    }
    void actionOutcomeIsTheActionsOwn() {
        QFETCH(bool, conclude);
        ServicesFixture f;
        f.signIn();
        const QList<OcorrenciaModel> lista =
            test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        const auto livre = std::find_if(lista.cbegin(), lista.cend(),
                                        [](const OcorrenciaModel& o) { return !o.operador_travado_id; });
        QVERIFY(livre != lista.cend());
        const int id = int(livre->id);
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 4, 500, R"({"detail":"falhou"})");
        f.demo.server.respondNext("GET", QStringLiteral("/dashboard"), 2, 500, R"({"detail":"falhou"})");
        QString failed;
        try {
            if (conclude)
                test::runTask(f.services->resolverOcorrencia(id, QStringLiteral("Cliente confirmou"),
                                                             QStringLiteral("teste")));
            else
                test::runTask(f.services->esperaOcorrencia(id, 10, QString()));
        } catch (const std::exception& error) {
            failed = QString::fromUtf8(error.what());
        }
        QCOMPARE(failed, QString());
        if (conclude) // taken out of the list by the action itself
            QVERIFY(std::none_of(f.services->ocorrencias().cbegin(), f.services->ocorrencias().cend(),
                                 [id](const OcorrenciaModel& o) { return o.id == id; }));
    }

    // A list asked for before a conclusion answers after it: the concluded occurrence must not come
    // back (nor sound) in between.
    void aListOlderThanAConclusionDoesNotBringItBack() {
        ServicesFixture f;
        f.signIn();
        const QList<OcorrenciaModel> lista =
            test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")));
        const auto livre = std::find_if(lista.cbegin(), lista.cend(),
                                        [](const OcorrenciaModel& o) { return !o.operador_travado_id; });
        QVERIFY(livre != lista.cend());
        const qint64 id = livre->id;
        const auto listed = [&f, id] {
            return std::any_of(f.services->ocorrencias().cbegin(), f.services->ocorrencias().cend(),
                               [id](const OcorrenciaModel& o) { return o.id == id; });
        };
        bool concluded = false;
        bool cameBack = false;
        connect(f.services.get(), &AppServices::changed, this,
                [&] { cameBack = cameBack || (concluded && listed()); });

        // The older request leaves first; its answer (the list as it was, the occurrence still open)
        // is held by the server until after the conclusion.
        const QByteArray antes =
            test::runTask(f.services->api().get(QStringLiteral("/ocorrencias?status=aberta"))).body;
        f.demo.server.respondNext("GET", QStringLiteral("/ocorrencias"), 1, 200, antes);
        f.demo.server.delayNext("GET", QStringLiteral("/ocorrencias"), 1, 300);
        f.demo.server.clearRequestLog();
        QCoro::Task<QList<OcorrenciaModel>> older = f.services->fetchOcorrencias(QStringLiteral("aberta"));
        QTRY_VERIFY(!f.demo.server.requestLog().isEmpty());
        const QString descricao = QStringLiteral("Cliente confirmou");
        const QString motivo = QStringLiteral("teste");
        auto concluir = [](AppServices& app, int id, QString d, QString m, bool& done) -> QCoro::Task<> {
            co_await app.resolverOcorrencia(id, d, m);
            done = true;
        };
        bool done = false;
        QCoro::Task<> conclusao = concluir(*f.services, int(id), descricao, motivo, done);
        concluded = true;
        try {
            test::runTask(std::move(older));
            test::runTask(std::move(conclusao));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QVERIFY(done);
        QVERIFY(!cameBack);
        QVERIFY(!listed());
    }

    // A storm of panel events does not bury an occurrence: the reloads of the events are merged,
    // and the occurrence is listed and sounding.
    void stormOfEventsThenAnOccurrence() {
        ServicesFixture f;
        loginAs(f);
        const qint64 cliente = umCliente(f);
        QVERIFY(cliente > 0);
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        f.demo.server.clearRequestLog();
        for (int i = 0; i < 1000; ++i)
            f.demo.server.pushWs(QStringLiteral("event"),
                                 {{"codigo_cid", "1602"}, {"descricao", "Teste periódico"}});
        const qint64 id = f.demo.server.abrirOcorrencia(kEmpresa, cliente);
        QVERIFY(id > 0);

        QTRY_VERIFY(f.alerts->loopActive());
        QTRY_VERIFY(std::any_of(f.services->ocorrencias().cbegin(), f.services->ocorrencias().cend(),
                                [id](const OcorrenciaModel& o) { return o.id == id; }));
        QTRY_COMPARE(f.services->api().pendingRequests(), 0);
        // One load in flight and one pending at any time: a handful, not a thousand.
        QVERIFY2(f.demo.server.requestCount(QStringLiteral("/eventos")) <= 6,
                 qPrintable(QString::number(f.demo.server.requestCount(QStringLiteral("/eventos")))));
    }

    // The server refuses the session (restarted, revoked): the operator is logged out and told
    // why; the login screen keeps company and login; nothing sounds.
    void refusedSessionEndsWithAMessage() {
        ServicesFixture f;
        loginAs(f);
        receive(f, "ocorrencia", {{"ocorrencia_id", 999004}});
        QVERIFY(f.alerts->loopActive());
        QSignalSpy expired(f.services.get(), &AppServices::sessionExpired);
        f.demo.server.revokeSessions();
        bool failed = false;
        try {
            test::runTask(f.services->fetchDashboard());
        } catch (const ApiException&) {
            failed = true;
        }
        QVERIFY(failed);
        QTRY_COMPARE(expired.size(), 1);
        QCOMPARE(expired.first().first().toString(), QStringLiteral("Sua sessão expirou. Entre novamente."));
        QVERIFY(!f.services->isLoggedIn());
        QVERIFY(!f.services->me());
        QVERIFY(!f.alerts->loopActive());
        QCOMPARE(f.demo.settings->text(SettingsKeys::login), QStringLiteral("admin"));
        QCOMPARE(f.demo.settings->text(SettingsKeys::empresaSlug), kEmpresa);
    }

    // A restart while the server is out of reach keeps the session for the next try.
    void restoreKeepsTheTokensWhileTheServerIsAway() {
        ServicesFixture f;
        f.signIn();
        // Its front answers 503 (another address would be another server, not this one away).
        f.demo.server.respondNext("GET", QStringLiteral("/auth/me"), 1, 503,
                                  R"({"detail":"Serviço indisponível."})");
        QCOMPARE(test::runTask(f.services->tryRestoreSession()),
                 AppServices::RestoreResult::ServerUnavailable);
        QVERIFY(f.services->isLoggedIn());
        QVERIFY(f.services->api().refreshToken());

        QCOMPARE(test::runTask(f.services->tryRestoreSession()), AppServices::RestoreResult::Restored);
        QVERIFY(f.services->me());
    }

    // Down for a minute: a tone of its own (never the siren), the taskbar and a notification,
    // again every minute; all of it ends when the channel is back.
    void lostServerIsHeard() {
        ServicesFixture f;
        loginAs(f);
        const QString base = f.demo.server.baseUrl();
        const QString tone = AudioPlayer::connectionLostResource();
        const int id = AlertService::conexaoPerdidaNotificationId;
        f.services->api().setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        f.demo.server.dropSockets();
        QTRY_VERIFY(!f.services->ws().connected());

        f.clock.advance(AppServices::lossAlertDelay - 1s);
        QVERIFY(!played(f, tone));
        f.clock.advance(1s);
        QTRY_VERIFY(played(f, tone));
        QTRY_COMPARE(notificationsShown(f, id), 1);
        QVERIFY(f.fake.notifier->attentionRequests >= 1);
        QVERIFY(!f.alerts->loopActive()); // not the siren
        f.clock.advance(AppServices::lossAlertDelay);
        QTRY_COMPARE(notificationsShown(f, id), 2);

        f.services->api().setBaseUrl(base);
        for (int i = 0; i < 4 && !f.services->ws().connected(); ++i) {
            f.clock.advance(15s);
            if (QTest::qWaitFor([&f] { return f.services->ws().socketOpen(); }, 2000))
                f.clock.advance(WebSocketService::upCheckDelay);
        }
        QVERIFY(f.services->ws().connected());
        QVERIFY(std::any_of(f.fake.notifier->log.cbegin(), f.fake.notifier->log.cend(),
                            [id](const test::FakeNotifier::Entry& e) {
                                return e.op == QLatin1String("cancel") && e.id == id;
                            }));
    }
};

QTEST_GUILESS_MAIN(TestAlarmIntegrity)
#include "test_alarm_integrity.moc"
