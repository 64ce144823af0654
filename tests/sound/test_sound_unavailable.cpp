// A console without any sound output (no sound server at all): the operator is told on every
// screen, and occurrences still arrive, are listed and notified, with the system beep instead.
#include "app_state/app_services.h"
#include "components/sound_status_indicator.h"
#include "config/route_paths.h"
#include "platform/audio_output.h"
#include "platform/host_platform.h"
#include "platform/output_level.h"
#include "run_task.h"
#include "services/alert_service.h"
#include "services/websocket_service.h"
#include "shell/page.h"
#include "shell_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korva;
using korva::test::FakeNotifier;
using korva::test::ShellFixture;

class TestSoundUnavailable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::initUiTestCase();
        // A sound server address where nothing listens, before Qt's audio connects for this process.
        qputenv("PULSE_SERVER", QByteArray("unix:") + m_nowhere.filePath(QStringLiteral("native")).toUtf8());
        qputenv("PULSE_CLIENTCONFIG", m_nowhere.filePath(QStringLiteral("none.conf")).toUtf8());
        m_output = std::make_shared<AudioOutput>();
    }

    void noSoundIsShownOnEveryScreenAndOccurrencesStillArrive() {
        ShellFixture shell({}, m_output);
        QTRY_VERIFY(!shell.app().soundProblem().isEmpty());
        shell.login(1);
        QTRY_VERIFY(shell.app().ws().socketOpen());
        shell.services.clock.advance(WebSocketService::upCheckDelay);
        QTRY_VERIFY(shell.app().ws().connected());

        for (const QString& route : {routes::dashboard, routes::liveFila, routes::liveConfig}) {
            Page* page = shell.go(route);
            QVERIFY(page);
            auto* indicator = page->findChild<SoundStatusIndicator*>(QStringLiteral("soundStatus"));
            QVERIFY2(indicator, qPrintable(route));
            QTRY_VERIFY2(indicator->isVisible(), qPrintable(route));
            QCOMPARE(indicator->view().text, QStringLiteral("Sem som"));
            QVERIFY(indicator->toolTip().contains(shell.app().soundProblem()));
        }

        const QList<ClienteModel> clientes = test::runTask(shell.app().fetchClientes());
        QVERIFY(!clientes.isEmpty());
        const int beeps = shell.services.fake.beep->count;
        const qint64 id = shell.server().abrirOcorrencia(QStringLiteral("central-sul"), clientes.first().id);
        QVERIFY(id > 0);
        QTRY_VERIFY(std::any_of(shell.app().ocorrencias().cbegin(), shell.app().ocorrencias().cend(),
                                [id](const OcorrenciaModel& o) { return o.id == id; }));
        const FakeNotifier& notifier = *shell.services.fake.notifier;
        QTRY_VERIFY(notifier.shown(AlertService::ocorrenciaNotificationId(id)).has_value());
        QTRY_VERIFY(notifier.shown(AlertService::somFalhouNotificationId).has_value());
        // The system beep stands in for the siren, every 1.6 s while it is wanted.
        QVERIFY(shell.services.alerts->beeping());
        shell.services.clock.advance(AlertService::beepInterval);
        QVERIFY(shell.services.fake.beep->count > beeps);
    }

    // The console makes its sound output after the splash's first frame (or at its first use,
    // whichever comes first): until then nothing is known, afterwards the missing output is told
    // as with an output made at once, and closing stops whatever was made.
    void aDeferredOutputIsMadeWhenStartedOrAtItsFirstUse() {
        for (const bool startedByHost : {true, false}) {
            const Platform platform = createHostPlatform(AudioStart::Deferred);
            QVERIFY(platform.audio->outputProblem().isEmpty());
            QVERIFY(platform.outputLevel);
            QVERIFY(!platform.outputLevel->state().known);
            QSignalSpy told(platform.audio.get(), &AudioPlayerFactory::outputProblemChanged);
            std::unique_ptr<AudioPlayer> player;
            if (startedByHost)
                startDeferredAudio(platform);
            else
                player = platform.audio->create();
            QTRY_VERIFY(!told.isEmpty());
            QCOMPARE(platform.audio->outputProblem(), m_output->outputProblem());
            QVERIFY(!platform.audio->outputProblem().isEmpty());
            // Started twice (the host after a first use): still the one output.
            startDeferredAudio(platform);
            if (!player)
                player = platform.audio->create();
            QVERIFY(player);
            player.reset();
            closeHostPlatform(platform);
        }
    }

private:
    QTemporaryDir m_nowhere;
    std::shared_ptr<AudioOutput> m_output;
};

QTEST_MAIN(TestSoundUnavailable)
#include "test_sound_unavailable.moc"
