// The siren of a centre, heard for real: two consoles of one company, each a process of its own
// playing into its own private PulseAudio server, whose sink is recorded. A colleague's lock quiets
// the other console; a lock given back, or a new occurrence, makes it sound and prompt again.
#include "app_state/app_services.h"
#include "pulse_server.h"
#include "run_task.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korva;
using korva::test::PulseServer;
using korva::test::ServicesFixture;

namespace {

const QString kEmpresa = QStringLiteral("central-sul");
// A console's siren follows a lock, a release or a new occurrence within this.
constexpr int kFollowMs = 2000;
// How long a console must stay as it is to count as settled (silent or sounding).
constexpr qint64 kSettledMs = 1500;

// One console process and what it last said.
class Probe {
public:
    Probe(const QString& name, PulseServer& pulse)
        : m_name(name)
        , m_pulse(pulse) {}
    ~Probe() { stop(); }

    bool start(const QString& baseUrl, const QString& login, const QString& senha) {
        QProcessEnvironment env = m_pulse.clientEnvironment();
        test::isolateUserDirs(env, m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVA_BASE_URL"), baseUrl);
        // Its own leaks are not this test's subject.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.start(QStringLiteral(KORVA_CENTRE_PROBE), {login, senha, kEmpresa});
        return m_process.waitForStarted(5000) &&
               waitFor([this] { return m_ready || !m_error.isEmpty(); }, 30000) && m_error.isEmpty();
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("sair\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Sends a command and waits for its "ok".
    bool send(const QByteArray& command) {
        const int answers = m_answers.size();
        m_process.write(command + '\n');
        return waitFor([&] { return m_answers.size() > answers; }, 5000) &&
               m_answers.last() == QLatin1String("ok");
    }

    std::optional<qint64> prompt() const { return m_prompt; }
    bool sirenRequested() const { return m_siren; }
    QString error() const { return m_name + QStringLiteral(": ") + m_error; }
    PulseServer& pulse() { return m_pulse; }

    template <class Condition> static bool waitFor(Condition condition, int timeoutMs) {
        return QTest::qWaitFor(condition, timeoutMs);
    }

private:
    void read() {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line == QLatin1String("pronto")) {
                m_ready = true;
            } else if (line.startsWith(QLatin1String("erro "))) {
                m_error = line;
            } else if (line.startsWith(QLatin1String("estado "))) {
                const QString aviso = line.section(u' ', 1, 1).section(u'=', 1);
                m_prompt =
                    aviso == QLatin1String("-") ? std::nullopt : std::optional<qint64>(aviso.toLongLong());
                m_siren = line.section(u' ', 2, 2) == QLatin1String("sirene=1");
            } else {
                m_answers.append(line);
            }
        }
    }

    QString m_name;
    PulseServer& m_pulse;
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_ready = false;
    QString m_error;
    std::optional<qint64> m_prompt;
    bool m_siren = false;
    QStringList m_answers;
};

// Audible within kFollowMs of `fromMs`, and still sounding a while later.
bool heard(Probe& probe, qint64 fromMs) {
    PulseServer& pulse = probe.pulse();
    if (!pulse.waitAudible(fromMs, kFollowMs + 1000))
        return false;
    const std::optional<qint64> onset = pulse.firstAudible(fromMs);
    QTest::qWait(int(kSettledMs));
    return onset && pulse.audibleFraction(pulse.now() - kSettledMs, pulse.now()) > 0.5;
}

// Silent within kFollowMs of `fromMs`, and staying silent.
bool quiet(Probe& probe, qint64 fromMs) {
    PulseServer& pulse = probe.pulse();
    if (!pulse.waitSilent(fromMs, kSettledMs, kFollowMs + int(kSettledMs) + 1000))
        return false;
    const std::optional<qint64> silent = pulse.firstSilentStretch(fromMs, kSettledMs);
    return silent && *silent - fromMs <= kFollowMs;
}

} // namespace

class TestCentreSiren : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/install-deps.sh installs them)");
        QString error;
        for (PulseServer* pulse : {&m_pulseA, &m_pulseB}) {
            QVERIFY2(pulse->start(&error), qPrintable(error));
            QVERIFY2(pulse->record(pulse->firstSink()), qPrintable(pulse->lastError()));
        }
    }

    void cleanupTestCase() {
        m_pulseB.stop();
        m_pulseA.stop();
    }

    void aColleaguesLockQuietsTheOtherConsole() {
        ServicesFixture f;
        AppServices& supervisor = *f.services;
        // Login stores the base URL of the run, which the environment gives.
        qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
        test::runTask(supervisor.login(QStringLiteral("admin"), QStringLiteral("sul-admin"), kEmpresa));
        qunsetenv("KORVA_BASE_URL");
        // The shift starts with nothing open.
        QList<OcorrenciaModel> anteriores =
            test::runTask(supervisor.fetchOcorrencias(QStringLiteral("aberta")));
        anteriores += test::runTask(supervisor.fetchOcorrenciasEspera());
        for (const OcorrenciaModel& anterior : anteriores) {
            test::runTask(supervisor.travarOcorrencia(int(anterior.id), true));
            test::runTask(
                supervisor.resolverOcorrencia(int(anterior.id), QStringLiteral("turno anterior"), {}));
        }
        const QList<ClienteModel> clientes = test::runTask(supervisor.fetchClientes());
        QVERIFY(clientes.size() >= 2);
        test::runTask(supervisor.logout());

        Probe a(QStringLiteral("A"), m_pulseA);
        Probe b(QStringLiteral("B"), m_pulseB);
        const QString url = f.demo.server.baseUrl();
        QVERIFY2(a.start(url, QStringLiteral("admin"), QStringLiteral("sul-admin")), qPrintable(a.error()));
        QVERIFY2(b.start(url, QStringLiteral("operador"), QStringLiteral("sul-operador")),
                 qPrintable(b.error()));
        const Moment started = now();
        QVERIFY(quiet(a, started.a));
        QVERIFY(quiet(b, started.b));

        // An occurrence: both consoles sound and offer it.
        Moment t = now();
        const qint64 primeira = f.demo.server.abrirOcorrencia(kEmpresa, clientes.at(0).id);
        QVERIFY(primeira > 0);
        QVERIFY(heard(a, t.a));
        QVERIFY(heard(b, t.b));
        QVERIFY(Probe::waitFor([&] { return a.prompt() == primeira && b.prompt() == primeira; }, kFollowMs));

        // A takes it: B falls silent, its prompt goes.
        t = now();
        QVERIFY(a.send("atender"));
        QVERIFY(quiet(b, t.b));
        QVERIFY(quiet(a, t.a));
        QVERIFY(Probe::waitFor([&] { return !b.prompt(); }, kFollowMs));
        QVERIFY(!b.sirenRequested());

        // A leaves it unconcluded: the lock goes back, B sounds and offers it again.
        t = now();
        QVERIFY(a.send("voltar"));
        QVERIFY(heard(b, t.b));
        QVERIFY(Probe::waitFor([&] { return b.prompt() == primeira; }, kFollowMs));

        // A takes it again; a new occurrence while A is busy: B sounds and offers the new one.
        QVERIFY(Probe::waitFor([&] { return a.prompt() == primeira; }, kFollowMs));
        t = now();
        QVERIFY(a.send("atender"));
        QVERIFY(quiet(b, t.b));
        t = now();
        const qint64 segunda = f.demo.server.abrirOcorrencia(kEmpresa, clientes.at(1).id);
        QVERIFY(segunda > 0);
        QVERIFY(heard(b, t.b));
        QVERIFY(Probe::waitFor([&] { return b.prompt() == segunda; }, kFollowMs));

        // B takes it: every console is silent.
        t = now();
        QVERIFY(b.send("atender"));
        QVERIFY(quiet(b, t.b));
        QVERIFY(quiet(a, t.a));
        QVERIFY(!a.sirenRequested() && !b.sirenRequested());
    }

private:
    // One instant on both servers' timelines.
    struct Moment {
        qint64 a;
        qint64 b;
    };
    Moment now() const { return {m_pulseA.now(), m_pulseB.now()}; }

    PulseServer m_pulseA{QStringLiteral("centro_a")};
    PulseServer m_pulseB{QStringLiteral("centro_b")};
};

QTEST_MAIN(TestCentreSiren)
#include "test_centre_siren.moc"
