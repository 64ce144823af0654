/*
 * Tests AlertService on a FakePlatform whose audio, beeper, clock, notifier, haptics and
 * output-level fakes record every request. The tests cover the fallback from a custom sound file
 * to the built-in siren and then to a timed beep, how output problems (no device, mute, low
 * volume) are told through a signal, a notification and the alarm journal, and how races between
 * start and stop end. They also check how critical-event alerts combine haptics, a notification
 * and a one-shot sound. Each test builds a fresh Alerts bundle, drives coroutines to completion
 * with test::runTask and moves the fake clock by hand, so beeps and time limits are deterministic.
 */
#include "errors.h"
#include "fake_platform.h"
#include "models/evento_critico.h"
#include "run_task.h"
#include "services/alarm_journal.h"
#include "services/alert_service.h"
#include "test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace korva;
using namespace std::chrono_literals;
using korva::test::FakeAudioPlayer;
using korva::test::FakePlatform;

namespace {

// What was asked of the players, as "source:loop|once" items in order.
QStringList playsOf(const FakePlatform& fake) {
    // Turns the fake's recorded plays into comparable text, for example "builtin:loop" followed by
    // "/tmp/x/sirene.wav:once".
    QStringList plays;
    for (const auto& play : fake.audio->plays)
        plays.append(play.source + (play.loop ? QStringLiteral(":loop") : QStringLiteral(":once")));
    return plays;
}

// The fact names in the alarm journal, in order.
QStringList journalFacts(const AlertService& alerts) {
    // Reads the journal's current file; a file that cannot be opened gives an empty list.
    QFile file(alerts.journal().currentFile());
    QStringList facts;
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    // Keeps the second space-separated field of each non-empty line, so a line "stamp som_falhou
    // detail" yields "som_falhou".
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        facts.append(line.section(u' ', 1, 1));
    return facts;
}

// One service under test with its fakes; members are built in declaration order, so the fake
// exists before AlertService takes its platform.
struct Alerts {
    FakePlatform fake;
    AlertService alerts{fake.platform()};
    // Temporary directory for sound files; it is removed together with the bundle.
    QTemporaryDir dir;

    // Writes a four-byte file so that a path exists on disk with content; any write failure aborts
    // the whole run.
    QString makeFile(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("RIFF") != 4)
            qFatal("cannot write a sound file");
        return path;
    }
};

} // namespace

class TestAlertService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::isolateUserDirs(); }

    // The rows expect 100000 plus the id's magnitude modulo 900000: 900005 gives 100005, -7 gives
    // 100007 and 899999 gives 999999.
    void notificationIds_data() {
        QTest::addColumn<qint64>("ocorrencia");
        QTest::addColumn<int>("expected");
        QTest::newRow("5") << qint64(5) << 100005;
        QTest::newRow("900005 wraps") << qint64(900005) << 100005;
        QTest::newRow("-7") << qint64(-7) << 100007;
        QTest::newRow("0") << qint64(0) << 100000;
        QTest::newRow("899999 is the top") << qint64(899999) << 999999;
        // The magnitude of the lowest int64, 9223372036854775808, leaves 775808 modulo 900000,
        // hence 100000 + 775808, with no overflow on negation.
        QTest::newRow("lowest int64") << std::numeric_limits<qint64>::min() << 100000 + 775808;
    }

    void notificationIds() {
        QFETCH(qint64, ocorrencia);
        QFETCH(int, expected);
        QCOMPARE(AlertService::ocorrenciaNotificationId(ocorrencia), expected);
    }

    // A code may be a number or text, and descriptions match keywords in any case, with or without
    // accents.
    void criticalEvents_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("critical");
        QTest::newRow("fire code as a number") << R"({"codigo_cid":121})" << true;
        QTest::newRow("code as a text") << R"({"codigo_cid":"110"})" << true;
        QTest::newRow("every listed code") << R"({"codigo_cid":112})" << true;
        QTest::newRow("door opened") << R"({"codigo_cid":130,"descricao":"Porta da frente aberta"})" << false;
        QTest::newRow("INCÊNDIO in capitals")
            << R"({"codigo_cid":130,"descricao":"ALARME DE INCÊNDIO"})" << true;
        QTest::newRow("pânico mixed case") << R"({"descricao":"Botão de PÂNICO acionado"})" << true;
        QTest::newRow("coacao without accents") << R"({"descricao":"senha de coacao"})" << true;
        // The accent is written as a separate combining mark after the E and must still match the
        // keyword.
        QTest::newRow("decomposed accent") << "{\"descricao\":\"INCE\\u0302NDIO\"}" << true;
        QTest::newRow("empty") << "{}" << false;
        QTest::newRow("nulls") << R"({"codigo_cid":null,"descricao":null})" << false;
        // Codes are compared whole, so 1210 does not count as 121.
        QTest::newRow("code 1210 is not 121") << R"({"codigo_cid":1210})" << false;
    }

    void criticalEvents() {
        QFETCH(QString, payload);
        QFETCH(bool, critical);
        QCOMPARE(isEventoCritico(nlohmann::json::parse(payload.toStdString())), critical);
    }

    // A description that is not a string is a decoding error, not a non-critical event.
    void descriptionOfAnotherTypeIsAnError() {
        const nlohmann::json payload = {{"codigo_cid", 121}, {"descricao", 5}};
        QVERIFY_THROWS_EXCEPTION(DecodeError, isEventoCritico(payload));
    }

    void loopSoundFallbacks_data() {
        // "blanks" is a path of spaces, "missing" names a file that was never written, and the
        // last two write a real file, marking it unplayable for "unplayable".
        QTest::addColumn<QString>("custom"); // none, blanks, missing, playable, unplayable
        QTest::addColumn<bool>("sirenFails");
        QTest::addColumn<QStringList>("plays");
        QTest::addColumn<bool>("beeps");

        const QString file = QStringLiteral("FILE:loop");
        const QString siren = QStringLiteral("builtin:loop");
        QTest::newRow("built-in siren") << "none" << false << QStringList{siren} << false;
        QTest::newRow("blank path") << "blanks" << false << QStringList{siren} << false;
        QTest::newRow("missing file") << "missing" << false << QStringList{siren} << false;
        QTest::newRow("custom file") << "playable" << false << QStringList{file} << false;
        QTest::newRow("custom file fails") << "unplayable" << false << QStringList{file, siren} << false;
        QTest::newRow("both fail") << "unplayable" << true << QStringList{file, siren} << true;
        // The built-in siren failing with no custom file leaves only the beep.
        QTest::newRow("siren fails") << "none" << true << QStringList{siren} << true;
    }

    void loopSoundFallbacks() {
        QFETCH(QString, custom);
        QFETCH(bool, sirenFails);
        QFETCH(QStringList, plays);
        QFETCH(bool, beeps);

        Alerts t;
        std::optional<QString> path;
        QString file;
        if (custom == u"blanks") {
            path = QStringLiteral("   ");
        } else if (custom == u"missing") {
            path = t.dir.filePath(QStringLiteral("apagado.mp3"));
        } else if (custom != u"none") {
            file = t.makeFile(QStringLiteral("sirene.wav"));
            // Padding around the path checks that it is trimmed; the play must name the bare file.
            path = QStringLiteral("  ") + file + QStringLiteral(" "); // trimmed before use
            if (custom == u"unplayable")
                t.fake.audio->unplayable.insert(file);
        }
        if (sirenFails)
            t.fake.audio->unplayable.insert(QStringLiteral("builtin"));

        test::runTask(t.alerts.startOcorrenciaLoop(path));

        // FILE in the expected plays stands for the temporary path, which is known only at run
        // time.
        plays.replaceInStrings(QStringLiteral("FILE"), file);
        QCOMPARE(playsOf(t.fake), plays);
        QVERIFY(t.alerts.loopActive());
        QCOMPARE(t.alerts.beeping(), beeps);
        // The beep sounds once at once when it takes over; repeats come only from the clock.
        QCOMPARE(t.fake.beep->count, beeps ? 1 : 0);
        // A player that failed was stopped, released and let go.
        QTRY_COMPARE(t.fake.audio->alive().size(), beeps ? 0 : 1);
        if (!beeps) {
            FakeAudioPlayer* player = t.fake.audio->lastPlayer();
            QVERIFY(player->playing() && player->looping());
            // The surviving player loops at full volume.
            QCOMPARE(player->volume(), 1.0f);
        }
    }

    void beepLoopRunsUntilStopped() {
        Alerts t;
        t.fake.audio->unplayable.insert(QStringLiteral("builtin"));
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        QCOMPARE(t.fake.beep->count, 1); // at once

        // Trace: 1 beep at start, still 1 at interval minus 1 ms, 2 at the interval, then 3 more
        // intervals give 5.
        t.fake.clock->advance(AlertService::beepInterval - 1ms);
        QCOMPARE(t.fake.beep->count, 1);
        t.fake.clock->advance(1ms);
        QCOMPARE(t.fake.beep->count, 2);
        t.fake.clock->advance(AlertService::beepInterval * 3);
        QCOMPARE(t.fake.beep->count, 5);

        test::runTask(t.alerts.stopOcorrenciaLoop());
        // After stop no timer is left, so 10 more seconds add no beep.
        t.fake.clock->advance(10s);
        QCOMPARE(t.fake.beep->count, 5);
        QVERIFY(!t.alerts.loopActive());
        QVERIFY(!t.alerts.beeping());
    }

    // While the siren is wanted and no output works: the beep, the window flashed and the
    // notification; all gone once sound works again. Idle, a problem only shows (soundProblem).
    void silentSirenIsToldUntilSoundWorks_data() {
        // The problem appears either while the siren plays or before the alarm starts; both must
        // end the same way.
        QTest::addColumn<bool>("failsBeforeTheAlarm");
        QTest::newRow("fails mid-siren") << false;
        QTest::newRow("already failing") << true;
    }

    void silentSirenIsToldUntilSoundWorks() {
        QFETCH(bool, failsBeforeTheAlarm);
        Alerts t;
        test::runTask(t.alerts.init());
        QSignalSpy told(&t.alerts, &AlertService::soundProblemChanged);
        const QString problem = QStringLiteral("Nenhuma saída de som encontrada.");
        if (failsBeforeTheAlarm) {
            // Idle, a problem only sets soundProblem: no beep and no notification, since no siren
            // is wanted.
            t.fake.audio->setOutputProblem(problem);
            QCOMPARE(t.alerts.soundProblem(), problem);
            QCOMPARE(t.fake.beep->count, 0); // nothing to alarm about yet
            QVERIFY(t.fake.notifier->log.isEmpty());
        }
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        if (!failsBeforeTheAlarm)
            t.fake.audio->setOutputProblem(problem);
        // One signal in both rows: raised by the problem, whether it was set before or after the
        // start.
        QCOMPARE(told.size(), 1);
        QVERIFY(t.alerts.beeping());
        // The window is flashed and a dedicated notification carries the problem text as its body.
        QVERIFY(t.fake.notifier->attentionRequests >= 1);
        const auto& shown = t.fake.notifier->log.last();
        QCOMPARE(shown.op, QStringLiteral("show"));
        QCOMPARE(shown.id, AlertService::somFalhouNotificationId);
        QCOMPARE(shown.title, QStringLiteral("O alarme sonoro não está funcionando"));
        QCOMPARE(shown.body, problem);
        const int beeps = t.fake.beep->count;
        // The beep keeps its interval while the problem lasts.
        t.fake.clock->advance(AlertService::beepInterval);
        QCOMPARE(t.fake.beep->count, beeps + 1);

        // A cleared problem signals again, stops the beep and cancels the dedicated notification.
        t.fake.audio->setOutputProblem(QString());
        QCOMPARE(told.size(), 2);
        QVERIFY(t.alerts.soundProblem().isEmpty());
        QVERIFY(!t.alerts.beeping());
        QCOMPARE(t.fake.notifier->log.last().op, QStringLiteral("cancel"));
        QCOMPARE(t.fake.notifier->log.last().id, AlertService::somFalhouNotificationId);
        QVERIFY(t.fake.audio->sirenLooping()); // the siren itself went on all along

        // Failing again after the operator took it: told, but no alarm about a siren nobody wants.
        test::runTask(t.alerts.stopOcorrenciaLoop());
        const qsizetype entries = t.fake.notifier->log.size();
        t.fake.audio->setOutputProblem(problem);
        QVERIFY(!t.alerts.beeping());
        QCOMPARE(t.fake.notifier->log.size(), entries);
    }

    // A muted or turned-down output swallows the siren just like a missing one: told in its own
    // words, with the same beep and notification while the siren is wanted, one journal line when
    // it starts and one when it is fixed. A state the server did not give is never trusted.
    void outputLevelProblemsAreTold_data() {
        // known says whether the output reported its level; unknown levels are ignored even when
        // they read muted at 0.
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("outputProblem");
        QTest::addColumn<int>("issue");
        QTest::addColumn<QString>("problem");
        const int none = int(AlertService::SoundIssue::None);
        const QString muted = QStringLiteral("A saída de som está no mudo.");
        const QString low = QStringLiteral("O volume da saída de som está abaixo de 20 %.");
        const QString noDevice = QStringLiteral("Nenhuma saída de som encontrada.");
        QTest::newRow("muted") << true << true << 1.0 << QString() << int(AlertService::SoundIssue::Muted)
                               << muted;
        QTest::newRow("muted at 0 is muted")
            << true << true << 0.0 << QString() << int(AlertService::SoundIssue::Muted) << muted;
        QTest::newRow("5 %") << true << false << 0.05 << QString() << int(AlertService::SoundIssue::LowVolume)
                             << low;
        QTest::newRow("just below 20 %")
            << true << false << 0.199 << QString() << int(AlertService::SoundIssue::LowVolume) << low;
        // The threshold is exclusive: 0.2 is enough and 0.199 is low.
        QTest::newRow("20 % is enough") << true << false << 0.2 << QString() << none << QString();
        QTest::newRow("unknown is not trusted") << false << true << 0.0 << QString() << none << QString();
        // A missing device outranks mute and volume and gives its own text.
        QTest::newRow("no device comes first")
            << true << true << 0.0 << noDevice << int(AlertService::SoundIssue::NoOutput) << noDevice;
    }

    void outputLevelProblemsAreTold() {
        QFETCH(bool, known);
        QFETCH(bool, muted);
        QFETCH(double, volume);
        QFETCH(QString, outputProblem);
        QFETCH(int, issue);
        QFETCH(QString, problem);
        Alerts t;
        test::runTask(t.alerts.init());
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        // Journal lines written by init and start are skipped; only those from here on count.
        const qsizetype journalFrom = journalFacts(t.alerts).size();
        QSignalSpy told(&t.alerts, &AlertService::soundProblemChanged);

        t.fake.audio->setOutputProblem(outputProblem);
        t.fake.outputLevel->set({known, muted, volume});
        QCOMPARE(int(t.alerts.soundIssue()), issue);
        QCOMPARE(t.alerts.soundProblem(), problem);
        const bool failing = !problem.isEmpty();
        // The signal fires exactly when a problem is reported.
        QCOMPARE(told.isEmpty(), !failing);
        QCOMPARE(t.alerts.beeping(), failing);
        QCOMPARE(t.fake.notifier->shown(AlertService::somFalhouNotificationId).has_value(), failing);
        if (failing)
            QCOMPARE(t.fake.notifier->shown(AlertService::somFalhouNotificationId)->body, problem);

        // Fixed: the beep and the notification go, the journal says so once.
        t.fake.outputLevel->set({true, false, 1.0});
        t.fake.audio->setOutputProblem(QString());
        QCOMPARE(t.alerts.soundIssue(), AlertService::SoundIssue::None);
        QVERIFY(!t.alerts.beeping());
        const QStringList facts = journalFacts(t.alerts).mid(journalFrom);
        const QStringList expected =
            failing ? QStringList{QStringLiteral("som_falhou"), QStringLiteral("som_restabelecido")}
                    : QStringList{};
        // A problem gives one failure line and one recovery line; no problem gives none.
        QCOMPARE(facts, expected);
        // The siren never stopped: the beep and the notification ran beside it.
        QVERIFY(t.fake.audio->sirenLooping());
    }

    // One journal line per kind of problem, however its wording or the volume moves meanwhile.
    void sameProblemIsJournaledOnce() {
        Alerts t;
        const qsizetype journalFrom = journalFacts(t.alerts).size();
        t.fake.outputLevel->set({true, false, 0.1});
        t.fake.outputLevel->set({true, false, 0.05});
        t.fake.outputLevel->set({true, true, 0.05});
        t.fake.audio->setOutputProblem(QStringLiteral("A saída de som parou de reproduzir."));
        t.fake.audio->setOutputProblem(QStringLiteral("A saída de som não pôde ser aberta."));
        QCOMPARE(t.alerts.soundProblem(), QStringLiteral("A saída de som não pôde ser aberta."));
        t.fake.outputLevel->set({true, false, 1.0});
        t.fake.audio->setOutputProblem(QString());
        QCOMPARE(journalFacts(t.alerts).mid(journalFrom),
                 (QStringList{QStringLiteral("som_falhou"), QStringLiteral("som_falhou"),
                              QStringLiteral("som_falhou"), QStringLiteral("som_restabelecido")}));
    }

    // A chosen file that still has to be decoded never holds the alarm up: the built-in siren
    // sounds first and the file takes over once decoded (or the siren stays when it cannot be).
    void undecodedFileTakesOverFromTheSiren_data() {
        QTest::addColumn<bool>("decodable");
        QTest::newRow("decodes") << true;
        QTest::newRow("cannot be decoded") << false;
    }

    void undecodedFileTakesOverFromTheSiren() {
        QFETCH(bool, decodable);
        Alerts t;
        const QString file = t.makeFile(QStringLiteral("sirene.mp3"));
        // A file in undecoded has not been decoded yet.
        t.fake.audio->undecoded.insert(file);
        if (!decodable) {
            // The failure is keyed by the file's content, the four bytes makeFile wrote, and the
            // file cannot be played either.
            t.fake.audio->undecodable.insert("RIFF", QStringLiteral("O arquivo não contém som."));
            t.fake.audio->unplayable.insert(file);
        }
        QStringList seen;
        // Each play is tagged '?' if the file was still undecoded when it began, '!' otherwise.
        t.fake.audio->onPlay = [&](const test::FakeAudio::Play& play) {
            // Nothing was decoded before the siren started.
            seen.append(play.source + (t.fake.audio->undecoded.contains(file) ? u'?' : u'!'));
        };

        test::runTask(t.alerts.startOcorrenciaLoop(file));
        QStringList expected{QStringLiteral("builtin?")};
        if (decodable)
            expected.append(file + u'!');
        QCOMPARE(seen, expected);
        QVERIFY(t.fake.audio->sirenLooping());
        QCOMPARE(t.fake.audio->sounding().size(), 1);
        // A file play names its path; the built-in siren has an empty file path.
        QCOMPARE(t.fake.audio->sounding().first()->source().filePath, decodable ? file : QString());
        QVERIFY(!t.alerts.beeping());

        // Known now: the next alarm has nothing to decode and ends on the same sound.
        test::runTask(t.alerts.stopOcorrenciaLoop());
        seen.clear();
        test::runTask(t.alerts.startOcorrenciaLoop(file));
        // Decoded once, the file is tried first next time; a file that failed then leaves the
        // built-in siren as the last play.
        QCOMPARE(seen.first(), file + u'!');
        QCOMPARE(seen.last(), decodable ? file + u'!' : QStringLiteral("builtin!"));
    }

    // "Testar som": heard only when the output says it consumed the sound.
    void testSoundReportsWhetherItWasHeard_data() {
        // unplayable names a source that fails, silentOutput means the output never consumes the
        // sound, and outputProblem is a reported device problem.
        QTest::addColumn<QString>("unplayable");
        QTest::addColumn<bool>("silentOutput");
        QTest::addColumn<QString>("outputProblem");
        QTest::addColumn<QString>("answer");
        QTest::newRow("heard") << QString() << false << QString() << QString();
        QTest::newRow("never consumed") << QString() << true << QString()
                                        << QStringLiteral("A saída de som não reproduziu o som de teste.");
        QTest::newRow("no output") << QString() << true << QStringLiteral("Nenhuma saída de som encontrada.")
                                   << QStringLiteral("Nenhuma saída de som encontrada.");
        QTest::newRow("cannot be played") << QStringLiteral("builtin") << false << QString()
                                          << QStringLiteral("O som escolhido não pôde ser reproduzido.");
    }

    void testSoundReportsWhetherItWasHeard() {
        QFETCH(QString, unplayable);
        QFETCH(bool, silentOutput);
        QFETCH(QString, outputProblem);
        QFETCH(QString, answer);
        Alerts t;
        if (!unplayable.isEmpty())
            t.fake.audio->unplayable.insert(unplayable);
        t.fake.audio->silentOutput = silentOutput;
        t.fake.audio->setOutputProblem(outputProblem);
        QCoro::Task<QString> testing = t.alerts.testSound(std::nullopt);
        std::optional<QString> result;
        auto collect = [](QCoro::Task<QString> task, std::optional<QString>& out) -> QCoro::Task<> {
            out = co_await task;
        }(std::move(testing), result);
        // One event pass lets the test play finish if it can; one that never gets consumed is
        // answered only when the time limit passes on the fake clock.
        QCoreApplication::processEvents();
        if (!result)
            t.fake.clock->advance(AlertService::testSoundLimit);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, answer);
        // With no path given, the test plays the built-in siren.
        QCOMPARE(t.fake.audio->plays.last().source, QStringLiteral("builtin"));
    }

    void startingTwicePlaysOneLoop() {
        Alerts t;
        // Plays stay pending until released, so the first start is still waiting when the second
        // call comes.
        t.fake.audio->holdPlays = true; // the first start is still preparing its audio
        QCoro::Task<> first = t.alerts.startOcorrenciaLoop(std::nullopt);
        // loopActive is set before the audio is ready, so a second start sees it.
        QVERIFY(t.alerts.loopActive());
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        t.fake.audio->releaseHeld();
        test::runTask(std::move(first));
        // A start while the loop already runs adds no play either; one play and one sounding
        // player in all.
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));

        QCOMPARE(t.fake.audio->plays.size(), 1);
        QCOMPARE(t.fake.audio->sounding().size(), 1);

        test::runTask(t.alerts.stopOcorrenciaLoop());
        QVERIFY(t.fake.audio->sounding().isEmpty());
        QVERIFY(!t.alerts.loopActive());
    }

    // Stop waits for the player at most stopGiveUp, then returns and leaves the hung player
    // behind.
    void stopGivesUpOnAHangingPlayer() {
        Alerts t;
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        t.fake.audio->hangStops = true;

        QCoro::Task<> stopping = t.alerts.stopOcorrenciaLoop();
        // The loop counts as inactive as soon as stop is called, before the player answers.
        QVERIFY(!t.alerts.loopActive());
        t.fake.clock->advance(AlertService::stopGiveUp - 1ms);
        QVERIFY(!stopping.isReady());
        t.fake.clock->advance(1ms);
        QTRY_VERIFY(stopping.isReady());

        // A new loop starts on a fresh player while the old one still hangs.
        t.fake.audio->hangStops = false;
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        // The restart creates a second player instead of reusing the hung one.
        QCOMPARE(t.fake.audio->created, 2);
        QVERIFY(t.fake.audio->lastPlayer()->playing());

        // When the hung player finally returns it is released and deleted.
        t.fake.audio->releaseHeld();
        // The old player, released late, is deleted, leaving only the new one.
        QTRY_COMPARE(t.fake.audio->alive().size(), 1);
    }

    void stopWhileStartingLeavesSilence_data() {
        QTest::addColumn<bool>("customFile");
        QTest::addColumn<bool>("sirenFails");
        QTest::newRow("the device starts anyway") << false << false;
        QTest::newRow("custom file fails meanwhile") << true << false;
        QTest::newRow("siren fails meanwhile") << false << true;
    }

    // The operator silenced the alarm while its sound was still being prepared: nothing may start
    // sounding afterwards, neither the prepared sound nor a fallback.
    void stopWhileStartingLeavesSilence() {
        QFETCH(bool, customFile);
        QFETCH(bool, sirenFails);
        Alerts t;
        std::optional<QString> path;
        if (customFile) {
            path = t.makeFile(QStringLiteral("sirene.wav"));
            t.fake.audio->unplayable.insert(*path);
        }
        if (sirenFails)
            t.fake.audio->unplayable.insert(QStringLiteral("builtin"));
        // Plays are held so that stop comes before the first play has any outcome.
        t.fake.audio->holdPlays = true;
        QCoro::Task<> starting = t.alerts.startOcorrenciaLoop(path);
        test::runTask(t.alerts.stopOcorrenciaLoop());
        t.fake.audio->releaseHeld();
        test::runTask(std::move(starting));

        // After the stop, even a held play that fails triggers no fallback and no beep.
        QCOMPARE(t.fake.audio->plays.size(), 1); // no fallback was tried
        QTRY_VERIFY(t.fake.audio->sounding().isEmpty());
        QVERIFY(!t.alerts.loopActive());
        QVERIFY(!t.alerts.beeping());
        QCOMPARE(t.fake.beep->count, 0);
    }

    void loopThatDiesFallsBackToTheBeep() {
        Alerts t;
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        // Ending a looping player stands for a lost device; the service switches to the beep and
        // keeps the loop active.
        t.fake.audio->lastPlayer()->end(); // the audio device went away

        QTRY_VERIFY(t.alerts.beeping());
        QCOMPARE(t.fake.beep->count, 1);
        QVERIFY(t.alerts.loopActive());
        test::runTask(t.alerts.stopOcorrenciaLoop());
        QVERIFY(!t.alerts.beeping());
    }

    // A preview plays once on its own player and leaves the loop untouched.
    void previewUsesItsOwnPlayer() {
        Alerts t;
        test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        FakeAudioPlayer* loop = t.fake.audio->lastPlayer();
        const QString file = t.makeFile(QStringLiteral("meu_alarme.mp3"));

        test::runTask(t.alerts.previewSound(file));
        FakeAudioPlayer* preview = t.fake.audio->lastPlayer();
        QVERIFY(preview != loop);
        QCOMPARE(playsOf(t.fake),
                 (QStringList{QStringLiteral("builtin:loop"), file + QStringLiteral(":once")}));
        QVERIFY(loop->playing());

        preview->end();
        // The preview player releases its device once played, and the loop goes on.
        QTRY_COMPARE(preview->releases(), 1); // the device is freed once played...
        QVERIFY(loop->playing());

        // ...and the player serves the next plays of that sound: a burst opens no new players.
        for (int i = 0; i < 5; ++i)
            test::runTask(t.alerts.previewSound(file));
        // Further previews of the same file reuse that player: still 2 alive, loop and preview.
        QCOMPARE(t.fake.audio->lastPlayer(), preview);
        QCOMPARE(t.fake.audio->alive().size(), 2);

        // A preview that cannot play stays silent: no beep, no player left behind for it.
        t.fake.audio->unplayable.insert(QStringLiteral("builtin"));
        test::runTask(t.alerts.previewSound(std::nullopt));
        QTRY_COMPARE(t.fake.audio->alive().size(), 2);
        QCOMPARE(t.fake.beep->count, 0);
    }

    void alertaCritico_data() {
        QTest::addColumn<bool>("haptic");
        QTest::addColumn<bool>("notification");
        QTest::addColumn<bool>("sound");
        // An occurrence id of 0 in the table means the call gets no id.
        QTest::addColumn<qint64>("ocorrencia"); // 0: none
        QTest::addColumn<bool>("looping");
        QTest::addColumn<bool>("notifierWorks");
        QTest::addColumn<int>("extraPlays");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("impacts");

        // With the loop already playing, sound adds no one-shot play, and a notification is still
        // shown.
        QTest::newRow("notification while the loop plays")
            << false << true << false << qint64(42) << true << true << 0 << 1 << 0;
        QTest::newRow("notification and haptic, idle")
            << true << true << false << qint64(0) << false << true << 1 << 1 << 1;
        QTest::newRow("sound only: no notification")
            << false << false << true << qint64(0) << false << true << 1 << 0 << 0;
        QTest::newRow("haptic only") << true << false << false << qint64(0) << false << true << 0 << 0 << 1;
        QTest::newRow("nothing wanted")
            << false << false << false << qint64(0) << false << true << 0 << 0 << 0;
        // Without a notifier, nothing is shown, yet the one-shot sound plays and the window is
        // still flashed.
        QTest::newRow("no notification service")
            << false << true << true << qint64(5) << false << false << 1 << 0 << 0;
    }

    void alertaCritico() {
        QFETCH(bool, haptic);
        QFETCH(bool, notification);
        QFETCH(bool, sound);
        QFETCH(qint64, ocorrencia);
        QFETCH(bool, looping);
        QFETCH(bool, notifierWorks);
        QFETCH(int, extraPlays);
        QFETCH(int, shown);
        QFETCH(int, impacts);

        Alerts t;
        t.fake.notifier->available = notifierWorks;
        if (looping)
            test::runTask(t.alerts.startOcorrenciaLoop(std::nullopt));
        const qsizetype playsBefore = t.fake.audio->plays.size();

        const std::optional<qint64> id = ocorrencia ? std::optional<qint64>(ocorrencia) : std::nullopt;
        test::runTask(t.alerts.alertaCritico(haptic, notification, sound, id));

        // Only plays made by this call are counted, leaving out the loop started above.
        QCOMPARE(t.fake.audio->plays.size() - playsBefore, extraPlays);
        if (extraPlays)
            QCOMPARE(playsOf(t.fake).last(), QStringLiteral("builtin:once"));
        QCOMPARE(t.fake.notifier->log.size(), shown);
        if (shown) {
            const test::FakeNotifier::Entry& entry = t.fake.notifier->log.first();
            QCOMPARE(entry.op, QStringLiteral("show"));
            QVERIFY(!entry.title.isEmpty());
            if (id)
                QCOMPARE(entry.id, AlertService::ocorrenciaNotificationId(*id));
            else
                QVERIFY(entry.id >= 0 && entry.id < 100000);
        }
        QCOMPARE(t.fake.haptics->impacts, impacts);
        // An occurrence flashes the window, with or without a notification service.
        QCOMPARE(t.fake.notifier->attentionRequests, id && (notification || sound) ? 1 : 0);
        QCOMPARE(t.alerts.loopActive(), looping);
    }

    void occurrenceNotificationLifecycle() {
        Alerts t;
        const AlertService::NotificationText text{QStringLiteral("Disparo de alarme"),
                                                  QStringLiteral("Padaria São João — Zona 3")};
        // Showing the alarm notification here also starts the siren loop.
        test::runTask(t.alerts.showAlarmNotification(std::nullopt, true, false, 9, text));
        QVERIFY(t.alerts.loopActive());
        QCOMPARE(playsOf(t.fake), QStringList{QStringLiteral("builtin:loop")});

        test::runTask(t.alerts.cancelOcorrenciaNotification(9));
        QCOMPARE(t.fake.notifier->log.size(), 2);
        QCOMPARE(t.fake.notifier->log[0].op, QStringLiteral("show"));
        // The entry uses the occurrence id, 100000 + 9.
        QCOMPARE(t.fake.notifier->log[0].id, 100009);
        QCOMPARE(t.fake.notifier->log[0].title, text.title);
        QCOMPARE(t.fake.notifier->log[0].body, text.body);
        QCOMPARE(t.fake.notifier->log[1].op, QStringLiteral("cancel"));
        QCOMPARE(t.fake.notifier->log[1].id, 100009);
        // The notifier is initialised on first use and not again for the cancel.
        QCOMPARE(t.fake.notifier->initializeCalls, 1); // initialised once, lazily
    }

    void builtInSirenIsCompiledIn() {
        Alerts t; // registers the assets
        // The bundle is built first so that the resource holding the siren is registered.
        QFile siren(AudioPlayer::builtInSirenResource());
        QVERIFY(siren.open(QIODevice::ReadOnly));
        // A WAV file starts with a 44-byte header: "RIFF" at offset 0 and "WAVE" at offset 8.
        const QByteArray header = siren.read(44);
        QVERIFY(header.startsWith("RIFF") && header.mid(8, 4) == "WAVE");
        // The file holds audio beyond the header and stays under 200 KiB.
        QVERIFY(siren.size() > 44 && siren.size() < 200 * 1024);
    }
};

// Runs the slots with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestAlertService)
#include "test_alert_service.moc"
