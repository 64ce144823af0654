// korva-shift --operators N --alarms M [--minutes T | --seconds S] [--seed S]
//
// A monitoring centre's shift: the demo back end as a separate process, N consoles in this process
// (each its own AppServices, network access, in-memory session and offscreen main window, driven by
// an operator robot through the screens' own prompt, lock, conclusion and hold), and M alarms opened
// over the run: a quiet start, a storm (50 in 10 s), then a steady rate. Reports how fast alarms are
// taken, collisions, the sirens against what each operator acknowledged and who holds what, requests
// per console and memory; exits 1 when an alarm was concluded twice or a siren did not match. Linux
// only (/proc).
#include "app_state/app_services.h"
#include "config/credential_store.h"
#include "config/route_paths.h"
#include "config/settings_store.h"
#include "demo_server_process.h"
#include "headless_platform.h"
#include "platform/allocator.h"
#include "platform/clock.h"
#include "process_stats.h"
#include "services/alert_service.h"
#include "services/api_client.h"
#include "services/async.h"
#include "shell/main_window.h"
#include "shell/router.h"
#include "shell/theme.h"
#include "shell/ui_assets.h"
#include "shift_ledger.h"
#include "shift_robot.h"
#include "tool_process.h"
#include "wire_counter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QMap>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroNetworkReply>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>

using namespace korva;
using namespace korva::shift;

namespace {

// Defaults for a run; main overwrites all but the storm fields, server and drain defaults only
// from the command line, so the storm keeps 50 alarms in 10 s unless stormSize cuts it.
struct Options {
    int operators = 10;
    int alarms = 60;
    int seconds = 90;
    quint64 seed = 1;
    int restSeconds = 20;       // before the first alarm: the consoles at rest
    int stormAlarms = 50;       // the first alarms, in...
    int stormSeconds = 10;      // ...this long
    int drainLimitSeconds = 90; // after the last alarm, for the operators to finish
    QString server;
};

// The storm's requests are counted over its alarms and the reloads they cause.
constexpr int kStormWindowSeconds = 30;
// Every 200 ms the ledger gets which consoles' sirens are looping and how many operators sit
// waiting for a prompt.
constexpr int kSampleMs = 200;
// One panel report every 3 s, only while alarms are still being opened.
constexpr int kPanelEventEveryMs = 3000;

// The company of the shift's operators.
constexpr const char* kEmpresa = "central-sul";

// Outside the coroutines: GCC 12 does not take initializer lists of literals inside them.
const QStringList& alarmTypes() {
    // "disparo" is listed twice, so the uniform pick in openAlarms chooses it half the time and
    // each of the other two a quarter.
    static const QStringList tipos = {QStringLiteral("disparo"), QStringLiteral("disparo"),
                                      QStringLiteral("panico"), QStringLiteral("incendio")};
    return tipos;
}
// Tests and arming reports between the alarms, as panels send them all night.
const QStringList& panelReports() {
    // pushPanelEvents walks these in order, wrapping with n % 3.
    static const QStringList cids = {QStringLiteral("1602"), QStringLiteral("3401"), QStringLiteral("1401")};
    return cids;
}

// Members are destroyed in reverse order, so the robot goes first, then the window, and only then
// the services both of them hold references to; reordering the fields would break that.
struct Console {
    tools::HeadlessPlatform platform;
    std::unique_ptr<AlertService> alerts;
    std::shared_ptr<WireCounter> network;
    std::shared_ptr<SettingsStore> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ShiftRobot> robot;
};

// The test controls of the demo back end (/_sim/, loopback and key only).
class SimControl {
public:
    SimControl(QString baseUrl, QByteArray key)
        : m_baseUrl(std::move(baseUrl))
        , m_key(std::move(key)) {}

    // The answer's JSON; raises with the status when it is not a success.
    QCoro::Task<nlohmann::json> post(QString action, nlohmann::json body) {
        // For example, action "abrir-ocorrencia" posts to base URL + "/_sim/abrir-ocorrencia".
        QNetworkRequest request(QUrl(m_baseUrl + QStringLiteral("/_sim/") + action));
        request.setRawHeader("X-Sim-Key", m_key);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // The reply is owned here and deleted when the coroutine leaves, whether it returns or
        // throws.
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArray::fromStdString(body.dump())));
        co_await reply.get();
        // A reply without an HTTP status (a network error) reads as 0, which falls outside 2xx and
        // so raises like any other failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        if (status < 200 || status >= 300)
            throw std::runtime_error(QStringLiteral("/_sim/%1 answered %2: %3")
                                         .arg(action)
                                         .arg(status)
                                         .arg(QString::fromUtf8(answer))
                                         .toStdString());
        // Parsing with exceptions off gives a discarded value for a body that is not JSON; a
        // caller that then reads a key from it raises there instead.
        co_return nlohmann::json::parse(answer.toStdString(), nullptr, false);
    }

private:
    QString m_baseUrl;
    QByteArray m_key;
    // Its own access manager, not a console's WireCounter, so these control posts never show in
    // the per-console request rates.
    QNetworkAccessManager m_network;
};

class Shift {
public:
    // Members are initialised in declaration order; m_options comes before m_ledger, so the ledger
    // reads the moved-in operator count.
    Shift(Options options, tools::DemoServerProcess& server)
        : m_options(std::move(options))
        , m_server(server)
        , m_ledger(m_options.operators)
        , m_sim(server.baseUrl(), server.simKey())
        , m_random(m_options.seed) {
        // Every time in the run, the ledger's and the wire counters' included, is milliseconds
        // since this start.
        m_clock.start();
    }

    // Returns the process's exit code, 0 or 1, from report.
    QCoro::Task<int> run();

private:
    QCoro::Task<> startConsoles();
    QCoro::Task<> openAlarms();
    QCoro::Task<> pushPanelEvents();
    QCoro::Task<> pause(int ms) { co_await Clock::system().sleep(std::chrono::milliseconds(ms)); }
    qint64 now() const { return m_clock.elapsed(); }
    // A short run keeps at least half of its alarms for the steady part.
    int stormSize() const { return std::min(m_options.stormAlarms, std::max(1, m_options.alarms / 2)); }
    // Reports each console's siren state and the idle-operator count to the ledger; driven by the
    // sampler timer in run.
    void sample();
    // A message as one of the consoles received it (every console hears each one).
    void heard(const WsNotification& message);
    // The console whose operator has this id.
    std::optional<int> consoleOf(qint64 operadorId) const;
    // At the dashboard with nothing offered.
    int operatorsWithoutPrompt() const;
    // Nobody has an occurrence in hand (the away ones included).
    bool allOperatorsFree() const;
    // Prints the tables and returns 0 when the run passed, 1 otherwise.
    int report();
    // Requests of every console sent in [from, to), per console and minute, by endpoint.
    QMap<QString, double> ratePerConsole(qint64 from, qint64 to) const;

    // Moved in by the constructor; later members read from it.
    Options m_options;
    tools::DemoServerProcess& m_server;
    QElapsedTimer m_clock;
    ShiftLedger m_ledger;
    SimControl m_sim;
    std::mt19937_64 m_random;
    std::vector<std::unique_ptr<Console>> m_consoles;
    // Client ids of the company, read by the supervisor before any console starts; alarms and
    // panel events pick among them.
    QList<qint64> m_clientes;
    // Any entry here makes the exit code 1.
    QStringList m_errors;
    // Set at the end of openAlarms; ends the pushPanelEvents loop.
    bool m_alarmsDone = false;
    // The rest window [m_restFrom, m_restTo) and the storm start; 0 until run reaches them.
    qint64 m_restFrom = 0;
    qint64 m_restTo = 0;
    qint64 m_stormFrom = 0;
    double m_rssBeforeMb = 0;
    double m_rssPerConsoleMb = 0;
    // Filled only after the drain.
    int m_leftOpenWithOperatorsFree = 0;
};

// Builds and starts one console per operator in turn, each awaiting its own AppServices; robots
// are detached and signed in later, run waits for that.
QCoro::Task<> Shift::startConsoles() {
    // Only logins beginning "turno" are operators here; console i gets the i-th of them.
    const QList<tools::DemoServerProcess::Login> logins = m_server.logins();
    QList<tools::DemoServerProcess::Login> turno;
    for (const auto& login : logins) {
        if (login.login.startsWith(QLatin1String("turno")))
            turno << login;
    }
    if (turno.size() < m_options.operators)
        throw std::runtime_error("the demo back end seeded fewer shift operators than asked for");

    // Taken before any console exists; run divides the growth by the operator count.
    m_rssBeforeMb = tools::readStats().rssMb;
    for (int i = 0; i < m_options.operators; ++i) {
        auto console = std::make_unique<Console>();
        console->alerts = std::make_unique<AlertService>(console->platform.platform());
        // The counter timestamps with the shift's clock, so its entries compare directly with
        // m_restFrom and m_stormFrom.
        console->network = std::make_shared<WireCounter>(m_clock);
        // Each console's answers feed the ledger under its index.
        console->network->setAnswerHandler([this, i](qint64 id, const QString& action, int status) {
            const bool ok = status >= 200 && status < 300;
            // Locks are reported with any status, so a refused lock reaches the ledger too;
            // release, hold and conclusion only on 2xx.
            if (action == u"travar")
                m_ledger.lockAnswered(i, id, status, now());
            else if (ok && action == u"liberar")
                m_ledger.released(i, id, now());
            else if (ok && action == u"espera")
                m_ledger.held(i, id, now());
            else if (ok && action == u"resolver")
                m_ledger.concluded(i, id, now());
        });
        // One settings file per console, console-1.ini to console-N.ini.
        console->settings = std::make_shared<SettingsStore>(
            QDir::home().filePath(QStringLiteral("console-%1.ini").arg(i + 1)));
        // No tiles from the internet: the map is not part of a shift.
        console->settings->setText(SettingsKeys::mapTileUrl, QString());
        AppServices::Dependencies dependencies;
        dependencies.settings = console->settings;
        dependencies.credentials = std::make_shared<InMemoryCredentialStore>();
        dependencies.network = console->network;
        dependencies.alerts = console->alerts.get();
        console->services = co_await AppServices::create(std::move(dependencies));
        // Every console's notifications reach heard, so each broadcast arrives once per console.
        QObject::connect(console->services.get(), &AppServices::notificationReceived,
                         [this](const WsNotification& message) { heard(message); });
        console->window = std::make_unique<MainWindow>(*console->services, Clock::system());
        console->window->resize(1280, 800);
        console->window->router().start();
        console->window->show();
        console->robot =
            std::make_unique<ShiftRobot>(i, *console->window, *console->services, turno.at(i), m_ledger,
                                         m_clock, Behaviour{}, m_options.seed * 1000 + quint64(i));
        // Runs on its own; startConsoles goes on to the next console without waiting.
        detach(console->robot->run(), "shift operator");
        m_consoles.push_back(std::move(console));
    }
}

// Consoles whose session has no user yet are skipped.
std::optional<int> Shift::consoleOf(qint64 operadorId) const {
    for (int i = 0; i < int(m_consoles.size()); ++i) {
        const auto& me = m_consoles[size_t(i)]->services->me();
        if (me && me->id == operadorId)
            return i;
    }
    return std::nullopt;
}

// Passes new occurrences and lock changes to the ledger; anything without an integer ocorrencia_id
// is dropped.
void Shift::heard(const WsNotification& message) {
    const nlohmann::json& payload = message.payload;
    const auto id = payload.find("ocorrencia_id");
    if (id == payload.end() || !id->is_number_integer())
        return;
    if (message.kind == u"ocorrencia") {
        m_ledger.announced(id->get<qint64>(), now());
    } else if (message.kind == u"ocorrencia_trava") {
        // No holder key says nothing; null is free (released, or the lock expired).
        const auto holder = payload.find("operador_travado_id");
        if (holder == payload.end())
            return;
        // Left empty for a free occurrence; a holder none of these consoles has becomes
        // ShiftLedger::kOutsider.
        std::optional<int> console;
        if (holder->is_number_integer())
            console = consoleOf(holder->get<qint64>()).value_or(ShiftLedger::kOutsider);
        else if (!holder->is_null())
            return;
        // A holder that is neither an integer nor null was already dropped above.
        m_ledger.lockAnnounced(id->get<qint64>(), console, now());
    }
}

// Counts robots waiting for a prompt; run and sample both use it.
int Shift::operatorsWithoutPrompt() const {
    return int(std::count_if(m_consoles.cbegin(), m_consoles.cend(),
                             [](const auto& c) { return c->robot->waitingForPrompt(); }));
}

// False as soon as any robot is busy, away ones included.
bool Shift::allOperatorsFree() const {
    return std::all_of(m_consoles.cbegin(), m_consoles.cend(),
                       [](const auto& c) { return !c->robot->busy(); });
}

// One entry per console, in console order, true while that console has a looping sound.
void Shift::sample() {
    QList<bool> looping;
    for (const auto& console : m_consoles)
        looping << (console->platform.audio->loopsSounding > 0);
    m_ledger.sample(looping, operatorsWithoutPrompt(), now());
}

// Opens every alarm on a schedule: storm alarms evenly over stormSeconds from m_stormFrom, the
// rest evenly from its end up to seconds after m_restFrom.
QCoro::Task<> Shift::openAlarms() {
    const int storm = stormSize();
    const int steady = m_options.alarms - storm;
    // With rest 20 s, seconds 90, 60 alarms: the storm holds 30 alarms, one every 333 ms from
    // m_restFrom+20 s; the steady 30 run from +30 s to +90 s, one every 2 s.
    const qint64 steadyFrom = m_stormFrom + qint64(m_options.stormSeconds) * 1000;
    // Keeps the steady window at least 1 s long when the storm ends past the run's nominal end.
    const qint64 steadyTo = std::max(steadyFrom + 1000, qint64(m_options.seconds) * 1000 + m_restFrom);
    const QStringList& tipos = alarmTypes();
    for (int n = 0; n < m_options.alarms; ++n) {
        // The products are done in 64 bits before dividing, so large counts cannot overflow int.
        const qint64 due =
            n < storm ? m_stormFrom + qint64(n) * m_options.stormSeconds * 1000 / storm
                      : steadyFrom + qint64(n - storm) * (steadyTo - steadyFrom) / std::max(1, steady);
        // An alarm already due is sent at once, so a slow back end makes them go back to back.
        if (due > now())
            co_await pause(int(due - now()));
        // Shares the generator with pushPanelEvents, so which draws each gets depends on timing;
        // m_clientes is never empty here, run checks it before.
        const qint64 cliente = m_clientes.at(qsizetype(m_random() % quint64(m_clientes.size())));
        const QString tipo = tipos.at(qsizetype(m_random() % quint64(tipos.size())));
        // Time to take is counted from the request's send, its round trip included.
        const qint64 sentAt = now();
        try {
            nlohmann::json body = nlohmann::json::object();
            body["empresa"] = kEmpresa;
            body["cliente_id"] = cliente;
            body["tipo"] = tipo.toStdString();
            const nlohmann::json answer =
                co_await m_sim.post(QStringLiteral("abrir-ocorrencia"), std::move(body));
            m_ledger.opened(answer.at("ocorrencia_id").get<qint64>(), sentAt);
        } catch (const std::exception& error) {
            // A failed alarm is recorded and the loop moves on to the next.
            m_errors << QStringLiteral("opening an alarm failed: ") + QString::fromUtf8(error.what());
        }
    }
    m_alarmsDone = true;
}

// Sends a panel report every 3 s until the alarms are done; the flag is read only after a pause
// and post, so one more report can follow the last alarm.
QCoro::Task<> Shift::pushPanelEvents() {
    const QStringList& cids = panelReports();
    int n = 0;
    while (!m_alarmsDone) {
        co_await pause(kPanelEventEveryMs);
        const qint64 cliente = m_clientes.at(qsizetype(m_random() % quint64(m_clientes.size())));
        try {
            nlohmann::json body = nlohmann::json::object();
            body["empresa"] = kEmpresa;
            body["cliente_id"] = cliente;
            // 1602, 3401, 1401, 1602, … by n++ % 3.
            body["codigo_cid"] = cids.at(n++ % cids.size()).toStdString();
            co_await m_sim.post(QStringLiteral("evento"), std::move(body));
        } catch (const std::exception& error) {
            m_errors << QStringLiteral("a panel event failed: ") + QString::fromUtf8(error.what());
        }
    }
}

// Clears the company, starts the consoles, waits for sign-in, rests, opens the alarms, drains,
// stops the robots, reports, then signs everyone out and waits for quiet.
QCoro::Task<int> Shift::run() {
    // The supervisor's view of the company: its clients and what is open before the shift.
    tools::HeadlessPlatform supervisorPlatform;
    AlertService supervisorAlerts(supervisorPlatform.platform());
    AppServices::Dependencies dependencies;
    dependencies.settings =
        std::make_shared<SettingsStore>(QDir::home().filePath(QStringLiteral("supervisor.ini")));
    dependencies.credentials = std::make_shared<InMemoryCredentialStore>();
    dependencies.alerts = &supervisorAlerts;
    std::unique_ptr<AppServices> supervisor = co_await AppServices::create(std::move(dependencies));
    // The supervisor signs in with the back end's admin login.
    co_await supervisor->login(m_server.admin().login, m_server.admin().senha, m_server.admin().empresa);
    for (const ClienteModel& cliente : co_await supervisor->fetchClientes())
        m_clientes << cliente.id;
    // The shift starts with nothing open: the previous one concluded what it had.
    QList<OcorrenciaModel> anteriores = co_await supervisor->fetchOcorrencias(QStringLiteral("aberta"));
    anteriores += co_await supervisor->fetchOcorrenciasEspera();
    for (const OcorrenciaModel& anterior : anteriores) {
        // Each leftover is locked first, then resolved, one after the other.
        co_await supervisor->travarOcorrencia(int(anterior.id), true);
        co_await supervisor->resolverOcorrencia(int(anterior.id),
                                                QStringLiteral("Encerrada na troca de turno"), QString());
    }
    co_await supervisor->logout();
    // Checked after logout; the exception reaches main's coroutine, which prints it and exits 1.
    if (m_clientes.isEmpty())
        throw std::runtime_error("the demo company has no clients");

    co_await startConsoles();
    // Lives on the coroutine's frame until run ends; stopped before the robots.
    QTimer sampler;
    sampler.setInterval(kSampleMs);
    QObject::connect(&sampler, &QTimer::timeout, [this] { sample(); });
    sampler.start();

    // Everyone signed in.
    const qint64 signInLimit = now() + 60000;
    for (int i = 0; i < int(m_consoles.size()); ++i) {
        ShiftRobot& robot = *m_consoles[size_t(i)]->robot;
        // A robot's fatal error ends its wait at once.
        while (!robot.signedIn() && robot.fatalError().isEmpty() && now() < signInLimit)
            co_await pause(50);
        if (!robot.signedIn()) {
            m_errors << (robot.fatalError().isEmpty()
                             ? QStringLiteral("console %1 did not sign in").arg(i + 1)
                             : robot.fatalError());
            // The first console that failed to sign in ends the run; report then exits 1 because
            // m_errors has an entry.
            co_return report();
        }
        m_ledger.consoleReady(i, now());
    }
    std::printf("korva-shift: %d consoles signed in after %.1f s; %d alarms over %d s (the first %d in %d s) "
                "after %d s at rest\n",
                m_options.operators, double(now()) / 1000.0, m_options.alarms, m_options.seconds, stormSize(),
                m_options.stormSeconds, m_options.restSeconds);
    std::fflush(stdout);

    // At rest: the consoles only listen.
    m_restFrom = now();
    co_await pause(m_options.restSeconds * 1000);
    m_restTo = now();
    m_stormFrom = now();
    // Panel reports run alongside openAlarms, not awaited.
    detach(pushPanelEvents(), "shift: panel events");
    co_await openAlarms();

    // Until every alarm is concluded or on hold (or the limit).
    const qint64 drainLimit = now() + qint64(m_options.drainLimitSeconds) * 1000;
    // Stops early once nothing is open and unlocked and no robot is busy.
    while (now() < drainLimit) {
        if (m_ledger.openUnlocked().isEmpty() && allOperatorsFree())
            break;
        co_await pause(500);
    }
    // Work nobody took while someone sat with nothing offered (answering a prompt is not idle).
    if (operatorsWithoutPrompt() > 0)
        m_leftOpenWithOperatorsFree = int(m_ledger.openUnlocked().size());
    // Example: 400 MB before, 900 MB now, 10 operators → 50 MB per console.
    m_rssPerConsoleMb = (tools::readStats().rssMb - m_rssBeforeMb) / double(m_options.operators);

    // Stopped before the robots, so shutdown does not count as siren state.
    sampler.stop();
    for (const auto& console : m_consoles)
        console->robot->stop();
    // Up to 45 s for every robot to finish.
    const qint64 stopLimit = now() + 45000;
    while (now() < stopLimit && std::any_of(m_consoles.cbegin(), m_consoles.cend(),
                                            [](const auto& c) { return !c->robot->finished(); }))
        co_await pause(100);
    // Reported before sign-out, so the numbers describe the shift and not its shutdown.
    const int code = report();
    // The operators sign out (their locks go back) before the consoles go.
    for (const auto& console : m_consoles) {
        // Each console leaves the current screen for the dashboard before its operator logs out.
        console->window->router().go(routes::dashboard);
        try {
            co_await console->services->logout();
        } catch (const std::exception&) {
            // Only the in-memory session, which cannot fail to go.
        }
    }
    // Quiet for longer than the reloads' least gap: nothing is left waiting to be sent either.
    const auto busy = [this] {
        return std::any_of(m_consoles.cbegin(), m_consoles.cend(),
                           [](const auto& c) { return c->services->api().pendingRequests() > 0; });
    };
    // Waits until 1.5 s pass with nothing pending, at most 8 s; any pending request restarts the
    // 1.5 s.
    const qint64 quietLimit = now() + 8000;
    qint64 quietSince = now();
    while (now() < quietLimit && now() - quietSince < 1500) {
        co_await pause(50);
        if (busy())
            quietSince = now();
    }
    // Whatever is still pending after the wait is abandoned.
    for (const auto& console : m_consoles)
        console->services->api().abortPending();
    co_return code;
}

// Example: 10 consoles, a 30 s window (0.5 min), 150 requests to one endpoint overall: each adds
// 1/0.5/10 = 0.2, giving 30 per console per minute.
QMap<QString, double> Shift::ratePerConsole(qint64 from, qint64 to) const {
    QMap<QString, double> rates;
    const double minutes = double(to - from) / 60000.0;
    // An empty or reversed window, such as a rest that never began, yields no rates.
    if (minutes <= 0)
        return rates;
    for (const auto& console : m_consoles) {
        for (const WireCounter::Sent& sent : console->network->sent()) {
            if (sent.atMs >= from && sent.atMs < to)
                rates[sent.endpoint] += 1.0 / minutes / double(m_consoles.size());
        }
    }
    return rates;
}

// The exit code rests on double conclusions, siren faults, m_errors and the back end still
// running; the ledger's fault list is printed with the failures.
int Shift::report() {
    const ShiftLedger::Summary s = m_ledger.summary();
    const auto total = [](const QMap<QString, double>& rates) {
        double sum = 0;
        for (const double rate : rates)
            sum += rate;
        return sum;
    };
    const QMap<QString, double> rest = ratePerConsole(m_restFrom, m_restTo);
    // The storm window is capped at 30 s from its start, or at now when the run stopped earlier.
    const qint64 stormTo = std::min(now(), m_stormFrom + kStormWindowSeconds * 1000);
    const QMap<QString, double> storm = ratePerConsole(m_stormFrom, stormTo);
    // Example: 6 collisions over 60 opened → 10.0; 0 when nothing opened.
    const double collisionsPer100 = s.opened ? 100.0 * s.collisions / s.opened : 0;
    const int sirenFaults =
        s.sirenLoopingForNothing + s.sirenSilentWhileUnacknowledged + s.sirenLoopingWhileAllHeld;

    std::printf("\n%-52s %10s\n", "", "value");
    const auto row = [](const char* label, const QString& value) {
        std::printf("%-52s %10s\n", label, qPrintable(value));
    };
    const auto number = [](double value, int decimals = 0) { return QString::number(value, 'f', decimals); };
    row("operators", number(m_options.operators));
    row("occurrences opened (run's alarms)", number(s.opened));
    row("  taken (locked by an operator)", number(s.taken));
    row("  concluded", number(s.concluded));
    row("  put on hold", number(s.held));
    row("  left open at the end", number(s.openAtEnd));
    row("  left open at the end with operators free", number(m_leftOpenWithOperatorsFree));
    // The 1.0 percentile is the largest time to take.
    row("time from opened to locked: median (s)", number(percentile(s.secondsToTake, 0.5), 1));
    row("  p95 (s)", number(percentile(s.secondsToTake, 0.95), 1));
    row("  max (s)", number(percentile(s.secondsToTake, 1.0), 1));
    row("longest wait with an operator offered nothing (s)", number(s.longestIdleWhileWaiting, 1));
    row("collisions (lock answered 409 after \"Atender\")", number(s.collisions));
    row("  landed on a read-only screen", number(s.landedReadOnly));
    row("double conclusions", number(s.doubleConclusions));
    row("siren looping with nothing unacknowledged", number(s.sirenLoopingForNothing));
    row("siren silent while something is unacknowledged", number(s.sirenSilentWhileUnacknowledged));
    row("siren looping while every open occurrence is held", number(s.sirenLoopingWhileAllHeld));
    row("RSS per console (MB)", number(m_rssPerConsoleMb, 1));

    std::printf("\nrequests per console per minute, by endpoint  %10s %10s\n", "rest", "storm");
    // Endpoints seen in either window, once each, sorted; a missing value prints 0.0.
    QStringList endpoints = rest.keys() + storm.keys();
    endpoints.removeDuplicates();
    std::sort(endpoints.begin(), endpoints.end());
    for (const QString& endpoint : endpoints)
        std::printf("  %-44s %10.1f %10.1f\n", qPrintable(endpoint), rest.value(endpoint),
                    storm.value(endpoint));
    std::printf("  %-44s %10.1f %10.1f\n", "all", total(rest), total(storm));
    // The per-console rate scaled back up by the operator count.
    std::printf("  %-44s %10.0f %10.0f\n", "whole centre (all consoles)", total(rest) * m_options.operators,
                total(storm) * m_options.operators);

    std::printf("\ntime to take: median %.1f s, p95 %.1f s, max %.1f s\n", percentile(s.secondsToTake, 0.5),
                percentile(s.secondsToTake, 0.95), percentile(s.secondsToTake, 1.0));
    std::printf("longest wait with an operator offered nothing: %.1f s\n", s.longestIdleWhileWaiting);
    std::printf("collisions: %.1f per 100 alarms\n", collisionsPer100);
    std::printf("double conclusions: %d\n", s.doubleConclusions);
    std::printf("left open with operators free: %d\n", m_leftOpenWithOperatorsFree);
    std::printf("siren faults: %d\n", sirenFaults);
    std::printf("requests per console per minute: rest %.1f, storm %.1f\n", total(rest), total(storm));

    QStringList failures = m_errors;
    for (const QString& fault : s.faults)
        failures << fault;
    if (!m_server.running())
        failures << QStringLiteral("the demo back end ended during the run");
    for (const QString& failure : failures)
        std::printf("FAILED: %s\n", qPrintable(failure));
    const bool ok = s.doubleConclusions == 0 && sirenFaults == 0 && m_errors.isEmpty() && m_server.running();
    std::printf(ok ? "OK\n" : "FAILED\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

// Prepares an offscreen Qt application in private folders, parses options, starts the demo back
// end, then runs the shift in the event loop and returns its code.
int main(int argc, char* argv[]) {
    pinLocalTimeZone();
    tuneAllocator();
    tools::hideOffscreenDialogWarnings();
    // The temporary home lives until main returns and is removed then.
    QTemporaryDir home;
    tools::usePrivateUserFolders(home);
    // Offscreen unless the caller chose a platform; set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVA"));
    QApplication::setOrganizationName(QStringLiteral("KORVA"));
    // Portuguese (Brazil) as the default locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A monitoring centre's shift: N consoles with operator robots "
                       "against the demo back end, M alarms, a storm."));
    parser.addHelpOption();
    const auto option = [&parser](const char* name, const char* help, const char* value) {
        parser.addOption({QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value)});
    };
    option("operators", "Consoles, one operator each (default 10).", "n");
    option("alarms", "Alarms opened over the run (default 60).", "m");
    option("minutes", "Duration of the alarms' part of the run, in minutes.", "t");
    option("seconds", "Duration of the alarms' part of the run, in seconds (default 90).", "s");
    option("rest", "Seconds at rest before the first alarm (default 20).", "s");
    option("drain", "Seconds allowed after the last alarm for the operators to finish (default 90).", "s");
    option("seed", "Seed of the demo data and of the operators' choices (default 1).", "n");
    parser.addOption({QStringLiteral("server"), QStringLiteral("The korva-demo-server executable."),
                      QStringLiteral("path"), QStringLiteral(KORVA_DEMO_SERVER)});
    parser.process(app);

    // Seed is read as an int, then widened to 64 bits for the generators.
    Options options;
    int minutes = 0;
    int seed = 1;
    if (!tools::positiveOption(parser, QStringLiteral("operators"), &options.operators) ||
        !tools::positiveOption(parser, QStringLiteral("alarms"), &options.alarms) ||
        !tools::positiveOption(parser, QStringLiteral("minutes"), &minutes) ||
        !tools::positiveOption(parser, QStringLiteral("seconds"), &options.seconds) ||
        !tools::positiveOption(parser, QStringLiteral("rest"), &options.restSeconds) ||
        !tools::positiveOption(parser, QStringLiteral("drain"), &options.drainLimitSeconds) ||
        !tools::positiveOption(parser, QStringLiteral("seed"), &seed) || options.operators > 99) {
        std::fprintf(
            stderr,
            "Invalid --operators (1..99), --alarms, --minutes, --seconds, --rest, --drain or --seed.\n");
        return 2;
    }
    // --minutes, when given, overrides --seconds.
    if (minutes > 0)
        options.seconds = minutes * 60;
    options.seed = quint64(seed);
    options.server = parser.value(QStringLiteral("server"));

    tools::DemoServerProcess server;
    // The back end is given the operator count and seed for its demo data; startConsoles needs at
    // least that many "turno" logins.
    if (!server.start(options.server,
                      {QStringLiteral("--operators"), QString::number(options.operators),
                       QStringLiteral("--seed"), QString::number(seed)},
                      30000)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 2;
    }
    // Set before any console or the supervisor is created.
    qputenv("KORVA_BASE_URL", server.baseUrl().toUtf8());

    registerUiAssets();
    {
        SettingsStore themeSettings(QDir::home().filePath(QStringLiteral("theme.ini")));
        AppTheme::initialize(themeSettings);
    }
    AppTheme::apply(false);

    // Lives on main's stack until exec returns, so the pointers passed to the coroutine stay
    // valid.
    Shift shift(options, server);
    // Stays 1 if the loop ends before the coroutine writes it.
    int exitCode = 1;
    // Starts the shift once the event loop is running.
    QTimer::singleShot(0, [&] {
        detach(
            [](Shift* s, int* code) -> QCoro::Task<> {
                try {
                    *code = co_await s->run();
                } catch (const std::exception& error) {
                    std::printf("FAILED: %s\n", error.what());
                    *code = 1;
                }
                // Ends the event loop; the tool's result travels in exitCode, not in this status.
                QCoreApplication::exit(0);
            }(&shift, &exitCode),
            "shift");
    });
    QApplication::exec();
    // The back end is stopped only after the loop ends.
    server.stop();
    return exitCode;
}
