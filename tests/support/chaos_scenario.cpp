/*
 * Drives a seeded random scenario against a demo back end, with the console logged in as the
 * company's admin and a colleague's second API client on the same back end. Each round either lets
 * the operators act with the channel up and then drops the socket, or drops it straight away,
 * sometimes just after opening an occurrence. Chaos keeps its own model of what the operator
 * acknowledged, holds the lock of and put on hold. check waits for the console to go quiet and
 * compares its list and siren with the back end's open occurrences. The first recorded failure
 * ends the loop, and the ChaosResult counters feed summary.
 */
#include "chaos_scenario.h"

#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "config/settings_store.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <random>

namespace korva::test {

namespace {

using json = nlohmann::json;

// Company slug used for the admin login, for every opened occurrence and for finding the
// colleague's "operador" login.
const QString kEmpresa = QStringLiteral("central-sul");
// Far beyond what a slow (sanitizer) build needs to finish its reloads; a console that lost
// something never gets there, however long it is given.
constexpr int kQuietLimitMs = 15000;
// Holds end only when the scenario moves the back end's clock past them.
constexpr int kHoldMinutes = 30;

// Runs the event loop (sleeping while nothing happens) until `done` or the limit.
bool waitFor(const std::function<bool()>& done, int limitMs) {
    // A 1 ms timer quits the nested loop after each turn, so `done` is asked again at least every
    // millisecond even when no event arrives. The deadline is only looked at between turns, so one
    // turn can run past the limit. If `done` already holds, the loop never runs. With a limit of 1
    // and `done` always false, the loop usually runs once before the deadline has passed, which is
    // how check waits a single turn.
    QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        loop.exec();
    }
    return true;
}

// Formats ids for failure texts, e.g. {3, 7} gives "#3, #7"; an empty list gives "none".
QString idList(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return QStringLiteral("none");
    QStringList texts;
    for (const qint64 id : ids)
        texts << u'#' + QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// QSet order is unspecified. Sorting makes messages readable, and it makes pick(sorted(...))
// choose the same id for the same seed and the same set.
QList<qint64> sorted(const QSet<qint64>& ids) {
    QList<qint64> list = ids.values();
    std::sort(list.begin(), list.end());
    return list;
}

// One open occurrence as the back end lists it.
struct Aberta {
    qint64 id = 0;
    qint64 travadoPor = 0; // operator holding its lock, 0 when free
};

// One scenario run: the services fixture, the random source, the colleague's client, and the model
// that check compares against the back end.
class Chaos {
public:
    // Seeding from options.seed makes the random choices repeat for the same seed, which fail
    // prints. m_options and m_result are held by reference and must outlive the object, as they do
    // in runChaos. The colleague's settings use a temporary path of their own.
    Chaos(const ChaosOptions& options, ChaosResult& result)
        : m_options(options)
        , m_result(result)
        , m_rng(options.seed)
        , m_colleagueSettings(tempSettingsPath()) {}

    void run();

private:
    // Any recorded failure counts; each phase tests this, so nothing runs after the first failure.
    bool failed() const { return !m_result.failures.isEmpty(); }
    void fail(const QString& what);
    void note(const QString& what);
    // Uniform over 0 to below−1, so `below` must be at least 1; callers of pick return early on
    // empty lists.
    int roll(int below) { return int(std::uniform_int_distribution<int>(0, below - 1)(m_rng)); }
    // roll(100) gives 0 to 99, so chance(30) is true for 30 of the 100 values.
    bool chance(int percent) { return roll(100) < percent; }
    template <class T> T pick(const QList<T>& from) { return from.at(roll(int(from.size()))); }

    void start();
    // Judged on the back end's side: it holds no websocket client at all.
    bool socketDown() const { return f.demo.server.wsClientCount() == 0; }
    QList<Aberta> serverAbertas();
    QSet<qint64> consoleIds() const;
    // Between means the fake players and the alert service disagree: a looping player without an
    // active loop, or an active loop with no looping player.
    enum class Siren { Silent, Looping, Between };
    Siren siren() const;
    // Waits until the console is quiet and agrees with the back end; records what differs.
    bool check(const QString& when);

    void upPhase();
    void dropAndReconnect(bool settleFirst);
    void downPhase();
    bool reconnect();

    // What the back end and the operators do.
    void open(int count);
    void take();
    void conclude();
    // The operator concludes an occurrence he holds the lock of.
    void resolve(qint64 id, const QString& descricao);
    void hold();
    void backFromHold();
    void colleagueConcludes();
    void concludeEverything();

    const ChaosOptions& m_options;
    ChaosResult& m_result;
    std::mt19937_64 m_rng;
    ServicesFixture f;
    SettingsStore m_colleagueSettings;
    InMemoryCredentialStore m_colleagueCredentials;
    std::unique_ptr<ApiClient> m_colleague;
    qint64 m_me = 0;
    QList<qint64> m_clientes;
    // The model: occurrences the operator has acknowledged (listed when he last took one), those
    // he holds the lock of, those he put on hold.
    QSet<qint64> m_acknowledged;
    QSet<qint64> m_mine;
    QSet<qint64> m_onHold;
    // Used only to mark missing ids in the failure text as opened while down.
    QSet<qint64> m_createdWhileDown;
    // Requests the back end received and answered: tells on which side a request hangs.
    qint64 m_serverReceived = 0;
    qint64 m_serverAnswered = 0;
    // What happened since the last check, for the failure's description.
    QStringList m_trail;
    // Current round, set by run's loop and printed by fail.
    int m_drop = 0;
};

// Includes the round, the total rounds and the seed, so a failing run can be started again with
// the same seed.
void Chaos::fail(const QString& what) {
    const QString text = QStringLiteral("drop %1 of %2 (seed %3): %4")
                             .arg(m_drop)
                             .arg(m_options.drops)
                             .arg(m_options.seed)
                             .arg(what);
    m_result.failures << text;
    note(QStringLiteral("FAILED: ") + text);
}

// Without a log callback, notes are dropped.
void Chaos::note(const QString& what) {
    if (m_options.log)
        m_options.log(what);
}

void Chaos::start() {
    // Every request the back end logs counts as received.
    QObject::connect(&f.demo.server, &demo::DemoServer::requestLogged, [this] { ++m_serverReceived; });
    QObject::connect(&f.demo.server, &demo::DemoServer::requestHandled,
                     [this](const QByteArray&, const QString& path, int) {
                         // Paths under /_sim/ are left out of the answered count.
                         m_serverAnswered += !path.startsWith(QLatin1String("/_sim/"));
                     });
    const demo::DemoLogin admin = f.demo.server.demoLogin(kEmpresa, QStringLiteral("admin"));
    // The base URL is put in the environment only around the login call and removed right after
    // it.
    qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
    runTask(f.services->login(admin.login, admin.senha, admin.empresaSlug));
    qunsetenv("KORVA_BASE_URL");
    m_me = f.services->me()->id;
    // The channel must open first; then the fake clock passes upCheckDelay, and `connected` is
    // read once, without waiting.
    if (!waitFor([this] { return f.services->ws().socketOpen(); }, kQuietLimitMs))
        return fail(QStringLiteral("the channel did not open after login"));
    f.clock.advance(WebSocketService::upCheckDelay);
    if (!f.services->ws().connected())
        return fail(QStringLiteral("the channel did not come up after login"));

    // A colleague at another console, with stores of his own.
    m_colleague =
        runTask(ApiClient::create(f.demo.network.get(), &m_colleagueSettings, &m_colleagueCredentials));
    m_colleague->setBaseUrl(f.demo.server.baseUrl());
    const QList<demo::DemoLogin> logins = f.demo.server.demoLogins();
    // The colleague signs in with every login of this company named "operador" that the demo
    // server lists.
    for (int i = 0; i < logins.size(); ++i) {
        if (logins[i].empresaSlug == kEmpresa && logins[i].login == QLatin1String("operador"))
            f.demo.signIn(*m_colleague, i);
    }
    // What the dashboard loads when it opens.
    runTask(f.services->reloadCompanyState());
    for (const ClienteModel& cliente : runTask(f.services->fetchClientes()))
        m_clientes << cliente.id;
    if (m_clientes.isEmpty())
        fail(QStringLiteral("the demo company has no clients"));
}

// Asks through the colleague's client rather than the console's. A null or non-integer
// operador_travado_id becomes 0, meaning free. json::parse throws on a body that is not JSON; run
// catches that as a failure.
QList<Aberta> Chaos::serverAbertas() {
    const ApiResponse response = runTask(m_colleague->get(QStringLiteral("/ocorrencias?status=aberta")));
    QList<Aberta> abertas;
    for (const json& item : json::parse(response.body.toStdString())) {
        const json& lock = item.at("operador_travado_id");
        abertas.append({item.at("id").get<qint64>(), lock.is_number_integer() ? lock.get<qint64>() : 0});
    }
    return abertas;
}

QSet<qint64> Chaos::consoleIds() const {
    QSet<qint64> ids;
    for (const OcorrenciaModel& ocorrencia : f.services->ocorrencias())
        ids.insert(ocorrencia.id);
    return ids;
}

// Looping counts when any sounding player loops; only when that agrees with the alert service's
// loop flag is the state Looping or Silent.
Chaos::Siren Chaos::siren() const {
    bool looping = false;
    for (const FakeAudioPlayer* player : f.fake.audio->sounding())
        looping = looping || player->looping();
    if (looping && f.alerts->loopActive())
        return Siren::Looping;
    if (!looping && !f.alerts->loopActive())
        return Siren::Silent;
    return Siren::Between;
}

// Example: the back end has 4, 5 and 9 open and the model acknowledged 4 and 5, so pendentes is
// {9} and the siren must loop. Waits up to kQuietLimitMs for no pending console requests, the same
// ids and that siren, then requires the ids and siren to stay so for five one-turn waits.
bool Chaos::check(const QString& when) {
    if (failed())
        return false;
    QSet<qint64> abertas;
    for (const Aberta& aberta : serverAbertas())
        abertas.insert(aberta.id);
    QSet<qint64> pendentes; // open and not acknowledged: the siren's reason
    for (const qint64 id : std::as_const(abertas)) {
        if (!m_acknowledged.contains(id))
            pendentes.insert(id);
    }
    const Siren wanted = pendentes.isEmpty() ? Siren::Silent : Siren::Looping;
    const auto agrees = [&] {
        return f.services->api().pendingRequests() == 0 && consoleIds() == abertas && siren() == wanted;
    };
    QElapsedTimer waited;
    waited.start();
    bool ok = waitFor(agrees, kQuietLimitMs);
    // Recorded even when the wait fails, so the summary shows how close slow builds come to the
    // limit.
    m_result.longestQuietWaitMs = std::max(m_result.longestQuietWaitMs, waited.elapsed());
    // And stays so for a few turns of the loop: no answer still on its way undoes it. (The back
    // end's keepalive may start reloads of other lists meanwhile.)
    const auto holds = [&] { return consoleIds() == abertas && siren() == wanted; };
    // These turns no longer require zero pending requests; only the list and the siren must hold.
    for (int turn = 0; ok && turn < 5; ++turn) {
        waitFor([] { return false; }, 1);
        ok = holds();
    }
    ++m_result.checks;
    if (!ok) {
        // Builds one message from every kind of mismatch found, so a single failure shows all of
        // them together.
        const QSet<qint64> listed = consoleIds();
        QStringList problems;
        const QSet<qint64> missing = abertas - listed;
        const QSet<qint64> stale = listed - abertas;
        if (!missing.isEmpty()) {
            QStringList ids;
            for (const qint64 id : sorted(missing))
                ids << u'#' + QString::number(id) +
                           (m_createdWhileDown.contains(id) ? QStringLiteral(" (opened while down)")
                                                            : QString());
            problems << QStringLiteral("not listed though open: ") + ids.join(QStringLiteral(", "));
        }
        if (!stale.isEmpty())
            problems << QStringLiteral("listed though no longer open: ") + idList(sorted(stale));
        const Siren now = siren();
        if (now != wanted)
            problems << QStringLiteral("siren %1, should be %2 (unacknowledged: %3)")
                            .arg(now == Siren::Looping  ? QStringLiteral("looping")
                                 : now == Siren::Silent ? QStringLiteral("silent")
                                                        : QStringLiteral("half started"),
                                 wanted == Siren::Looping ? QStringLiteral("looping")
                                                          : QStringLiteral("silent"),
                                 idList(sorted(pendentes)));
        if (f.services->api().pendingRequests() != 0) {
            QStringList replies;
            // Lists the unfinished replies; any operation other than GET is labelled POST.
            for (const QNetworkReply* reply : f.demo.network->findChildren<QNetworkReply*>()) {
                if (!reply->isFinished())
                    replies << (reply->operation() == QNetworkAccessManager::GetOperation
                                    ? QStringLiteral("GET ")
                                    : QStringLiteral("POST ")) +
                                   reply->url().path();
            }
            problems << QStringLiteral(
                            "%1 requests still in flight (%2; the back end has %3 received and not answered)")
                            .arg(f.services->api().pendingRequests())
                            .arg(replies.join(QStringLiteral(", ")))
                            .arg(m_serverReceived - m_serverAnswered);
        }
        fail(when + QStringLiteral(": ") + problems.join(QStringLiteral("; ")) +
             QStringLiteral(". Since the last check: ") +
             (m_trail.isEmpty() ? QStringLiteral("nothing") : m_trail.join(QStringLiteral(", "))));
        return false;
    }
    // The trail covers only events since the last passing check.
    m_trail.clear();
    // Each passing check counts toward exactly one of sirenOn and sirenOff.
    ++(wanted == Siren::Looping ? m_result.sirenOn : m_result.sirenOff);
    m_result.emptyList += abertas.isEmpty();
    // Locks of occurrences no longer open went with them.
    m_mine &= abertas;
    return true;
}

// socketDown is read before each opening, so each occurrence is marked by the channel state at
// that moment. An id of 0 stops the loop with a failure.
void Chaos::open(int count) {
    for (int i = 0; i < count; ++i) {
        const bool down = socketDown();
        const qint64 id = f.demo.server.abrirOcorrencia(kEmpresa, pick(m_clientes));
        if (id == 0)
            return fail(QStringLiteral("the back end opened no occurrence"));
        ++m_result.created;
        m_trail
            << QStringLiteral("#%1 opened%2").arg(id).arg(down ? QStringLiteral(" while down") : QString());
        if (down) {
            ++m_result.createdWhileDown;
            m_createdWhileDown.insert(id);
        }
    }
}

// Only occurrences that are free or already locked by this operator can be taken. Acknowledging
// marks everything the console lists at that moment, which the siren check then treats as heard.
// The lock is taken after the alarm is acknowledged.
void Chaos::take() {
    QList<qint64> livres;
    for (const OcorrenciaModel& o : f.services->ocorrencias()) {
        if (!o.operador_travado_id || *o.operador_travado_id == m_me)
            livres << o.id;
    }
    if (livres.isEmpty())
        return;
    const qint64 id = pick(livres);
    // "Atender" covers the list the operator sees and the occurrence opened.
    f.services->atenderOcorrenciaAlarm(id);
    m_acknowledged = consoleIds();
    m_acknowledged.insert(id);
    runTask(f.services->travarOcorrencia(int(id)));
    m_mine.insert(id);
    ++m_result.taken;
    m_trail << QStringLiteral("#%1 taken (acknowledged: %2)").arg(id).arg(idList(sorted(m_acknowledged)));
}

void Chaos::conclude() {
    if (m_mine.isEmpty())
        return;
    // Sorted so that the seed alone decides which held occurrence is chosen.
    const qint64 id = pick(sorted(m_mine));
    resolve(id, QStringLiteral("Falso alarme, cliente avisado"));
    m_trail << QStringLiteral("#%1 concluded").arg(id);
}

// Updates the model after the three calls: the occurrence is neither locked by the operator nor
// acknowledged any more.
void Chaos::resolve(qint64 id, const QString& descricao) {
    // As the occurrence screen does: conclude, forget the alert, give the lock back on leaving.
    runTask(f.services->resolverOcorrencia(int(id), descricao, QString()));
    f.services->clearAlerta();
    runTask(f.services->liberarOcorrencia(int(id)));
    m_mine.remove(id);
    m_acknowledged.remove(id);
    ++m_result.concluded;
}

// Puts one of the operator's occurrences on hold for kHoldMinutes and releases its lock, so it
// comes back unlocked.
void Chaos::hold() {
    if (m_mine.isEmpty())
        return;
    const qint64 id = pick(sorted(m_mine));
    runTask(f.services->esperaOcorrencia(int(id), kHoldMinutes, QStringLiteral("Aguardando o cliente")));
    runTask(f.services->liberarOcorrencia(int(id)));
    m_mine.remove(id);
    // Back in the queue it is a new alarm.
    m_acknowledged.remove(id);
    m_onHold.insert(id);
    ++m_result.held;
    m_trail << QStringLiteral("#%1 put on hold").arg(id);
}

// Every held occurrence returns at once: the back end's clock moves kHoldMinutes × 60 + 1, that is
// 1801, one past the hold length. socketDown is read before the clock moves.
void Chaos::backFromHold() {
    if (m_onHold.isEmpty())
        return;
    m_result.backFromHold += int(m_onHold.size());
    if (socketDown())
        m_result.backFromHoldWhileDown += int(m_onHold.size());
    m_trail << QStringLiteral("%1 back from hold%2")
                   .arg(idList(sorted(m_onHold)), socketDown() ? QStringLiteral(" while down") : QString());
    f.demo.server.advanceClock(qint64(kHoldMinutes) * 60 + 1);
    m_onHold.clear();
}

// Only occurrences the back end shows unlocked are chosen. The colleague locks without forcing and
// then resolves. The id leaves the acknowledged set, and a later check expects it gone from the
// console.
void Chaos::colleagueConcludes() {
    QList<qint64> livres;
    for (const Aberta& aberta : serverAbertas()) {
        if (aberta.travadoPor == 0)
            livres << aberta.id;
    }
    if (livres.isEmpty())
        return;
    const qint64 id = pick(livres);
    const QString base = QStringLiteral("/ocorrencias/%1/").arg(id);
    const json travar = {{"forcar", false}};
    const json resolver = {{"descricao", "Cliente confirmou o disparo acidental"}};
    runTask(m_colleague->post(base + QStringLiteral("travar"), travar));
    runTask(m_colleague->post(base + QStringLiteral("resolver"), resolver));
    m_acknowledged.remove(id);
    ++m_result.concludedElsewhere;
    m_result.concludedWhileDown += socketDown();
    m_trail << QStringLiteral("#%1 concluded by a colleague%2")
                   .arg(id)
                   .arg(socketDown() ? QStringLiteral(" while down") : QString());
}

// Acknowledges everything listed, then locks each occurrence with the second argument true and
// resolves it.
void Chaos::concludeEverything() {
    m_trail << QStringLiteral("everything taken and concluded");
    f.services->atenderOcorrenciaAlarm();
    m_acknowledged = consoleIds();
    // A copy: the reloads after each conclusion replace the list.
    const QList<OcorrenciaModel> abertas = f.services->ocorrencias();
    for (const OcorrenciaModel& o : abertas) {
        runTask(f.services->travarOcorrencia(int(o.id), true));
        ++m_result.taken;
        resolve(o.id, QStringLiteral("Teste de sirene"));
    }
}

// Waits for the console's requests to finish first, but its result is ignored; a later check
// reports anything still pending.
void Chaos::upPhase() {
    // The operator acts on what the console shows once its reloads are done.
    waitFor([this] { return f.services->api().pendingRequests() == 0; }, kQuietLimitMs);
    // A long queue gets worked rather than fed.
    const bool busy = f.services->ocorrencias().size() > 8;
    // Bands out of 100: 0–29 open one or two, 30–49 take, 50–69 conclude, 70–84 hold, 85–94
    // colleague concludes, 95–99 conclude everything. Example: 62 takes first when the operator
    // holds no lock, then concludes.
    const int dice = roll(100);
    if (dice < (busy ? 0 : 30)) {
        open(1 + roll(2));
    } else if (dice < 50) {
        take();
    } else if (dice < 70) {
        if (m_mine.isEmpty())
            take();
        conclude();
    } else if (dice < 85) {
        if (m_mine.isEmpty())
            take();
        hold();
    } else if (dice < 95) {
        colleagueConcludes();
    } else {
        concludeEverything();
    }
    check(QStringLiteral("after the operators acted with the channel up"));
}

// Runs while the socket is down. With something on hold, 60 out of 100 rolls only bring it back.
// Otherwise opening (45 in 100) and a colleague's conclusion (12 in 100) are rolled independently,
// so both, either or neither may happen.
void Chaos::downPhase() {
    // Mostly alone, so that nothing else sounds for it.
    if (!m_onHold.isEmpty() && chance(60))
        return backFromHold();
    if (chance(45))
        open(1 + roll(2));
    if (chance(12))
        colleagueConcludes();
}

// The console must first notice the drop; downPhase then acts while it has no socket. The fake
// clock jumps to the next attempt, or stays put if that time has passed. The channel counts as
// back only when it is connected and the back end holds exactly one client.
bool Chaos::reconnect() {
    WebSocketService& ws = f.services->ws();
    if (!waitFor([&ws] { return ws.reconnectPending(); }, kQuietLimitMs)) {
        fail(QStringLiteral("the console did not notice that its socket was closed"));
        return false;
    }
    downPhase();
    if (failed())
        return false;
    // The back-off delay passes on the fake clock.
    const std::optional<QDateTime> due = ws.nextAttemptAt();
    if (!due) {
        fail(QStringLiteral("a reconnection was pending without a time"));
        return false;
    }
    f.clock.advance(std::chrono::milliseconds(std::max<qint64>(0, f.clock.now().msecsTo(*due))));
    if (!waitFor([&ws] { return ws.socketOpen(); }, kQuietLimitMs)) {
        fail(QStringLiteral("the socket did not open again after its delay"));
        return false;
    }
    f.clock.advance(WebSocketService::upCheckDelay);
    if (!waitFor([&ws, this] { return ws.connected() && f.demo.server.wsClientCount() == 1; },
                 kQuietLimitMs)) {
        fail(QStringLiteral("the channel did not come up again"));
        return false;
    }
    return true;
}

// Requires the console's socket to be held first. Without settling, one occurrence is opened just
// before the drop, so its push and reloads may still be on their way.
void Chaos::dropAndReconnect(bool settleFirst) {
    if (!waitFor([this] { return f.demo.server.wsClientCount() == 1; }, kQuietLimitMs))
        return fail(QStringLiteral("the back end does not hold the console's socket"));
    if (!settleFirst) {
        // Dropped while a push and its reloads may still be on their way.
        open(1);
    }
    m_trail << QStringLiteral("socket dropped");
    f.demo.server.dropSockets();
    if (!waitFor([this] { return socketDown(); }, kQuietLimitMs))
        return fail(QStringLiteral("the back end kept the socket"));
    if (!reconnect())
        return;
    // Counted only when the reconnection succeeded.
    ++m_result.drops;
}

// Per round: rolls 0–59 act with the channel up and then drop after settling; 60–84 drop after
// settling; 85–99 drop with an occurrence just opened. After the reconnection, 80 in 100 rounds
// are checked, and the last round always is. Exceptions from any operation become failures, which
// end the loop.
void Chaos::run() {
    start();
    if (failed() || !check(QStringLiteral("after login")))
        return;
    for (m_drop = 1; m_drop <= m_options.drops && !failed(); ++m_drop) {
        try {
            const int mode = roll(100);
            if (mode < 60) {
                upPhase();
                if (!failed())
                    dropAndReconnect(true);
            } else {
                dropAndReconnect(mode < 85);
            }
            // Now and then the next drop comes while the reconnection's reloads are under way.
            if (!failed() && (chance(80) || m_drop == m_options.drops))
                check(QStringLiteral("after the reconnection"));
        } catch (const std::exception& error) {
            fail(QStringLiteral("an operation failed: ") + QString::fromUtf8(error.what()));
        }
        // A progress note every 50 rounds, written only while no failure has been recorded.
        if (m_drop % 50 == 0 && !failed())
            note(QStringLiteral("%1 drops; %2 occurrences opened, %3 of them while the socket was down")
                     .arg(m_drop)
                     .arg(m_result.created)
                     .arg(m_result.createdWhileDown));
    }
}

} // namespace

// Fifteen placeholders, filled in order by the chained arg calls.
QString ChaosResult::summary() const {
    return QStringLiteral(
               "%1 drops of the socket; %2 occurrences opened by the back end (%3 while the console "
               "had no socket); %4 taken, %5 concluded by the operator, %6 by a colleague (%7 while "
               "the socket was down); %8 put on hold, %9 back from hold (%10 while down); %11 quiet "
               "moments checked: siren looping at %12, silent at %13 (%14 with nothing open); longest wait "
               "for a quiet "
               "console %15 ms")
        .arg(drops)
        .arg(created)
        .arg(createdWhileDown)
        .arg(taken)
        .arg(concluded)
        .arg(concludedElsewhere)
        .arg(concludedWhileDown)
        .arg(held)
        .arg(backFromHold)
        .arg(backFromHoldWhileDown)
        .arg(checks)
        .arg(sirenOn)
        .arg(sirenOff)
        .arg(emptyList)
        .arg(longestQuietWaitMs);
}

// The result lives here and Chaos writes into it by reference; it is returned once run ends,
// whether or not anything failed.
ChaosResult runChaos(const ChaosOptions& options) {
    ChaosResult result;
    Chaos chaos(options, result);
    chaos.run();
    return result;
}

} // namespace korva::test
