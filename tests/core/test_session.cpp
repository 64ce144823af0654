// Login, session restore, company switch and logout against the demo back end.
#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "errors.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QTest>

using namespace korva;
using korva::test::ServicesFixture;

namespace {

// A token of the stored session.
std::optional<QString> stored(ServicesFixture& f, std::optional<QString> StoredSession::*token) {
    // Reads the session credential and decodes it; nothing stored or undecodable gives nullopt.
    const std::optional<QString> text =
        f.demo.credentials->value(QString::fromLatin1(CredentialKeys::session));
    const std::optional<StoredSession> session = text ? StoredSession::decode(*text) : std::nullopt;
    // The pointer-to-member picks which token to return, access or refresh.
    return session ? (*session).*token : std::nullopt;
}

// The stored session without its access token, as a run that kept only the refresh token.
void dropStoredAccessToken(ServicesFixture& f) {
    const QString key = QString::fromLatin1(CredentialKeys::session);
    std::optional<StoredSession> session =
        StoredSession::decode(f.demo.credentials->value(key).value_or(QString()));
    QVERIFY(session && session->refresh);
    // Re-encoding without the access token leaves only the refresh token stored.
    session->access.reset();
    f.demo.credentials->setValue(key, session->encode());
}

// A keychain that refuses what it is told to: writes, or deletes; after a refused delete it keeps
// what is written in memory for the rest of the run, as the system keychain store does.
class RefusingStore : public CredentialStore {
public:
    // Wraps another store and forwards to it until a refused delete; refuseDeletes defaults to
    // true.
    explicit RefusingStore(std::shared_ptr<CredentialStore> inner, bool refuseDeletes = true)
        : refuseDeletes(refuseDeletes)
        , m_inner(std::move(inner)) {}
    // After a refused delete, reads come from memory, so the inner store's copy is no longer read
    // in this run.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (m_inMemory)
            co_return co_await m_memory.read(key);
        co_return co_await m_inner->read(key);
    }
    // A refused write throws before anything is written; otherwise it goes to memory once a delete
    // was refused, leaving the inner copy as it was.
    QCoro::Task<> write(QString key, QString value) override {
        if (refuseWrites)
            throw KorvaError(QStringLiteral("O chaveiro do sistema recusou a gravação."));
        if (m_inMemory)
            co_await m_memory.write(key, value);
        else
            co_await m_inner->write(key, value);
    }
    // Switches to memory before throwing, so the inner copy stays while later reads and writes in
    // this run bypass it.
    QCoro::Task<> remove(QString key) override {
        if (refuseDeletes) {
            m_inMemory = true;
            throw KorvaError(
                QStringLiteral("Não foi possível apagar a sessão salva no chaveiro do sistema."));
        }
        co_await m_inner->remove(key);
    }
    bool storesAcrossRuns() const override { return !m_inMemory; }
    // Public so a test can change them after the store is in use, as the keychain row does with
    // refuseWrites.
    bool refuseDeletes;
    bool refuseWrites = false;

private:
    std::shared_ptr<CredentialStore> m_inner;
    InMemoryCredentialStore m_memory;
    bool m_inMemory = false;
};

// Builds a second AppServices over the fixture's settings, network, clock and alerts with the
// given credential store, as a new run of the program finding the same stored data.
std::unique_ptr<AppServices> restart(ServicesFixture& f, std::shared_ptr<CredentialStore> credentials) {
    AppServices::Dependencies same;
    same.settings = f.demo.settings;
    same.credentials = std::move(credentials);
    same.network = f.demo.network;
    same.clock = &f.clock;
    same.alerts = f.alerts.get();
    // As the fixture's own: reloads start at once (the fake clock does not move by itself).
    same.burstReloadGap = {};
    auto services = test::runTask(AppServices::create(std::move(same)));
    services->api().setBaseUrl(f.demo.server.baseUrl());
    return services;
}

// Returns the id of the company with this slug from fetchEmpresas, or 0 when there is none, which
// callers check with > 0.
int empresaId(ServicesFixture& f, const char* slug) {
    for (const nlohmann::json& empresa : test::runTask(f.services->fetchEmpresas())) {
        if (empresa.at("slug") == slug)
            return empresa.at("id").get<int>();
    }
    return 0;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    // Login trims the login and trims and lowercases the company, so "  Central-SUL " is sent and
    // stored as "central-sul"; the first request is /auth/login without an Authorization header,
    // an access token is stored and fcm-status is asked once.
    void loginNormalisesTheCompanyAndOpensTheSession() {
        ServicesFixture f;
        // Set only around the login call and unset right after so later tests do not inherit it.
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8()); // login stores the default base URL
        const demo::DemoLogin who =
            f.demo.server.demoLogin(QStringLiteral("central-sul"), QStringLiteral("admin"));

        const OperadorModel me = test::runTask(
            f.services->login(QStringLiteral("  admin "), who.senha, QStringLiteral("  Central-SUL ")));
        qunsetenv("KORVA_BASE_URL");

        QCOMPARE(me.login, QStringLiteral("admin"));
        QVERIFY(f.services->me() && f.services->isLoggedIn());
        const demo::LoggedRequest sent = f.demo.server.requestLog().first();
        QCOMPARE(sent.path, QStringLiteral("/auth/login"));
        QVERIFY(!sent.hasHeader("Authorization"));
        const nlohmann::json body = nlohmann::json::parse(sent.body.toStdString());
        QCOMPARE(QString::fromStdString(body["empresa"].get<std::string>()), QStringLiteral("central-sul"));
        QCOMPARE(QString::fromStdString(body["login"].get<std::string>()), QStringLiteral("admin"));
        QCOMPARE(f.demo.settings->text(SettingsKeys::empresaSlug), QStringLiteral("central-sul"));
        QCOMPARE(f.demo.settings->text(SettingsKeys::login), QStringLiteral("admin"));
        QVERIFY(stored(f, &StoredSession::access));
        QCOMPARE(f.demo.server.requestCount(QStringLiteral("/auth/fcm-status")), 1);
        // The socket opens first; the channel counts as connected only after the fake clock is
        // moved past upCheckDelay.
        QTRY_VERIFY(f.services->ws().socketOpen());
        f.clock.advance(WebSocketService::upCheckDelay);
        QTRY_VERIFY(f.services->ws().connected());
    }

    // A rejected password throws ApiException with a message, opens no session and still stores
    // the login as typed.
    void wrongPasswordKeepsTheTypedCompanyAndLogin() {
        ServicesFixture f;
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
        QString message;
        try {
            test::runTask(f.services->login(QStringLiteral("admin"), QStringLiteral("errada"),
                                            QStringLiteral("central-sul")));
        } catch (const ApiException& error) {
            message = error.message();
        }
        qunsetenv("KORVA_BASE_URL");
        QVERIFY(!message.isEmpty());
        QVERIFY(!f.services->isLoggedIn());
        QCOMPARE(f.demo.settings->text(SettingsKeys::login), QStringLiteral("admin"));
    }

    void restoreWithOnlyARefreshTokenRefreshesFirst() {
        ServicesFixture f;
        f.signIn();
        // A new run that finds only the refresh token.
        dropStoredAccessToken(f);
        auto restarted = restart(f, f.demo.credentials);
        // Cleared after the restart so first() is the first request of the restore, which must be
        // the refresh.
        f.demo.server.clearRequestLog();

        QCOMPARE(test::runTask(restarted->tryRestoreSession()), AppServices::RestoreResult::Restored);
        QVERIFY(restarted->me());
        QCOMPARE(f.demo.server.requestLog().first().path, QStringLiteral("/auth/refresh"));
    }

    void failedRestoresLeaveNoTokens_data() {
        QTest::addColumn<bool>("withAccessToken");
        QTest::newRow("refresh token rejected") << false;
        QTest::newRow("me 401 and refresh fails") << true;
    }
    // Both ways a restore can fail: with no access token the refresh is refused; with one, the
    // expired token makes the operator lookup fail and then the refresh is refused. Either way
    // both stored tokens must be gone.
    void failedRestoresLeaveNoTokens() {
        QFETCH(bool, withAccessToken);
        ServicesFixture f;
        f.signIn();
        if (!withAccessToken)
            dropStoredAccessToken(f);
        auto restarted = restart(f, f.demo.credentials);
        f.demo.server.expireAccessTokens();
        // The next refresh answers 401, which is what ends both paths.
        f.demo.server.respondNext("POST", QStringLiteral("/auth/refresh"), 1, 401,
                                  R"({"detail":"Sessão expirada"})");

        QCOMPARE(test::runTask(restarted->tryRestoreSession()), AppServices::RestoreResult::NoSession);
        QVERIFY(!restarted->me());
        QVERIFY(!restarted->isLoggedIn());
        QVERIFY(!stored(f, &StoredSession::access));
        QVERIFY(!stored(f, &StoredSession::refresh));
    }

    // A logout whose stored copy cannot be deleted still ends the session, says so, and the copy
    // is never used again; the next login stores a session that restores as usual.
    void aSessionThatCouldNotBeErasedIsNeverRestored() {
        ServicesFixture f;
        f.signIn();
        // The refusing store still reads the inner copy, so the session restores normally until
        // logout.
        auto refusing = restart(f, std::make_shared<RefusingStore>(f.demo.credentials));
        QCOMPARE(test::runTask(refusing->tryRestoreSession()), AppServices::RestoreResult::Restored);
        QString message;
        try {
            // logout throws because the delete is refused, yet the session must end and the
            // refresh token stays stored.
            test::runTask(refusing->logout());
        } catch (const KorvaError& error) {
            message = error.message();
        }
        QVERIFY(message.startsWith(QStringLiteral("Não foi possível apagar a sessão salva")));
        QVERIFY(!refusing->isLoggedIn() && !refusing->me());
        QVERIFY(stored(f, &StoredSession::refresh)); // still there

        // Another login in this run is kept in memory only: it does not make the stored copy of the
        // earlier session usable again.
        f.demo.signIn(refusing->api());
        // The flag lives in the shared settings, where the later runs below see it.
        QVERIFY(f.demo.settings->flag(SettingsKeys::storedSessionEnded));

        f.demo.server.clearRequestLog();
        auto next = restart(f, f.demo.credentials);
        // The next run over the plain store must not restore, and must send nothing at all, which
        // the empty request log after test::roundTrip shows.
        QCOMPARE(test::runTask(next->tryRestoreSession()), AppServices::RestoreResult::NoSession);
        test::roundTrip(f.demo.server);
        QVERIFY(f.demo.server.requestLog().isEmpty());

        // A fresh login in that run stores a new session, which the following run restores as
        // usual.
        f.demo.signIn(next->api());
        auto after = restart(f, f.demo.credentials);
        QCOMPARE(test::runTask(after->tryRestoreSession()), AppServices::RestoreResult::Restored);
    }

    // A session stored against one server is never sent to another (KORVA_BASE_URL changed): it
    // is not restored there, and still is against its own server.
    void aStoredSessionStaysWithItsServer() {
        ServicesFixture f;
        f.signIn();
        auto outro = restart(f, f.demo.credentials);
        // The stored session was saved for the demo server; pointing this run elsewhere gives
        // NoSession, loads no tokens into the client and leaves the stored refresh token for the
        // next run against the right server.
        outro->api().setBaseUrl(QStringLiteral("http://localhost:1"));
        QCOMPARE(test::runTask(outro->tryRestoreSession()), AppServices::RestoreResult::NoSession);
        QVERIFY(!outro->api().token() && !outro->api().refreshToken());
        QVERIFY(stored(f, &StoredSession::refresh));
        auto proprio = restart(f, f.demo.credentials);
        QCOMPARE(test::runTask(proprio->tryRestoreSession()), AppServices::RestoreResult::Restored);
    }

    // Plain http to another computer is refused before anything is sent, with the reason.
    void plainHttpElsewhereIsRefusedAtLogin() {
        // Plain http to a host other than this computer must fail at login before any request,
        // with a message naming the host.
        ServicesFixture f;
        qputenv("KORVA_BASE_URL", "http://192.0.2.10:8000");
        QString message;
        try {
            test::runTask(f.services->login(QStringLiteral("admin"), QStringLiteral("x"),
                                            QStringLiteral("central-sul")));
        } catch (const KorvaError& error) {
            message = error.message();
        }
        qunsetenv("KORVA_BASE_URL");
        QVERIFY2(message.startsWith(QStringLiteral("O servidor 192.0.2.10 usa http:// sem criptografia")),
                 qPrintable(message));
    }

    // With nothing stored, neither the restore nor the FCM status refresh may send a request.
    void restoreWithoutTokensSendsNothing() {
        ServicesFixture f;
        QCOMPARE(test::runTask(f.services->tryRestoreSession()), AppServices::RestoreResult::NoSession);
        test::runTask(f.services->refreshFcmStatus());
        QVERIFY(f.demo.server.requestLog().isEmpty());
    }

    // A super login switched to another company takes the new slug in memory and settings, clears
    // the clients and the current alert, and keeps the blocked IP list until it is fetched again.
    // Logout then stores the login's own company and login, drops the active ids and both tokens,
    // and leaves the channel neither connected nor waiting to reconnect.
    void switchResetsTheCompanyAndLogoutStoresTheHomeCompany() {
        ServicesFixture f;
        const demo::DemoLogin super =
            f.demo.server.demoLogin(QStringLiteral("central-sul"), QStringLiteral("super"));
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
        test::runTask(f.services->login(super.login, super.senha, super.empresaSlug));
        qunsetenv("KORVA_BASE_URL");
        f.demo.server.respondNext("GET", QStringLiteral("/conexoes/bloqueados/lista"), 1, 200,
                                  R"([{"id":1,"ip":"10.1.1.1"}])");
        test::runTask(f.services->fetchIpsBloqueados());
        f.demo.server.respondNext("GET", QStringLiteral("/clientes"), 1, 200, R"([{"id":1}])");
        test::runTask(f.services->fetchClientes());

        const int outra = empresaId(f, "vigilancia-norte");
        QVERIFY(outra > 0);
        test::runTask(f.services->switchEmpresa(outra));

        QCOMPARE(f.services->me()->empresa_slug, QStringLiteral("vigilancia-norte"));
        QCOMPARE(f.demo.settings->text(SettingsKeys::empresaSlug), QStringLiteral("vigilancia-norte"));
        QVERIFY(f.services->clientes().isEmpty());
        QCOMPARE(f.services->ipsBloqueados().size(), 1); // kept until fetched again
        QVERIFY(!f.services->alertaAtual());

        test::runTask(f.services->logout());

        QVERIFY(!f.services->me() && !f.services->isLoggedIn());
        QCOMPARE(f.demo.settings->text(SettingsKeys::empresaSlug), QStringLiteral("central-sul"));
        QCOMPARE(f.demo.settings->text(SettingsKeys::login), QStringLiteral("super"));
        QVERIFY(!f.demo.settings->contains(SettingsKeys::activeOccurrenceIds));
        QVERIFY(!stored(f, &StoredSession::access) && !stored(f, &StoredSession::refresh));
        QVERIFY(!f.services->ws().connected() && !f.services->ws().reconnectPending());
    }

    // A switch that fails once the back end has answered: an unusable answer changes nothing; any
    // later failure leaves the console in the new company with its channel reopened. The channel is
    // never shown up without a socket, and the locks went back under the previous company's token.
    void switchFailingHalfwayLeavesAWorkingChannel_data() {
        // Each row names where the switch fails and the company the console works in afterwards:
        // an answer without a token changes nothing, while a refused keychain write or a failed
        // operator lookup comes after the switch took effect.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("empresa"); // where the console works afterwards
        QTest::newRow("answer without a token") << "token"
                                                << "central-sul";
        QTest::newRow("keychain refuses the write") << "keychain"
                                                    << "vigilancia-norte";
        QTest::newRow("operator record fails") << "me"
                                               << "vigilancia-norte";
    }
    void switchFailingHalfwayLeavesAWorkingChannel() {
        QFETCH(QString, failure);
        QFETCH(QString, empresa);
        ServicesFixture f;
        // Deletes are allowed so logout-style erasing works; only writes are refused, and only in
        // the keychain row.
        auto keychain = std::make_shared<RefusingStore>(f.demo.credentials, false);
        f.services = restart(f, keychain);
        const demo::DemoLogin super =
            f.demo.server.demoLogin(QStringLiteral("central-sul"), QStringLiteral("super"));
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
        test::runTask(f.services->login(super.login, super.senha, super.empresaSlug));
        qunsetenv("KORVA_BASE_URL");
        QTRY_VERIFY(f.services->ws().socketOpen());
        f.clock.advance(WebSocketService::upCheckDelay);
        QVERIFY(f.services->ws().connected());
        // Opens an occurrence for the first client and locks it, so the switch has a lock to
        // release first.
        const qint64 ocorrencia = f.demo.server.abrirOcorrencia(
            QStringLiteral("central-sul"), test::runTask(f.services->fetchClientes()).first().id);
        test::runTask(f.services->travarOcorrencia(int(ocorrencia)));
        const int outra = empresaId(f, "vigilancia-norte");

        if (failure == QLatin1String("token"))
            f.demo.server.respondNext("POST", QStringLiteral("/auth/switch-empresa"), 1, 200,
                                      R"({"empresa_slug":"vigilancia-norte"})");
        keychain->refuseWrites = failure == QLatin1String("keychain");
        if (failure == QLatin1String("me"))
            f.demo.server.respondNext("GET", QStringLiteral("/auth/me"), 1, 500, R"({"detail":"falhou"})");
        f.demo.server.clearRequestLog();
        QVERIFY_THROWS_EXCEPTION(KorvaError, test::runTask(f.services->switchEmpresa(outra)));

        // In every row the lock is gone afterwards.
        QVERIFY(!f.services->holdsLock(ocorrencia));
        const QList<demo::LoggedRequest> log = f.demo.server.requestLog();
        // Index of the first logged request with this path, or -1 when none was sent.
        const auto sentAt = [&log](const QString& path) {
            for (qsizetype i = 0; i < log.size(); ++i) {
                if (log.at(i).path == path)
                    return i;
            }
            return qsizetype(-1);
        };
        const qsizetype liberada = sentAt(QStringLiteral("/ocorrencias/%1/liberar").arg(ocorrencia));
        // The release must have been sent, and before the switch request, so it went under the
        // previous company's token.
        QVERIFY(liberada >= 0 && liberada < sentAt(QStringLiteral("/auth/switch-empresa")));
        // With bools, connected <= socketOpen fails only when connected is true and socketOpen
        // false, so the channel is never shown up without a socket.
        QVERIFY(f.services->ws().connected() <= f.services->ws().socketOpen());
        QTRY_VERIFY(f.services->ws().socketOpen());
        f.clock.advance(WebSocketService::upCheckDelay);
        QVERIFY(f.services->ws().connected());
        // The operator record now names the company the console ended in, the row's expected one.
        QCOMPARE(test::runTask(f.services->fetchMe()).empresa_slug, empresa);
    }

    void logoutStopsTheSoundBeforeTheTokensGo() {
        ServicesFixture f;
        f.signIn();
        test::runTask(f.alerts->startOcorrenciaLoop(std::nullopt));
        QVERIFY(f.alerts->loopActive());
        // Holds audio stops so logout is caught while waiting for the sound to end.
        f.fake.audio->hangStops = true;

        bool done = false;
        auto logout = [&]() -> QCoro::Task<> {
            co_await f.services->logout();
            done = true;
        };
        // Runs logout up to the held stop; done stays false and the session is still open, so the
        // tokens are kept until the sound stops.
        auto running = logout();
        QVERIFY(!done);
        QVERIFY(f.services->isLoggedIn()); // still waiting for the sound to stop
        // Once the stop is released, logout finishes, ending the session and the loop.
        f.fake.audio->releaseHeld();
        QTRY_VERIFY(done);
        QVERIFY(!f.services->isLoggedIn());
        QVERIFY(!f.alerts->loopActive());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
