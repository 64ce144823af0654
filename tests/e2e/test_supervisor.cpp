// korva as a desktop runs it: the supervising parent and the console it starts, real processes
// (offscreen) against the in-process demo back end, the session kept in a private keychain as the
// operator's would be. A crashed console comes back signed in, three times within the window; the
// fourth crash is the end; a deliberate end (the session's SIGTERM) is never restarted; a second
// start hands over to the running console and ends with status 0; a console that stops answering
// is killed and started again.
#include "config/keychain_credential_store.h"
#include "config/settings_store.h"
#include "demo_fixture.h"
#include "keyring_session.h"
#include "pulse_server.h"
#include "run_task.h"
#include "services/api_client.h"
#include "services/single_instance.h"

#include <QElapsedTimer>
#include <QFile>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace korva;
using namespace korva::test;

namespace {
// The console's start under the sanitizers, the splash's 2 s and the session's restore.
constexpr int kStartMs = 60000;

// The consoles the supervisor reported starting ("korva.supervisor: console pid N"), in order.
QList<qint64> consolePids(QProcess& supervisor) {
    QByteArray seen = supervisor.property("seen").toByteArray() + supervisor.readAllStandardError();
    supervisor.setProperty("seen", seen);
    QList<qint64> pids;
    static const QRegularExpression line(QStringLiteral("console pid (\\d+)"));
    for (auto it = line.globalMatch(QString::fromUtf8(seen)); it.hasNext();)
        pids.append(it.next().captured(1).toLongLong());
    return pids;
}

QString outputOf(QProcess& supervisor) {
    consolePids(supervisor);
    return QString::fromUtf8(supervisor.property("seen").toByteArray());
}
} // namespace

class TestSupervisor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!KeyringSession::available())
            QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (scripts/install-deps.sh)");
        QVERIFY(m_home.isValid());
        // The console's own folders, as it finds them without test mode.
        const QString runtime = m_home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("XDG_SESSION_ID", "test-supervisor");
        QString error;
        QVERIFY2(m_keyring.start(&error), qPrintable(error));

        m_demo = std::make_unique<DemoFixture>();
        qputenv("KORVA_BASE_URL", m_demo->server.baseUrl().toUtf8());
        // Signed in once, as the operator did on an earlier run: tokens in the keychain, their
        // server in the settings file the console reads.
        SettingsStore settings(m_home.filePath(QStringLiteral("config/KORVA/korva.ini")));
        KeychainCredentialStore keychain;
        std::unique_ptr<ApiClient> client =
            runTask(ApiClient::create(processNetwork().get(), &settings, &keychain));
        client->setBaseUrl(m_demo->server.baseUrl());
        m_demo->signIn(*client, 1);
        QVERIFY(!keychain.usingMemoryFallback());
        settings.sync();
    }
    void cleanupTestCase() {
        m_demo.reset();
        m_keyring.stop();
    }
    void cleanup() {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        m_processes.clear();
    }

    void versionAndHelpNeedNoDesktop() {
        QProcess korva;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        korva.setProcessEnvironment(environment);
        korva.start(QStringLiteral(KORVA_EXECUTABLE), {QStringLiteral("--version")});
        QVERIFY(korva.waitForFinished(30000));
        QCOMPARE(korva.exitCode(), 0);
        QCOMPARE(korva.readAllStandardOutput(), QByteArray("korva " KORVA_VERSION "\n"));
        korva.start(QStringLiteral(KORVA_EXECUTABLE), {QStringLiteral("--help")});
        QVERIFY(korva.waitForFinished(30000));
        QCOMPARE(korva.exitCode(), 0);
        QVERIFY(korva.readAllStandardOutput().startsWith("Uso: korva"));
    }

    // The desktop session ends (SIGTERM to korva): the console closes in order, status 0, and is
    // not started again.
    void deliberateEndIsNotRestarted() {
        QProcess& korva = start();
        QVERIFY(waitSignedIn(korva, 1));
        ::kill(pid_t(korva.processId()), SIGTERM);
        QVERIFY(korva.waitForFinished(30000));
        QCOMPARE(korva.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korva.exitCode(), 0);
        QCOMPARE(consolePids(korva).size(), 1);
        QTRY_COMPARE(m_demo->server.wsClientCount(), 0);
    }

    // The operator closes the console while the siren loops into a real sound server: the sound
    // stops with it, status 0, and the supervisor does not start it again.
    void closingWhileTheSirenLoopsEndsCleanly() {
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/install-deps.sh installs them)");
        PulseServer pulse;
        QString error;
        QVERIFY2(pulse.start(&error), qPrintable(error));
        QVERIFY2(pulse.record(QStringLiteral("korva_test")), qPrintable(pulse.lastError()));
        QProcess& korva = start(); // PULSE_SERVER now points at the private server
        QVERIFY(waitSignedIn(korva, 1));
        const QString empresa = m_demo->server.demoLogins().at(1).empresaSlug;
        qint64 opened = 0;
        for (qint64 cliente = 1; cliente < 1000 && opened == 0; ++cliente)
            opened = m_demo->server.abrirOcorrencia(empresa, cliente);
        QVERIFY(opened > 0);
        QVERIFY(pulse.waitAudible(0, kStartMs));

        // As the window's close does: the console's own quit (its SIGTERM handling).
        const qint64 asked = pulse.now();
        ::kill(pid_t(consolePids(korva).last()), SIGTERM);
        QVERIFY2(korva.waitForFinished(30000), qPrintable(outputOf(korva)));
        QVERIFY2(korva.exitStatus() == QProcess::NormalExit && korva.exitCode() == 0,
                 qPrintable(outputOf(korva)));
        QCOMPARE(consolePids(korva).size(), 1);
        QVERIFY(pulse.waitSilent(asked, 300, 5000));
        pulse.stop();
    }

    void crashesAreRestartedUntilTheLimit() {
        QProcess& korva = start({{QStringLiteral("KORVA_RESTART_LIMIT_WINDOW_S"), QStringLiteral("60")}});
        QVERIFY(waitSignedIn(korva, 1));
        const qint64 first = consolePids(korva).last();

        // Another start while it runs: handed over, status 0, the same console goes on.
        QProcess& second = start();
        QVERIFY(second.waitForFinished(kStartMs));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(consolePids(second).size(), 1);
        QCOMPARE(consolePids(korva), QList<qint64>{first});

        const QList<int> crashes = {SIGKILL, SIGSEGV, SIGKILL};
        for (int i = 0; i < crashes.size(); ++i) {
            ::kill(pid_t(consolePids(korva).last()), crashes.at(i));
            QVERIFY2(waitSignedIn(korva, i + 2), qPrintable(outputOf(korva)));
            QVERIFY(!consolePids(korva).mid(0, i + 1).contains(consolePids(korva).last()));
        }
        // Each restart is in the alarm journal.
        QFile journal(m_home.filePath(QStringLiteral("data/KORVA/KORVA/registro-alarmes/alarmes.log")));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.readAll().count(" console_reiniciado falha_em="), 3);

        // The fourth crash within the window: no more consoles; korva ends with the crash's status.
        ::kill(pid_t(consolePids(korva).last()), SIGKILL);
        QVERIFY(korva.waitForFinished(kStartMs));
        QCOMPARE(korva.exitCode(), 128 + SIGKILL);
        QCOMPARE(consolePids(korva).size(), 4);
        QVERIFY2(outputOf(korva).contains(QStringLiteral(
                     "O console parou de funcionar 4 vezes em 1 minuto e não será reiniciado de novo.")),
                 qPrintable(outputOf(korva)));
    }

    // The console's GUI thread hangs (here: the whole process stopped). The supervisor hears no
    // heartbeat for 15 s, writes why to the alarm journal, kills it and starts it again, signed in.
    // A stop signal early in another start's console is an end, not a crash.
    void unresponsiveConsoleIsRestarted() {
        QProcess& korva = start();
        QVERIFY(waitSignedIn(korva, 1));
        const qint64 frozen = consolePids(korva).last();
        QElapsedTimer sinceStop;
        ::kill(pid_t(frozen), SIGSTOP);
        sinceStop.start();

        // Meanwhile another start, its console still waiting for the frozen one's answer, is told
        // to stop (the session ends): it ends with status 0 and is not restarted as after a crash.
        QProcess& second = start();
        // Once it is in the claim: its stop signals are handled by then.
        QVERIFY(
            QTest::qWaitFor([&] { return outputOf(second).contains(QStringLiteral("claiming")); }, 10000));
        ::kill(pid_t(consolePids(second).last()), SIGTERM);
        QVERIFY2(second.waitForFinished(10000), qPrintable(outputOf(second)));
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(outputOf(second)));
        QCOMPARE(consolePids(second).size(), 1);

        // A start left alone says why no console opens, ends with a failure status and is not
        // started again: the frozen one's own supervisor replaces it.
        QProcess& third = start();
        QVERIFY2(third.waitForFinished(12000), qPrintable(outputOf(third)));
        QCOMPARE(third.exitCode(), SingleInstance::unresponsiveExitStatus);
        QVERIFY2(outputOf(third).contains(QStringLiteral("Outro console KORVA está aberto mas não responde")),
                 qPrintable(outputOf(third)));
        QCOMPARE(consolePids(third).size(), 1);
        QVERIFY(sinceStop.elapsed() < 14000); // all of it while the first one was still frozen

        // At most 15 s of silence, the restart's 1 s, and some slack for a loaded machine.
        QVERIFY2(
            QTest::qWaitFor([&] { return consolePids(korva).size() == 2; }, 20000 - int(sinceStop.elapsed())),
            qPrintable(outputOf(korva)));
        const qint64 newPidMs = sinceStop.elapsed();
        QVERIFY2(waitSignedIn(korva, 2), qPrintable(outputOf(korva)));
        qInfo("frozen -> new console pid %lld ms, -> signed in again %lld ms", newPidMs, sinceStop.elapsed());
        QVERIFY(newPidMs >= 13000); // not before the console had been silent long enough
        QVERIFY(consolePids(korva).last() != frozen);

        QFile journal(m_home.filePath(QStringLiteral("data/KORVA/KORVA/registro-alarmes/alarmes.log")));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(journal.readAll());
        static const QRegularExpression silence(
            QStringLiteral(" console_sem_resposta pid=(\\d+) silencio_ms=(\\d+)\n"));
        const QRegularExpressionMatch line = silence.match(text);
        QVERIFY2(line.hasMatch(), qPrintable(text));
        QCOMPARE(line.captured(1).toLongLong(), frozen);
        QVERIFY(line.captured(2).toLongLong() >= 15000);
        // The restarted console notes it as a restart too, after the supervisor's line.
        QVERIFY(text.indexOf(QStringLiteral(" console_reiniciado falha_em="), line.capturedEnd()) > 0);

        // The session's end still ends it in order, and it is not started again.
        ::kill(pid_t(korva.processId()), SIGTERM);
        QVERIFY(korva.waitForFinished(30000));
        QCOMPARE(korva.exitCode(), 0);
        QCOMPARE(consolePids(korva).size(), 2);
    }

private:
    QProcess& start(const QList<QPair<QString, QString>>& extra = {}) {
        auto korva = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The console's leaks at exit are not this test's business (the sanitizer build would end a
        // clean exit with status 23, a crash to the supervisor).
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        for (const auto& [name, value] : extra)
            environment.insert(name, value);
        korva->setProcessEnvironment(environment);
        korva->setProcessChannelMode(QProcess::SeparateChannels);
        korva->start(QStringLiteral(KORVA_EXECUTABLE), {});
        QProcess& started = *korva;
        m_processes.push_back(std::move(korva));
        return started;
    }

    // The supervisor has started its `count`th console and that one resumed the stored session
    // (it asked who is signed in, and its real-time channel is the one open).
    bool waitSignedIn(QProcess& korva, int count) {
        const int meBefore = m_meBefore;
        const bool ok = QTest::qWaitFor(
            [&] {
                return consolePids(korva).size() == count && m_demo->server.wsClientCount() == 1 &&
                       m_demo->server.requestCount(QStringLiteral("/auth/me")) > meBefore;
            },
            kStartMs);
        m_meBefore = m_demo->server.requestCount(QStringLiteral("/auth/me"));
        return ok;
    }

    QTemporaryDir m_home;
    KeyringSession m_keyring;
    std::unique_ptr<DemoFixture> m_demo;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    int m_meBefore = 0;
};

QTEST_GUILESS_MAIN(TestSupervisor)
#include "test_supervisor.moc"
