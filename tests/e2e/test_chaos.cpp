// The alarm road while the real-time channel keeps failing: nothing opened meanwhile is lost, and
// the siren follows what is open and unacknowledged at every quiet moment.
#include "chaos_scenario.h"
#include "test_env.h"

#include <QLoggingCategory>
#include <QTest>

using namespace korva;

class TestChaos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateUserDirs();
        // Two hundred drops and reconnections are expected here.
        QLoggingCategory::setFilterRules(QStringLiteral("korva.ws.info=false"));
    }

    void twoHundredDropsLoseNothing() {
        test::ChaosOptions options;
        options.drops = 200;
        options.seed = 20261216;
        const test::ChaosResult result = test::runChaos(options);
        QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join(u'\n')));
        qInfo().noquote() << result.summary();

        // The run went through the situations it is about, not around them.
        QCOMPARE(result.drops, options.drops);
        QVERIFY(result.createdWhileDown > 0);
        QVERIFY(result.created > result.createdWhileDown);
        QVERIFY(result.concluded > 0 && result.concludedElsewhere > 0 && result.concludedWhileDown > 0);
        QVERIFY(result.backFromHoldWhileDown > 0);
        QVERIFY(result.sirenOn > 0 && result.sirenOff > 0 && result.emptyList > 0);
    }
};

QTEST_GUILESS_MAIN(TestChaos)
#include "test_chaos.moc"
