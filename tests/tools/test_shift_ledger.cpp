// The shift's invariants: a siren must follow what each operator acknowledged and who holds what,
// an occurrence is concluded once, and what the wire said is counted as it said it.
#include "shift_ledger.h"

#include <QtTest>

#include <algorithm>

using namespace korva::shift;

class TestShiftLedger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sirenAgainstAcknowledgement_data();
    void sirenAgainstAcknowledgement();
    void sirenAgainstLocks_data();
    void sirenAgainstLocks();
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

// What reaches the ledger at a time, for the console watched (0) or a colleague (1).
struct Step {
    enum Kind { Announce, LockAnswer, LockHeard, FreeHeard, Release, Hold, Ack } kind;
    Ms at;
    qint64 id = 7;
    int console = 1; // who locks, releases, holds or presses "Atender"; the holder heard
};
// The watched console's siren loops in each [from, to).
using Loops = QList<QPair<Ms, Ms>>;
struct Faults {
    int loopingForNothing = 0;
    int silent = 0;
    int loopingWhileAllHeld = 0;
};

// Two consoles, only the first sampled (every 200 ms up to 20 s).
ShiftLedger::Summary play(const QList<Step>& steps, const Loops& loops) {
    ShiftLedger ledger(2);
    ledger.consoleReady(0, 0);
    for (Ms now = 0; now <= 20000; now += 200) {
        for (const Step& s : steps) {
            if (s.at != now)
                continue;
            switch (s.kind) {
            case Step::Announce:
                ledger.announced(s.id, now);
                break;
            case Step::LockAnswer:
                ledger.lockAnswered(s.console, s.id, 200, now);
                break;
            case Step::LockHeard:
                ledger.lockAnnounced(s.id, s.console, now);
                break;
            case Step::FreeHeard:
                ledger.lockAnnounced(s.id, std::nullopt, now);
                break;
            case Step::Release:
                ledger.released(s.console, s.id, now);
                break;
            case Step::Hold:
                ledger.held(s.console, s.id, now);
                break;
            case Step::Ack:
                ledger.acknowledged(s.console, now);
                break;
            }
        }
        const bool looping = std::any_of(loops.cbegin(), loops.cend(),
                                         [now](const auto& l) { return now >= l.first && now < l.second; });
        ledger.sample({looping, false}, 0, now);
    }
    return ledger.summary();
}
} // namespace
Q_DECLARE_METATYPE(Timeline)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Loops)
Q_DECLARE_METATYPE(Faults)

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

// The watched operator never presses "Atender" unless a step says so: #7 is announced at 4 s and
// the console starts looping by 4.4 s.
void TestShiftLedger::sirenAgainstLocks_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<Loops>("loops");
    QTest::addColumn<Faults>("expected");
    const Step announce{Step::Announce, 4000};
    const Step colleagueLocks{Step::LockAnswer, 6000};
    const Loops untilTaken{{4400, 6600}};
    QTest::newRow("stops when a colleague takes it")
        << QList<Step>{announce, colleagueLocks} << untilTaken << Faults{};
    QTest::newRow("loops on after a colleague took it")
        << QList<Step>{announce, colleagueLocks} << Loops{{4400, 30000}} << Faults{0, 0, 1};
    QTest::newRow("the lock only heard as an announcement")
        << QList<Step>{announce, {Step::LockHeard, 6000}} << Loops{{4400, 30000}} << Faults{0, 0, 1};
    QTest::newRow("held by an operator at no console of the run")
        << QList<Step>{announce, {Step::LockHeard, 6000, 7, ShiftLedger::kOutsider}} << Loops{{4400, 30000}}
        << Faults{0, 0, 1};
    QTest::newRow("stops late, within the grace")
        << QList<Step>{announce, colleagueLocks} << Loops{{4400, 8800}} << Faults{};
    // Announced and nobody's yet: the siren is right to loop, however long.
    QTest::newRow("nobody takes it") << QList<Step>{announce} << Loops{{4400, 30000}} << Faults{};
    QTest::newRow("one of two taken: loops on")
        << QList<Step>{announce, {Step::Announce, 4000, 8}, colleagueLocks} << Loops{{4400, 30000}}
        << Faults{};
    // Free again: it must loop again, having never been acknowledged here.
    for (const auto& [name, freed] : {std::pair{"released by the colleague", Step{Step::Release, 10000}},
                                      std::pair{"the lock expired", Step{Step::FreeHeard, 10000}}}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, loops again").arg(QLatin1String(name))))
            << QList<Step>{announce, colleagueLocks, freed} << Loops{untilTaken.first(), {10400, 30000}}
            << Faults{};
        QTest::newRow(qPrintable(QStringLiteral("%1, stays silent").arg(QLatin1String(name))))
            << QList<Step>{announce, colleagueLocks, freed} << untilTaken << Faults{0, 1, 0};
    }
    // Acknowledged here before a colleague let it go: free again, so it is owed a siren again.
    QTest::newRow("acknowledged, then released by its holder: silent")
        << QList<Step>{announce, {Step::Ack, 5000, 7, 0}, colleagueLocks, {Step::Release, 10000}}
        << Loops{{4400, 5200}} << Faults{0, 1, 0};
    // A lock from before a hold does not carry over when the occurrence comes back.
    QTest::newRow("back from a hold, nobody's") << QList<Step>{announce,
                                                               colleagueLocks,
                                                               {Step::Hold, 8000},
                                                               {Step::LockHeard, 8200},
                                                               {Step::Announce, 12000}}
                                                << Loops{{4400, 6600}, {12400, 30000}} << Faults{};
    QTest::newRow("a lock heard before the announcement is stale")
        << QList<Step>{{Step::LockHeard, 3000}, announce} << Loops{{4400, 30000}} << Faults{};
    // Taken by this operator himself: the fault that already has a name.
    QTest::newRow("own lock, loops on")
        << QList<Step>{announce, {Step::Ack, 6000, 7, 0}, {Step::LockAnswer, 6200, 7, 0}}
        << Loops{{4400, 30000}} << Faults{1, 0, 0};
}

void TestShiftLedger::sirenAgainstLocks() {
    QFETCH(QList<Step>, steps);
    QFETCH(Loops, loops);
    QFETCH(Faults, expected);
    const ShiftLedger::Summary s = play(steps, loops);
    QCOMPARE(s.sirenLoopingForNothing, expected.loopingForNothing);
    QCOMPARE(s.sirenSilentWhileUnacknowledged, expected.silent);
    QCOMPARE(s.sirenLoopingWhileAllHeld, expected.loopingWhileAllHeld);
    if (expected.loopingWhileAllHeld > 0)
        QVERIFY2(s.faults.join(u'\n').contains(u"looping while every open occurrence is held"),
                 qPrintable(s.faults.join(u'\n')));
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
