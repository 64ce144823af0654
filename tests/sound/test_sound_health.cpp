// Whether sound really leaves the console, decided without a sound server: what a sink's reports
// prove after it was (re)opened, when a one-off sound is too old to be played, and the budget of
// audio threads stuck in a sound server.
#include "platform/audio_output.h"
#include "platform/play_watch.h"
#include "test_env.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace korva;

namespace {
// What the sink takes without the server consuming anything.
constexpr qint64 kBufferedUs = 170'000;

char letter(PlayWatch::Progress progress) {
    switch (progress) {
    case PlayWatch::Progress::None:
        return 'N';
    case PlayWatch::Progress::Advanced:
        return 'A';
    case PlayWatch::Progress::Proven:
        return 'P';
    }
    return '?';
}
} // namespace

class TestSoundHealth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        // No sound server at all: the threads are what is tested here.
        qputenv("PULSE_SERVER", QByteArray("unix:") + m_nowhere.filePath(QStringLiteral("native")).toUtf8());
        qputenv("PULSE_CLIENTCONFIG", m_nowhere.filePath(QStringLiteral("none.conf")).toUtf8());
    }

    // Steps: "o<ms>" a sink (re)opened, "r<ms>:<processed µs>" a report; the letters are what each
    // report gave (None, Advanced, Proven); `stalled` is asked at the last step's time.
    void reportsAfterAnOpen_data() {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<qint64>("remainingUs");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("stalled");

        QTest::newRow("working output")
            << true << qint64(0) << "o0 r0:0 r100:170000 r300:300000 r400:400000 r500:500000"
            << "AAAPA" << false;
        QTest::newRow("reopened: a first report of 0 proves nothing")
            << true << qint64(0) << "o0 r100:200000 r300:400000 o2000 r2000:0 r2100:20000"
            << "APAA" << false;
        QTest::newRow("suspended device takes the buffer only")
            << true << qint64(0) << "o0 r0:0 r100:170000 r200:170000 r1099:170000"
            << "AANN" << false;
        QTest::newRow("then stalls") << true << qint64(0) << "o0 r0:0 r100:170000 r1100:170000"
                                     << "AAN" << true;
        QTest::newRow("proven once per open")
            << true << qint64(0) << "o0 r0:400000 r100:500000 o3000 r3000:380000"
            << "PAP" << false;
        QTest::newRow("just short of 200 ms past the buffer")
            << true << qint64(0) << "o0 r0:369999 r100:370000"
            << "AP" << false;
        QTest::newRow("nothing counts before the open") << true << qint64(0) << "r0:900000 o10 r20:0"
                                                        << "NA" << false;
        QTest::newRow("short one-off handed over whole")
            << false << qint64(120'000) << "o0 r0:60000 r100:120000"
            << "AP" << false;
    }

    void reportsAfterAnOpen() {
        QFETCH(bool, loop);
        QFETCH(qint64, remainingUs);
        QFETCH(QString, steps);
        QFETCH(QString, progress);
        QFETCH(bool, stalled);
        PlayWatch watch(kBufferedUs);
        watch.requested(0, loop);
        QString seen;
        qint64 now = 0;
        for (const QString& step : steps.split(u' ')) {
            const QStringList parts = step.mid(1).split(u':');
            now = parts[0].toLongLong();
            if (step.startsWith(u'o'))
                watch.opened(now, remainingUs);
            else
                seen.append(QLatin1Char(letter(watch.report(parts[1].toLongLong(), now))));
        }
        QCOMPARE(seen, progress);
        QCOMPARE(watch.stalled(now), stalled);
    }

    // A one-off tone that could not be heard for 10 s is dropped; the siren is never too old.
    void oneOffSoundsExpire_data() {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("expired");
        QTest::newRow("tone, 9.999 s") << false << qint64(9999) << false;
        QTest::newRow("tone, 10 s") << false << qint64(10000) << true;
        QTest::newRow("tone, an hour") << false << qint64(3'600'000) << true;
        QTest::newRow("siren, an hour") << true << qint64(3'600'000) << false;
    }

    void oneOffSoundsExpire() {
        QFETCH(bool, loop);
        QFETCH(qint64, ageMs);
        QFETCH(bool, expired);
        PlayWatch watch(kBufferedUs);
        watch.requested(5000, loop);
        watch.opened(5000, 500'000);
        QCOMPARE(watch.expired(5000 + ageMs), expired);
        // A new request starts the count again.
        watch.requested(5000 + ageMs, loop);
        QVERIFY(!watch.expired(5000 + ageMs + 9999));
    }

    // Threads stuck in a sound server use up the budget; one that comes back gives its place back.
    void stuckThreadBudgetComesBack() {
        AudioOutput output;
        std::vector<std::unique_ptr<QSemaphore>> gates;
        std::vector<std::unique_ptr<QObject>> anchors;
        const auto block = [&] {
            gates.push_back(std::make_unique<QSemaphore>());
            anchors.push_back(std::make_unique<QObject>());
            anchors.back()->moveToThread(output.audioThread());
            QMetaObject::invokeMethod(
                anchors.back().get(), [gate = gates.back().get()] { gate->acquire(); }, Qt::QueuedConnection);
        };
        for (int i = 0; i < AudioOutput::maxStuckThreads; ++i) {
            block();
            QVERIFY(output.replaceAudioThread());
        }
        block();
        QVERIFY(!output.replaceAudioThread());
        QCOMPARE(output.stuckThreads(), AudioOutput::maxStuckThreads);

        gates.front()->release();
        QTRY_COMPARE(output.stuckThreads(), AudioOutput::maxStuckThreads - 1);
        QVERIFY(output.replaceAudioThread());
        QVERIFY(!output.replaceAudioThread());

        for (auto& gate : gates)
            gate->release();
        QTRY_COMPARE(output.stuckThreads(), 0);
    }

private:
    QTemporaryDir m_nowhere;
};

QTEST_MAIN(TestSoundHealth)
#include "test_sound_health.moc"
