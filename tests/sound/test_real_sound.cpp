// The siren as a real sound server hears it: the host's own sound output plays into a private
// PulseAudio whose only sink is a null sink, and the sink's monitor is recorded and measured in
// 10 ms windows. Every other test plays into the fake player.
#include "app_state/app_services.h"
#include "errors.h"
#include "fake_platform.h"
#include "platform/audio_output.h"
#include "platform/pulse_output_level.h"
#include "pulse_server.h"
#include "run_task.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "services/websocket_service.h"
#include "services_fixture.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace korva;
using korva::test::PulseServer;
using korva::test::ServicesFixture;

namespace {

const QString kEmpresa = QStringLiteral("central-sul");
// How quickly the siren must be heard after its message, and silent after it was taken.
constexpr qint64 kOnsetLimitMs = 500;
constexpr qint64 kSilenceLimitMs = 500;
// "Sem som" once no output works, and sound again once a device is back.
constexpr int kFollowLimitMs = 2000;

// KORVA_SOUND_TEST_DATA must expand to a string literal: it is joined with "/" at compile time,
// and the file name is appended to the result at run time.
QString dataFile(const QString& name) {
    return QStringLiteral(KORVA_SOUND_TEST_DATA "/") + name;
}

// Reads the whole journal again on each call. A missing or unreadable journal gives an empty list,
// so a test that starts before any journal exists counts its lines from 0. Empty lines are
// dropped, so the indexes count only real entries.
QStringList journalLines() {
    QFile file(QDir(AlarmJournal::defaultFolder()).filePath(QStringLiteral("alarmes.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The fact names of the journal lines from `from` on, in order ("2026-...T... fato k=v" → "fato").
QStringList factsSince(qsizetype from) {
    QStringList facts;
    const QStringList lines = journalLines();
    // The fact is the second space-separated field of the line. Each line from `from` on adds
    // exactly one entry, so index i in the result is journal line from + i. The
    // sirenHeardFromItsMessageUntilTaken test relies on this when it finds the received line
    // again.
    for (qsizetype i = from; i < lines.size(); ++i)
        facts.append(lines[i].section(u' ', 1, 1));
    return facts;
}

// Holds the audio thread in a queued call until released.
class Hold {
public:
    // The caller blocks in waitHeld until the queued lambda actually runs on the audio thread.
    // That marks a fixed point in the thread's event queue: events posted before it have already
    // run, and events posted after it wait until release.
    explicit Hold(QThread* thread) {
        // The anchor is moved to the audio thread so that the queued invocation runs there. The
        // lambda deletes it, on its own thread, once the hold ends.
        auto* anchor = new QObject;
        anchor->moveToThread(thread);
        QMetaObject::invokeMethod(
            anchor,
            [this, anchor] {
                // Tells the test that the thread is now parked. It then blocks the whole audio
                // thread until m_go is released.
                m_held.release();
                m_go.acquire();
                delete anchor;
            },
            Qt::QueuedConnection);
    }
    // Releasing on destruction means a Hold that goes out of scope never leaves the audio thread
    // blocked. The temporary Hold at the start of sinkDestroyedWhileItsPlayerMovesOn relies on
    // this.
    ~Hold() { release(); }
    void waitHeld() { m_held.acquire(); }
    void release() {
        // std::exchange makes release idempotent. An explicit release followed by the destructor
        // gives m_go only one permit.
        if (!std::exchange(m_released, true))
            m_go.release();
    }

private:
    QSemaphore m_held;
    QSemaphore m_go;
    bool m_released = false;
};

} // namespace

// The slots run in declaration order and share one private server, one output and the current sink
// name. lostOutputIsToldAndTheSirenFollowsTheNextDevice replaces the sink, and the tests after it
// use the new one.
class TestRealSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        // Skips the whole case, rather than failing it, when the tools are missing. No Qt audio
        // object exists at this point.
        if (!PulseServer::available())
            QSKIP("pulseaudio and parec are not installed (scripts/install-deps.sh installs them)");
        // Before anything opens Qt's audio: its sound-server connection is made once per process.
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        // The monitor recording starts before the output exists. The output's whole life is then
        // captured and timed on the server's clock.
        QVERIFY2(m_pulse.record(m_sink), qPrintable(m_pulse.lastError()));
        m_output = std::make_shared<AudioOutput>();
        // Taken from the server's clock, like every later timestamp, so that it can be compared
        // with waitAudible and firstAudible times.
        m_outputCreatedAt = m_pulse.now();
    }

    void cleanupTestCase() {
        // The output is released before the server stops, so its connection closes while the
        // server still runs.
        m_output.reset();
        m_pulse.stop();
    }

    void sirenHeardFromItsMessageUntilTaken() {
        ServicesFixture f({}, {}, m_output);
        signInQuiet(f);
        // The output has existed for a while before the first alarm: the start must not depend on it.
        const qint64 idleUntil = m_outputCreatedAt + 5000;
        while (m_pulse.now() < idleUntil)
            QTest::qWait(50);
        QVERIFY(f.alerts->soundProblem().isEmpty());
        // Only journal lines written after this point are checked, so entries from earlier tests
        // or the seed do not count.
        const qsizetype journalFrom = journalLines().size();

        const qint64 sent = m_pulse.now();
        const qint64 id = openOccurrence(f);
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        // Onset is the time from sending the message to the first audible window. The test fails
        // if it is above 500 ms.
        const qint64 onset = *m_pulse.firstAudible(sent) - sent;
        qInfo() << "occurrence message to first audible sample:" << onset << "ms";
        QVERIFY2(onset <= kOnsetLimitMs, qPrintable(QString::number(onset)));
        QTest::qWait(5000);
        const double heard = m_pulse.audibleFraction(sent + onset, sent + onset + 5000);
        // At 10 ms per window, 5000 ms holds 500 windows; 450 allows 10% to be missing before the
        // recording counts as gappy. The heard fraction must then be at least 0.9 of that span.
        QVERIFY2(m_pulse.windowCount(sent + onset, sent + onset + 5000) >= 450, "the recording has gaps");
        QVERIFY2(heard >= 0.9, qPrintable(QString::number(heard)));
        QVERIFY(f.alerts->soundProblem().isEmpty());

        const qint64 taken = m_pulse.now();
        f.services->atenderOcorrenciaAlarm(id, QStringLiteral("teste"));
        QVERIFY(m_pulse.waitSilent(taken, 300, 3000));
        // Silence is counted to the start of the first silent stretch after the acknowledgement,
        // using the same stretch length as the wait above.
        const qint64 silence = *m_pulse.firstSilentStretch(taken, 300) - taken;
        qInfo() << "acknowledgement to silence:" << silence << "ms";
        QVERIFY2(silence <= kSilenceLimitMs, qPrintable(QString::number(silence)));

        // What the console did, in order, in its own journal.
        QTRY_VERIFY(factsSince(journalFrom).contains(QStringLiteral("sirene_silenciada")));
        const QStringList facts = factsSince(journalFrom);
        const QStringList expected{QStringLiteral("ocorrencia_recebida"), QStringLiteral("sirene_audivel"),
                                   QStringLiteral("atendida"), QStringLiteral("sirene_silenciada")};
        // Checks that the expected facts appear in order, with other facts allowed in between. For
        // example, the facts ocorrencia_recebida, x, sirene_audivel, atendida, sirene_silenciada
        // advance at to 4, which equals expected.size().
        qsizetype at = 0;
        for (const QString& fact : facts) {
            if (at < expected.size() && fact == expected[at])
                ++at;
        }
        QVERIFY2(at == expected.size(), qPrintable(facts.join(u',')));
        // journalFrom plus the fact's index points back to the same journal line, because
        // factsSince keeps one fact per line.
        const QString received =
            journalLines().at(journalFrom + facts.indexOf(QStringLiteral("ocorrencia_recebida")));
        QVERIFY2(received.contains(QStringLiteral("id=") + QString::number(id)), qPrintable(received));
    }

    void lostOutputIsToldAndTheSirenFollowsTheNextDevice() {
        ServicesFixture f({}, {}, m_output);
        signInQuiet(f);
        const qint64 sent = m_pulse.now();
        const qint64 id = openOccurrence(f);
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        const int beepsBefore = f.fake.beep->count;

        // The only sink goes away mid-siren (a headset unplugged, the server's device gone).
        QElapsedTimer lost;
        lost.start();
        QVERIFY2(m_pulse.unloadSink(m_sink), qPrintable(m_pulse.lastError()));
        // The wait runs 500 ms past the limit. A slow change is therefore still seen and logged
        // with its real time, and the check below then fails it.
        QTRY_VERIFY_WITH_TIMEOUT(!f.alerts->soundProblem().isEmpty(), kFollowLimitMs + 500);
        qInfo() << "sink unloaded to \"Sem som\":" << lost.elapsed() << "ms:" << f.alerts->soundProblem();
        QVERIFY(lost.elapsed() <= kFollowLimitMs);
        QVERIFY(!f.services->soundProblem().isEmpty());
        const auto silentSiren = f.fake.notifier->shown(AlertService::somFalhouNotificationId);
        QVERIFY(silentSiren && silentSiren->title == QStringLiteral("O alarme sonoro não está funcionando"));
        // Advancing the fake clock by one beep interval while the problem stands must produce at
        // least one fallback beep.
        f.clock.advance(AlertService::beepInterval);
        QVERIFY(f.fake.beep->count > beepsBefore);

        // Another device appears and becomes the default: the siren goes on there.
        m_sink = QStringLiteral("korva_test_2");
        QVERIFY2(m_pulse.loadSink(m_sink), qPrintable(m_pulse.lastError()));
        // The old recording followed the unloaded sink's monitor, so recording restarts on the new
        // one.
        QVERIFY2(m_pulse.record(m_sink), qPrintable(m_pulse.lastError()));
        const qint64 back = m_pulse.now();
        QVERIFY(m_pulse.waitAudible(back, kFollowLimitMs + 1000));
        qInfo() << "new sink to audible:" << *m_pulse.firstAudible(back) - back << "ms";
        QVERIFY(*m_pulse.firstAudible(back) - back <= kFollowLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.alerts->soundProblem().isEmpty(), kFollowLimitMs);
        // Recovery withdraws the "Sem som" notification: the notifier's last operation is a
        // cancel.
        QCOMPARE(f.fake.notifier->log.last().op, QStringLiteral("cancel"));
        const int beeps = f.fake.beep->count;
        // Two beep intervals with no new beep show that the fallback stopped once sound came back.
        f.clock.advance(AlertService::beepInterval * 2);
        QCOMPARE(f.fake.beep->count, beeps);

        f.services->atenderOcorrenciaAlarm(id, QStringLiteral("teste"));
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

    void chosenSoundFileIsHeard_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3") << QStringLiteral("tom_880hz.mp3");
        QTest::newRow("ogg") << QStringLiteral("tom_660hz.ogg");
    }

    void chosenSoundFileIsHeard() {
        QFETCH(QString, file);
        ServicesFixture f({}, {}, m_output);
        signInQuiet(f);
        // The fake file dialog returns this path at the next pick.
        f.fileDialogs->nextAnswer = dataFile(file);
        const std::optional<QString> imported = test::runTask(f.services->pickAlertSoundFile());
        QVERIFY(imported.has_value());
        QCOMPARE(f.services->alertSoundFileLabel(), file);

        const qsizetype journalFrom = journalLines().size();
        const qint64 sent = m_pulse.now();
        const qint64 id = openOccurrence(f);
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        QVERIFY(*m_pulse.firstAudible(sent) - sent <= kOnsetLimitMs);
        QTRY_VERIFY(!factsSince(journalFrom).filter(QStringLiteral("sirene_audivel")).isEmpty());
        const QStringList heard = journalLines().mid(journalFrom).filter(QStringLiteral(" sirene_audivel "));
        // The journal's last sirene_audivel line must name the imported file, not the built-in
        // siren.
        QVERIFY2(heard.last().endsWith(QStringLiteral("som=") + file), qPrintable(heard.last()));

        f.services->atenderOcorrenciaAlarm(id, QStringLiteral("teste"));
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
        // Clears the chosen file so that later tests, including the one that expects "sirene
        // padrão", play the built-in siren.
        test::runTask(f.services->clearAlertSoundFile());
    }

    void undecodableFileIsRefusedAndTheSirenStays() {
        ServicesFixture f({}, {}, m_output);
        signInQuiet(f);
        f.fileDialogs->nextAnswer = dataFile(QStringLiteral("nao_e_som.mp3"));
        QString refusal;
        try {
            test::runTask(f.services->pickAlertSoundFile());
        } catch (const KorvaError& error) {
            refusal = error.message();
        }
        QVERIFY2(refusal.startsWith(QStringLiteral("Som não importado: ")), qPrintable(refusal));
        // The refusal must carry a reason after its prefix, not just the prefix.
        QVERIFY(refusal.size() > QStringLiteral("Som não importado: ").size());
        QVERIFY(!f.services->alertSoundFilePath().has_value());
        const QString folder = test::runTask(f.services->ensureAlertSoundsDirectory());
        // A refused file must not be copied into the alert sounds folder.
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("nao_e_som.mp3"))));

        const qsizetype journalFrom = journalLines().size();
        const qint64 sent = m_pulse.now();
        const qint64 id = openOccurrence(f);
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        QTRY_VERIFY(!factsSince(journalFrom).filter(QStringLiteral("sirene_audivel")).isEmpty());
        const QStringList heard = journalLines().mid(journalFrom).filter(QStringLiteral(" sirene_audivel "));
        QVERIFY2(heard.last().contains(QStringLiteral("sirene padrão")), qPrintable(heard.last()));
        f.services->atenderOcorrenciaAlarm(id, QStringLiteral("teste"));
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

    // The sound server's mute and volume of the default sink, as the operator's desktop sets them.
    void mutedOrTurnedDownOutputIsTold() {
        test::FakePlatform fake;
        Platform platform = fake.platform();
        platform.audio = m_output;
        auto level = std::make_shared<PulseOutputLevel>();
        platform.outputLevel = level;
        AlertService alerts(platform);
        // Waits until the level is known, so that the None check below reflects the sink's real
        // state and not an unknown one.
        QTRY_VERIFY_WITH_TIMEOUT(level->state().known, kFollowLimitMs);
        QCOMPARE(alerts.soundIssue(), AlertService::SoundIssue::None);
        const qsizetype journalFrom = journalLines().size();

        const struct {
            QStringList command;
            AlertService::SoundIssue issue;
        } steps[] = {
            {{QStringLiteral("set-sink-mute"), m_sink, QStringLiteral("1")}, AlertService::SoundIssue::Muted},
            {{QStringLiteral("set-sink-mute"), m_sink, QStringLiteral("0")}, AlertService::SoundIssue::None},
            {{QStringLiteral("set-sink-volume"), m_sink, QStringLiteral("5%")},
             AlertService::SoundIssue::LowVolume},
            {{QStringLiteral("set-sink-volume"), m_sink, QStringLiteral("100%")},
             AlertService::SoundIssue::None},
        };
        // Each step changes the sink through pactl and waits up to kFollowLimitMs for the matching
        // issue. Muting and low volume each yield som_falhou, and each return to normal yields
        // som_restabelecido, which gives the four facts checked below.
        for (const auto& step : steps) {
            QElapsedTimer since;
            since.start();
            QVERIFY2(m_pulse.pactl(step.command), qPrintable(m_pulse.lastError()));
            QTRY_VERIFY_WITH_TIMEOUT(alerts.soundIssue() == step.issue, kFollowLimitMs);
            qInfo().noquote() << step.command.join(u' ') << "told in" << since.elapsed() << "ms";
        }
        QCOMPARE(factsSince(journalFrom),
                 (QStringList{QStringLiteral("som_falhou"), QStringLiteral("som_restabelecido"),
                              QStringLiteral("som_falhou"), QStringLiteral("som_restabelecido")}));
    }

    // The server's stream memory may bring the console's own stream back at 0: the siren plays to
    // nobody, and that is told like a turned-down device.
    void ownStreamTurnedDownIsTold() {
        test::FakePlatform fake;
        Platform platform = fake.platform();
        platform.audio = m_output;
        auto level = std::make_shared<PulseOutputLevel>();
        platform.outputLevel = level;
        AlertService alerts(platform);
        QTRY_VERIFY_WITH_TIMEOUT(level->state().known, kFollowLimitMs);
        const qint64 sent = m_pulse.now();
        test::runTask(alerts.startOcorrenciaLoop(std::nullopt));
        QVERIFY(m_pulse.waitAudible(sent, 3000));

        QString streams;
        QVERIFY(m_pulse.pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &streams));
        // pactl's short listing puts the sink-input index in the first tab-separated field. The
        // first line is taken as the console's own stream.
        const QString stream = streams.section(u'\t', 0, 0).trimmed();
        QVERIFY2(!stream.isEmpty(), qPrintable(streams));
        const int beeps = fake.beep->count;
        QVERIFY(m_pulse.pactl({QStringLiteral("set-sink-input-volume"), stream, QStringLiteral("0")}));
        QTRY_VERIFY_WITH_TIMEOUT(alerts.soundIssue() == AlertService::SoundIssue::LowVolume, kFollowLimitMs);
        // A stream at volume 0 is treated like a lost output: the fallback beep sounds and the
        // failure notification is shown.
        QVERIFY(fake.beep->count > beeps);
        QVERIFY(fake.notifier->shown(AlertService::somFalhouNotificationId).has_value());

        QVERIFY(m_pulse.pactl({QStringLiteral("set-sink-input-volume"), stream, QStringLiteral("100%")}));
        QTRY_VERIFY_WITH_TIMEOUT(alerts.soundIssue() == AlertService::SoundIssue::None, kFollowLimitMs);
        test::runTask(alerts.stopOcorrenciaLoop());
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

    // A device that stops taking samples mid-siren (suspended) is one failure for as long as it
    // lasts, never "working" again just because a reopened sink accepted its first buffer.
    void suspendedOutputIsOneFailureUntilResumed() {
        test::FakePlatform fake;
        Platform platform = fake.platform();
        platform.audio = m_output;
        AlertService alerts(platform);
        const qsizetype startedAt = journalLines().size();
        const qint64 sent = m_pulse.now();
        test::runTask(alerts.startOcorrenciaLoop(std::nullopt));
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        QTRY_VERIFY(factsSince(startedAt).contains(QStringLiteral("sirene_audivel")));
        QVERIFY(alerts.soundProblem().isEmpty());
        const qsizetype journalFrom = journalLines().size();

        QVERIFY2(m_pulse.pactl({QStringLiteral("suspend-sink"), m_sink, QStringLiteral("1")}),
                 qPrintable(m_pulse.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(!alerts.soundProblem().isEmpty(), kFollowLimitMs + 1000);
        qInfo().noquote() << "suspended:" << alerts.soundProblem();
        // cleared latches to true if any change, even a brief one, leaves the problem empty during
        // the wait.
        bool cleared = false;
        QObject::connect(&alerts, &AlertService::soundProblemChanged, &alerts,
                         [&] { cleared = cleared || alerts.soundProblem().isEmpty(); });
        // Longer than two rounds of reopening (every 2 s) on the suspended device.
        QTest::qWait(5500);
        QVERIFY(!cleared);
        // Exactly one som_falhou, and no som_restabelecido, across all the reopen attempts.
        QCOMPARE(factsSince(journalFrom), QStringList{QStringLiteral("som_falhou")});
        QVERIFY(alerts.beeping());

        QVERIFY2(m_pulse.pactl({QStringLiteral("suspend-sink"), m_sink, QStringLiteral("0")}),
                 qPrintable(m_pulse.lastError()));
        // The monitor was suspended with its sink: its recording starts over.
        QVERIFY2(m_pulse.record(m_sink), qPrintable(m_pulse.lastError()));
        const qint64 resumed = m_pulse.now();
        QVERIFY(m_pulse.waitAudible(resumed, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(alerts.soundProblem().isEmpty(), 5000);
        QCOMPARE(factsSince(journalFrom),
                 (QStringList{QStringLiteral("som_falhou"), QStringLiteral("som_restabelecido")}));
        QVERIFY(!alerts.beeping());
        test::runTask(alerts.stopOcorrenciaLoop());
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

    // Between a sink's stop and its destruction (Qt's PulseAudio sink runs the thread's pending
    // events while it is destroyed) the player is let go, plays again, or the output closes: the audio
    // thread goes on. The thread is held at chosen points so the order is always the same, and its
    // loop runs posted events on every nested turn (no GLib), the harshest case.
    void sinkDestroyedWhileItsPlayerMovesOn_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("player let go") << QStringLiteral("let go");
        QTest::newRow("player plays again") << QStringLiteral("play");
        QTest::newRow("output closes") << QStringLiteral("close");
    }

    void sinkDestroyedWhileItsPlayerMovesOn() {
        QFETCH(QString, then);
        // Set only while the AudioOutput starts its thread. Once the hold shows that the thread's
        // loop is running, the variable has been read and can be unset.
        qputenv("QT_NO_GLIB", "1");
        AudioOutput output;
        // The temporary Hold is released at the end of this statement by its destructor.
        Hold(output.audioThread()).waitHeld(); // its loop runs: the variable was read
        qunsetenv("QT_NO_GLIB");
        std::unique_ptr<AudioPlayer> player = output.create();
        // The spy counts audible signals across both plays. The "play" case expects a second one
        // at its end.
        QSignalSpy audible(player.get(), &AudioPlayer::audible);
        QVERIFY(test::runTask(player->play(AudioPlayer::Source::builtInSiren(), true)));
        QTRY_COMPARE(audible.size(), 1);

        // The stop runs between two holds: the sink's destruction is queued behind the second.
        Hold first(output.audioThread());
        test::runTask(player->stop());
        // The audio thread's queue now holds the stop behind the first Hold, then the second Hold.
        // Releasing the first runs the stop, and the sink destruction it queues lands behind the
        // second.
        Hold second(output.audioThread());
        first.release();
        // With the thread parked in the second hold, the player action below is posted before the
        // sink destruction runs.
        second.waitHeld();
        if (then == QLatin1String("let go")) {
            player.reset();
        } else if (then == QLatin1String("play")) {
            QVERIFY(test::runTask(player->play(AudioPlayer::Source::builtInSiren(), true)));
        }
        second.release();
        if (then == QLatin1String("close")) {
            // Closing the output must still end in silence; the rest of the test does not apply.
            output.close();
            QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
            return;
        }

        // Still plays.
        const qint64 sent = m_pulse.now();
        if (then == QLatin1String("let go")) {
            // After letting go, a new player must still be able to play on the same output and
            // thread.
            player = output.create();
            QSignalSpy heard(player.get(), &AudioPlayer::audible);
            QVERIFY(test::runTask(player->play(AudioPlayer::Source::builtInSiren(), true)));
            QTRY_COMPARE(heard.size(), 1);
        } else {
            QTRY_COMPARE(audible.size(), 2);
        }
        QVERIFY(m_pulse.waitAudible(sent, 3000));
        test::runTask(player->stop());
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

private:
    void signInQuiet(ServicesFixture& f) {
        for (const demo::DemoLogin& who : f.demo.server.demoLogins()) {
            if (who.empresaSlug == kEmpresa && who.login == QLatin1String("admin")) {
                // The base URL is set only for the login call and then removed, so nothing else in
                // the test sees it.
                qputenv("KORVA_BASE_URL", f.demo.server.baseUrl().toUtf8());
                test::runTask(f.services->login(who.login, who.senha, who.empresaSlug));
                qunsetenv("KORVA_BASE_URL");
                break;
            }
        }
        QVERIFY(f.services->isLoggedIn());
        QTRY_VERIFY(f.services->ws().socketOpen());
        // Advancing the fake clock past the upcheck delay lets the socket count as connected.
        f.clock.advance(WebSocketService::upCheckDelay);
        QTRY_VERIFY(f.services->ws().connected());
        // A quiet centre: what the seed left open is concluded, so only this test's alarm sounds.
        for (const OcorrenciaModel& aberta :
             test::runTask(f.services->fetchOcorrencias(QStringLiteral("aberta")))) {
            // Each open occurrence is locked and then resolved, leaving none to start a siren.
            test::runTask(f.services->travarOcorrencia(int(aberta.id), true));
            test::runTask(f.services->resolverOcorrencia(int(aberta.id), QStringLiteral("Teste"), QString()));
        }
        // Waits for the loop to end and the sink to go quiet, so each test's siren starts from
        // silence.
        QTRY_VERIFY(!f.alerts->loopActive());
        QVERIFY(m_pulse.waitSilent(m_pulse.now(), 300, 3000));
    }

    qint64 openOccurrence(ServicesFixture& f) {
        if (m_clienteId == 0)
            m_clienteId = test::runTask(f.services->fetchClientes()).value(0).id;
        const qint64 id = f.demo.server.abrirOcorrencia(kEmpresa, m_clienteId);
        // qFatal aborts the whole process instead of failing one test, because every caller needs
        // a real occurrence.
        if (id <= 0)
            qFatal("the demo back end opened no occurrence");
        return id;
    }

    PulseServer m_pulse;
    QString m_sink = QStringLiteral("korva_test");
    // Shared by every ServicesFixture and platform in these tests. It is created after the server
    // has started, because Qt connects to the sound server once per process.
    std::shared_ptr<AudioOutput> m_output;
    qint64 m_outputCreatedAt = 0;
    qint64 m_clienteId = 0;
};

QTEST_MAIN(TestRealSound)
#include "test_real_sound.moc"
