// The shift's invariants: a siren must follow what each operator acknowledged, an occurrence is
// concluded once, and what the wire said is counted as it said it.
#include "shift_ledger.h"

#include <QtTest>

using namespace korva::shift;

class TestShiftLedger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sirenAgainstAcknowledgement_data();
    void sirenAgainstAcknowledgement();
    void conclusionsLocksAndWaits();
};

namespace {
// One console, ready from 0; an occurrence announced at `announced`, closed at `closed` (-1: never);
// "Atender" at `ack` (-1: never); the siren loops between `loopFrom` and `loopTo`. Sampled every
// 200 ms up to 20 s.
struct Timeline {
    Ms announced;
    Ms closed;
    Ms ack;
    Ms loopFrom;
    Ms loopTo;
};

ShiftLedger::Summary play(const Timeline& t) {
    ShiftLedger ledger(1);
    ledger.consoleReady(0, 0);
    for (Ms now = 0; now <= 20000; now += 200) {
        if (now == t.announced)
            ledger.opened(7, now);
        if (now == t.ack)
            ledger.acknowledged(0, now);
        if (now == t.closed)
            ledger.concluded(0, 7, now);
        ledger.sample({now >= t.loopFrom && now < t.loopTo}, 0, now);
    }
    return ledger.summary();
}
} // namespace
Q_DECLARE_METATYPE(Timeline)

void TestShiftLedger::sirenAgainstAcknowledgement_data() {
    QTest::addColumn<Timeline>("timeline");
    QTest::addColumn<int>("loopingForNothing");
    QTest::addColumn<int>("silent");
    // Announced at 4 s: a console that follows within a second is right.
    QTest::newRow("loops until Atender") << Timeline{4000, -1, 8000, 4400, 8400} << 0 << 0;
    QTest::newRow("never sounds") << Timeline{4000, -1, 12000, 30000, 30000} << 0 << 1;
    QTest::newRow("keeps looping after Atender") << Timeline{4000, -1, 8000, 4400, 30000} << 1 << 0;
    QTest::newRow("keeps looping after the conclusion") << Timeline{4000, 9000, -1, 4400, 30000} << 1 << 0;
    QTest::newRow("stops at the conclusion") << Timeline{4000, 9000, -1, 4400, 9600} << 0 << 0;
    // Announced just before "Atender" (the list may not have shown it): either is right.
    QTest::newRow("just before Atender, loops") << Timeline{4000, -1, 5000, 4400, 30000} << 0 << 0;
    QTest::newRow("just before Atender, silent") << Timeline{4000, -1, 5000, 4400, 5200} << 0 << 0;
    // A short lag is no fault.
    QTest::newRow("starts 2 s late") << Timeline{4000, -1, 12000, 6000, 12400} << 0 << 0;
}

void TestShiftLedger::sirenAgainstAcknowledgement() {
    QFETCH(Timeline, timeline);
    QFETCH(int, loopingForNothing);
    QFETCH(int, silent);
    const ShiftLedger::Summary s = play(timeline);
    QCOMPARE(s.sirenLoopingForNothing, loopingForNothing);
    QCOMPARE(s.sirenSilentWhileUnacknowledged, silent);
}

void TestShiftLedger::conclusionsLocksAndWaits() {
    ShiftLedger ledger(2);
    ledger.opened(1, 0);
    ledger.opened(2, 500);
    // Both press "Atender" on #1: one lock, one conflict.
    ledger.lockAnswered(0, 1, 200, 1500);
    ledger.lockAnswered(1, 1, 409, 1600);
    QCOMPARE(ledger.openUnlocked(), QList<qint64>{2});
    // Nobody was offered #2 for 4 s while operator 2 sat at the dashboard.
    for (Ms now = 1600; now <= 5600; now += 200)
        ledger.sample({false, false}, 1, now);
    ledger.lockAnswered(1, 2, 200, 5800);
    ledger.sample({false, false}, 1, 6000);
    ledger.concluded(0, 1, 9000);
    ledger.held(1, 2, 9000);
    ledger.concluded(1, 1, 9500);

    const ShiftLedger::Summary s = ledger.summary();
    QCOMPARE(s.opened, 2);
    QCOMPARE(s.taken, 2);
    QCOMPARE(s.concluded, 1);
    QCOMPARE(s.held, 1);
    QCOMPARE(s.openAtEnd, 0);
    QCOMPARE(s.collisions, 1);
    QCOMPARE(s.doubleConclusions, 1);
    QCOMPARE(s.faults.size(), 1);
    QVERIFY(s.faults.first().contains(u"#1 concluded twice"));
    QCOMPARE(s.secondsToTake, (QList<double>{1.5, 5.3}));
    QCOMPARE(s.longestIdleWhileWaiting, 4.0);
    QCOMPARE(percentile(s.secondsToTake, 0.5), 1.5);
    QCOMPARE(percentile(s.secondsToTake, 0.95), 5.3);
}

QTEST_GUILESS_MAIN(TestShiftLedger)
#include "test_shift_ledger.moc"
