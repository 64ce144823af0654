// One console per user and desktop session, with real processes: the probe claims the instance
// as korva does (tests/e2e/single_instance_probe.cpp).
#include "services/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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

// A folder only this user can enter, checked without following a link.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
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
        m_folders.reset();
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qunsetenv("TMPDIR");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_ACTIVATION_TOKEN");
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

    // A start never hands its request or its token to another user's process, nor ends because of
    // one: it becomes the instance, which the next ordinary start then finds. A console of ours that
    // takes us for another user hears nothing from us either; to us it does not answer.
    void onlyAnAnsweringConsoleOfOursCounts_data() {
        QTest::addColumn<QByteArray>("peer");
        QTest::newRow("the running one is another user's") << QByteArray("foreign-server");
        QTest::newRow("the running one takes us for another user") << QByteArray("foreign-clients");
    }
    void onlyAnAnsweringConsoleOfOursCounts() {
        QFETCH(QByteArray, peer);
        qputenv("XDG_SESSION_ID", "s-peer-" + peer);
        qputenv("XDG_ACTIVATION_TOKEN", "kwin-secret_TIME1");
        QProcess& held =
            start(peer == "foreign-clients" ? QStringList{QString::fromLatin1(peer)} : QStringList{});
        QVERIFY(waitForLine(held, "primary"));

        QProcess& next =
            start(peer == "foreign-server" ? QStringList{QString::fromLatin1(peer)} : QStringList{});
        if (peer == "foreign-clients") {
            QVERIFY(next.waitForFinished(10000));
            QCOMPARE(next.exitCode(), korva::SingleInstance::unresponsiveExitStatus);
            QCOMPARE(linesOf(held), QByteArrayList{"primary"});
            return;
        }
        QVERIFY(waitForLine(next, "primary"));
        QCOMPARE(next.state(), QProcess::Running);
        QCOMPARE(linesOf(held), QByteArrayList{"primary"});

        qunsetenv("XDG_ACTIVATION_TOKEN");
        QProcess& later = start();
        QVERIFY(later.waitForFinished(10000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(linesOf(later), QByteArrayList{"secondary"});
        QVERIFY(waitForLine(next, "activated restored"));
        QCOMPARE(linesOf(held), QByteArrayList{"primary"});
    }

    // A console of this user that accepts but never answers (hung) is neither trusted nor doubled:
    // the start says so and ends with its own status (its supervisor does not start it again).
    void aHungConsoleOfOursIsToldNotDoubled() {
        qputenv("XDG_SESSION_ID", "s-hung");
        QLocalServer hung;
        QVERIFY(hung.listen(korva::SingleInstance::defaultName()));
        QProcess& next = start();
        QVERIFY(next.waitForFinished(10000));
        QCOMPARE(next.exitCode(), korva::SingleInstance::unresponsiveExitStatus);
        QCOMPARE(
            linesOf(next),
            QByteArrayList{
                QStringLiteral("unresponsive: Outro console KORVA está aberto mas não responde").toUtf8()});
        QVERIFY(hung.isListening());
    }

    // The socket lives only in a folder of this user with mode 0700: a runtime folder that is
    // missing or not private is passed over for <temp>/korva-<uid>, that one (taken by another
    // user) for <cache>/korva-<uid>. With none left the start says why and fails.
    void socketOnlyInAPrivateFolder_data() {
        QTest::addColumn<QByteArray>("runtime");
        QTest::addColumn<int>("squatted");        // fallback folders already taken, in order
        QTest::addColumn<QByteArray>("expected"); // "runtime", "temp", "cache" or "" (refused)
        const auto row = [](const char* name, const char* runtime, int squatted, const char* expected) {
            QTest::newRow(name) << QByteArray(runtime) << squatted << QByteArray(expected);
        };
        row("runtime private", "0700", 0, "runtime");
        row("runtime unset", "unset", 0, "temp");
        row("runtime missing, a file in its way", "missing", 0, "temp");
        row("runtime mode 0755", "0755", 0, "temp");
        row("runtime of another user", "foreign", 0, "temp");
        row("runtime a link to a private folder", "symlink", 0, "temp");
        row("temp folder taken too", "0755", 1, "cache");
        row("no private folder anywhere", "unset", 2, "");
    }
    void socketOnlyInAPrivateFolder() {
        QFETCH(QByteArray, runtime);
        QFETCH(int, squatted);
        QFETCH(QByteArray, expected);
        qputenv("XDG_SESSION_ID", "s-folder-" + runtime);
        m_folders = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folders->isValid());
        const QDir base(m_folders->path());
        const QString folderName = QStringLiteral("/korva-%1").arg(::getuid());
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        const QString cache = base.filePath(QStringLiteral("cache"));
        // Qt makes a missing runtime folder itself, unless something is in the way.
        const QString run = runtime == "missing" ? base.filePath(QStringLiteral("file/run"))
                                                 : base.filePath(QStringLiteral("run"));
        const QMap<QByteArray, QString> folders{
            {"runtime", run}, {"temp", tmp + folderName}, {"cache", cache + folderName}};
        if (runtime == "missing") {
            QFile inTheWay(base.filePath(QStringLiteral("file")));
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        QVERIFY(base.mkpath(tmp) && base.mkpath(cache));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

        const QByteArray runFolder = QFile::encodeName(folders["runtime"]);
        if (runtime == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runFolder);
        if (runtime == "0700" || runtime == "0755" || runtime == "foreign")
            QCOMPARE(::mkdir(runFolder.constData(), runtime == "0755" ? 0755 : 0700), 0);
        if (runtime == "foreign")
            giveAway(runFolder);
        if (runtime == "symlink") {
            const QString real = base.filePath(QStringLiteral("real"));
            QCOMPARE(::mkdir(QFile::encodeName(real).constData(), 0700), 0);
            QVERIFY(QFile::link(real, folders["runtime"]));
        }
        // Made first by another user; or open to everyone.
        if (squatted >= 1) {
            QCOMPARE(::mkdir(QFile::encodeName(folders["temp"]).constData(), 0700), 0);
            giveAway(QFile::encodeName(folders["temp"]));
        }
        if (squatted >= 2) {
            QCOMPARE(::mkdir(QFile::encodeName(folders["cache"]).constData(), 0700), 0);
            QCOMPARE(::chmod(QFile::encodeName(folders["cache"]).constData(), 0777), 0);
        }

        const QString name = korva::SingleInstance::defaultName();
        if (expected.isEmpty()) {
            QCOMPARE(name, QString());
            QProcess& refused = start();
            QVERIFY(refused.waitForFinished(10000));
            QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
            QVERIFY(refused.exitCode() != 0);
            const QByteArrayList lines = linesOf(refused);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith("refused: ") &&
                         lines.first().contains(folders["temp"].toUtf8()),
                     lines.first().constData());
            return;
        }
        QCOMPARE(QFileInfo(name).path(), folders[expected]);
        QVERIFY(isPrivateFolder(folders[expected]));
        QProcess& first = start();
        QVERIFY(waitForLine(first, "primary"));
        QVERIFY(QFileInfo::exists(name));
        QProcess& second = start();
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(linesOf(second), QByteArrayList{"secondary"});
        QVERIFY(waitForLine(first, "activated restored"));
        // Nothing was put in a folder that was passed over.
        if (expected != "runtime" && runtime != "unset" && runtime != "missing")
            QVERIFY(QDir(folders["runtime"]).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // The real credential check, against a process that really runs as another user: the stand-in
    // above is only as good as this.
    void peerCheckSeesTheOtherUser() {
        if (::getuid() != 0)
            QSKIP("only root can start a process as another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("s")));
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(server.listen(QString::fromLocal8Bit(path)));
        for (const uid_t uid : {::getuid(), uid_t(65534)}) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // Only async-signal-safe calls here: connect as `uid` and wait for the end.
                if (uid != ::getuid() && (::setgid(65534) != 0 || ::setuid(uid) != 0))
                    ::_exit(2);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                    ::_exit(3);
                char byte = 0;
                (void)!::read(fd, &byte, 1);
                ::_exit(0);
            }
            QVERIFY(server.waitForNewConnection(5000));
            std::unique_ptr<QLocalSocket> peer(server.nextPendingConnection());
            QCOMPARE(korva::SingleInstance::peerIsSameUser(peer->socketDescriptor()), uid == ::getuid());
            peer.reset();
            int status = -1;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

private:
    // Hands a folder to another user, as one who made it first would have it; only root can.
    static void giveAway(const QByteArray& path) {
        if (::getuid() != 0)
            QSKIP("only root can give a folder to another user");
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    }

    QProcess& start(const QStringList& arguments = {}) {
        auto probe = std::make_unique<QProcess>();
        probe->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe->start(QStringLiteral(KORVA_SINGLE_INSTANCE_PROBE), arguments);
        QProcess& started = *probe;
        m_probes.push_back(std::move(probe));
        return started;
    }

    QTemporaryDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_folders;
    std::vector<Probe> m_probes;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
