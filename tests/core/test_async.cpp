// A time limit around a task: its value, its error or the limit's error, and nothing left waiting
// whichever comes first (the sanitizer build reports a wait that is never freed).
#include "errors.h"
#include "fake_clock.h"
#include "run_task.h"
#include "services/async.h"

#include <QTest>

using namespace korva;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> sete(Clock& clock, std::chrono::milliseconds delay, bool fails) {
    if (delay.count() > 0) {
        QCoro::Task<> sleeping = clock.sleep(delay);
        co_await sleeping;
    }
    if (fails)
        throw KorvaError(QStringLiteral("falhou"));
    co_return 7;
}

} // namespace

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withTimeoutGivesWhatEndsFirst_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("value at once") << 0 << false << "7";
        QTest::newRow("error at once") << 0 << true << "erro: falhou";
        QTest::newRow("value before the limit") << 500 << false << "7";
        QTest::newRow("error before the limit") << 500 << true << "erro: falhou";
        QTest::newRow("nothing before the limit") << 5000 << false << "limite: demorou";
    }
    void withTimeoutGivesWhatEndsFirst() {
        QFETCH(int, delayMs);
        QFETCH(bool, fails);
        QFETCH(QString, outcome);
        test::FakeClock clock;
        QCoro::Task<int> limited = withTimeout(sete(clock, std::chrono::milliseconds(delayMs), fails), clock,
                                               1000ms, QStringLiteral("demorou"));
        clock.advance(1000ms);
        QString got;
        try {
            got = QString::number(test::runTask(std::move(limited)));
        } catch (const TimeoutError& error) {
            got = QStringLiteral("limite: ") + error.message();
        } catch (const KorvaError& error) {
            got = QStringLiteral("erro: ") + error.message();
        }
        QCOMPARE(got, outcome);
        // A task past its limit still ends; its result goes nowhere.
        clock.advance(5000ms);
        QCOMPARE(clock.activeTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
