// The console's desktop notifications against a real notification server (dunst on a private
// session bus and virtual display): read back from the server, not from our own bookkeeping.
#include "fake_platform.h"
#include "notification_daemon.h"
#include "platform/desktop_notifier.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "test_env.h"

#include <QTest>

#include <algorithm>

using namespace korva;
using korva::test::NotificationDaemon;

namespace {
using Received = NotificationDaemon::Received;

// What the server handled after the first `skip` notifications.
QList<Received> since(NotificationDaemon& daemon, qsizetype skip) {
    return daemon.received().mid(skip);
}

std::optional<Received> inHistory(const NotificationDaemon& daemon, uint id) {
    const QList<Received> history = daemon.history();
    const auto it =
        std::find_if(history.cbegin(), history.cend(), [id](const Received& r) { return r.id == id; });
    return it == history.cend() ? std::nullopt : std::optional<Received>(*it);
}
} // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        if (!NotificationDaemon::available())
            QSKIP("dbus-daemon, Xvfb or dunst is not installed (scripts/install-deps.sh)");
        QString error;
        QVERIFY2(m_daemon.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_daemon.stop(); }

    // A siren that nobody hears: the server shows the critical notification with the reason, and
    // it leaves the screen once sound works again.
    void silentSirenIsShownUntilSoundWorks() {
        test::FakePlatform fake;
        Platform platform = fake.platform();
        platform.notifier = std::make_shared<DesktopNotifier>();
        AlertService alerts(platform);
        test::runTask(alerts.init());
        const qsizetype before = m_daemon.received().size();

        test::runTask(alerts.startOcorrenciaLoop(std::nullopt));
        const QString problem = QStringLiteral("A saída de som travou e não responde mais.");
        fake.audio->setOutputProblem(problem);
        QTRY_COMPARE_WITH_TIMEOUT(since(m_daemon, before).size(), qsizetype(1), 5000);
        const Received shown = since(m_daemon, before).first();
        QCOMPARE(shown.appName, QStringLiteral("KORVA"));
        QCOMPARE(shown.summary, QStringLiteral("O alarme sonoro não está funcionando"));
        QCOMPARE(shown.body, problem);
        QCOMPARE(shown.urgency, QStringLiteral("CRITICAL"));
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.displayedCount().value_or(-1), 1, 5000);

        fake.audio->setOutputProblem(QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.displayedCount().value_or(-1), 0, 5000);
        const std::optional<Received> closed = inHistory(m_daemon, shown.id);
        QVERIFY(closed);
        QCOMPARE(closed->summary, shown.summary);
        QCOMPARE(closed->body, problem);
        QCOMPARE(since(m_daemon, before).size(), qsizetype(1)); // closed, not shown again
        test::runTask(alerts.stopOcorrenciaLoop());
    }

    // An occurrence's notification is replaced in place (one on the screen, the server's own id)
    // and withdrawn by the console, also while the server has not answered the first call yet;
    // tags in the server's texts reach the screen as text.
    void occurrenceNotificationIsReplacedAndWithdrawn_data() {
        QTest::addColumn<bool>("updated");
        QTest::newRow("updated, then withdrawn") << true;
        QTest::newRow("withdrawn at once") << false;
    }
    void occurrenceNotificationIsReplacedAndWithdrawn() {
        QFETCH(bool, updated);
        DesktopNotifier notifier;
        QVERIFY(notifier.initialize());
        const qsizetype before = m_daemon.received().size();
        const int id = AlertService::ocorrenciaNotificationId(4711);
        const QString title = QStringLiteral("Disparo de alarme");
        notifier.show(id, title, QStringLiteral("Padaria <b>Central</b> — Disparo na zona 3"));
        QString expected = QStringLiteral("Padaria ‹b›Central‹/b› — Disparo na zona 3");
        if (updated) {
            notifier.show(id, title, QStringLiteral("Padaria <b>Central</b> — Disparo na zona 4"));
            expected = QStringLiteral("Padaria ‹b›Central‹/b› — Disparo na zona 4");
            QTRY_COMPARE_WITH_TIMEOUT(since(m_daemon, before).size(), qsizetype(2), 5000);
            const QList<Received> calls = since(m_daemon, before);
            QCOMPARE(calls.at(1).id, calls.at(0).id); // replaced, not a second notification
            QCOMPARE(calls.at(1).body, expected);
            QCOMPARE(calls.at(1).summary, title);
            QTRY_COMPARE_WITH_TIMEOUT(m_daemon.displayedCount().value_or(-1), 1, 5000);
        }
        notifier.cancel(id);

        QTRY_COMPARE_WITH_TIMEOUT(since(m_daemon, before).size(), qsizetype(updated ? 2 : 1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.displayedCount().value_or(-1), 0, 5000);
        const uint serverId = since(m_daemon, before).first().id;
        QTRY_VERIFY_WITH_TIMEOUT(inHistory(m_daemon, serverId).has_value(), 5000);
        QCOMPARE(inHistory(m_daemon, serverId)->body, expected);
    }

private:
    NotificationDaemon m_daemon;
};

QTEST_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
