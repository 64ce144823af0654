// One console per user and desktop session, with real processes: the probe claims the instance
// as korva does (tests/e2e/single_instance_probe.cpp).
#include "services/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
using Probe = std::unique_ptr<QProcess>;

// Every line the probe printed so far (its output is read as it comes).
QByteArrayList linesOf(QProcess& probe) {
    QByteArray all = probe.property("seen").toByteArray() + probe.readAllStandardOutput();
    probe.setProperty("seen", all);
    QByteArrayList lines = all.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

bool waitForLine(QProcess& probe, const QByteArray& line, int ms = 10000) {
    return QTest::qWaitFor([&] { return linesOf(probe).contains(line); }, ms);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The probes and this process name the socket alike: same user, same runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void cleanup() {
        for (Probe& probe : m_probes) {
            probe->kill();
            probe->waitForFinished(5000);
        }
        m_probes.clear();
    }

    // The second start brings the first one's (minimised) window back and ends with status 0;
    // another desktop session has a console of its own.
    void secondStartActivatesTheFirst() {
        qputenv("XDG_SESSION_ID", "s-activate");
        QProcess& first = start();
        QVERIFY(waitForLine(first, "primary"));
        QVERIFY(QFile::exists(korva::SingleInstance::defaultName()));

        // Started by a Wayland desktop, it hands its activation token on; a malformed one is not.
        qputenv("XDG_ACTIVATION_TOKEN", "kwin-4711_TIME0");
        QProcess& second = start();
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(linesOf(second), QByteArrayList{"secondary"});
        QVERIFY(waitForLine(first, "activated restored"));
        QVERIFY(waitForLine(first, "token kwin-4711_TIME0"));
        QCOMPARE(first.state(), QProcess::Running);

        qputenv("XDG_ACTIVATION_TOKEN", "two words");
        QProcess& third = start();
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
        QTRY_COMPARE(linesOf(first).count("activated restored"), 2);
        const QByteArrayList lines = linesOf(first);
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                               [](const QByteArray& l) { return l.startsWith("token"); }),
                 1);
        qunsetenv("XDG_ACTIVATION_TOKEN");

        qputenv("XDG_SESSION_ID", "s-other-desktop");
        QProcess& elsewhere = start();
        QVERIFY(waitForLine(elsewhere, "primary"));
    }

    // A run killed outright leaves its socket behind: the next start still becomes the instance,
    // and the one after it finds that one.
    void staleSocketIsTakenOver() {
        qputenv("XDG_SESSION_ID", "s-stale");
        QProcess& killed = start();
        QVERIFY(waitForLine(killed, "primary"));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(5000));
        QVERIFY(QFile::exists(korva::SingleInstance::defaultName()));

        QProcess& next = start();
        QVERIFY(waitForLine(next, "primary"));
        QProcess& after = start();
        QVERIFY(after.waitForFinished(10000));
        QCOMPARE(after.exitCode(), 0);
        QCOMPARE(linesOf(after), QByteArrayList{"secondary"});
        QVERIFY(waitForLine(next, "activated restored"));
    }

    // Starts at the same moment (a double click, autostart and the operator) agree on one, also
    // over a stale socket. A few rounds: a lost race does not show every time.
    void racingStartsAgreeOnOne() {
        for (int round = 0; round < 3; ++round) {
            qputenv("XDG_SESSION_ID", "s-race-" + QByteArray::number(round));
            QProcess& killed = start();
            QVERIFY(waitForLine(killed, "primary"));
            ::kill(pid_t(killed.processId()), SIGKILL);
            QVERIFY(killed.waitForFinished(5000));

            QList<QProcess*> racing;
            for (int i = 0; i < 4; ++i)
                racing.append(&start());
            const auto said = [&](const QByteArray& line) {
                return int(std::count_if(racing.cbegin(), racing.cend(),
                                         [&](QProcess* p) { return linesOf(*p).contains(line); }));
            };
            QTRY_COMPARE_WITH_TIMEOUT(said("primary") + said("secondary"), 4, 20000);
            QCOMPARE(said("primary"), 1);
            for (QProcess* p : std::as_const(racing)) {
                if (linesOf(*p).contains("secondary")) {
                    QTRY_COMPARE(p->state(), QProcess::NotRunning);
                    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                    QCOMPARE(p->exitCode(), 0);
                }
            }
        }
    }

private:
    QProcess& start() {
        auto probe = std::make_unique<QProcess>();
        probe->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe->start(QStringLiteral(KORVA_SINGLE_INSTANCE_PROBE), {});
        QProcess& started = *probe;
        m_probes.push_back(std::move(probe));
        return started;
    }

    QTemporaryDir m_runtime;
    std::vector<Probe> m_probes;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
