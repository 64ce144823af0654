// When the supervisor starts a crashed console again: at most 3 restarts within 10 minutes.
#include "supervisor/restart_policy.h"

#include <QtTest>

using namespace korva;
using namespace std::chrono_literals;

class TestRestartPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lists crash times in milliseconds and one expected letter per crash.
    void decisions_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<QList<qint64>>("crashesMs");
        QTest::addColumn<QString>("decisions"); // R: restart, G: give up
        constexpr qint64 minute = 60'000;
        // With limit 3 and 600 s, crashes at 0, 1000 and 2000 are restarted; the one at 3000 is a
        // fourth within ten minutes, so it gives up.
        QTest::newRow("three restarts, the fourth crash in ten minutes is the end")
            << 3 << 600 << QList<qint64>{0, 1000, 2000, 3000} << "RRRG";
        // At 10 min the crash three before was at 0, exactly 600000 ms earlier, and at 14 min it
        // was at 4 min; neither falls inside the window, so all five restart.
        QTest::newRow("four crashes, each more than ten minutes after the one three before")
            << 3 << 600 << QList<qint64>{0, 4 * minute, 8 * minute, 10 * minute, 14 * minute} << "RRRRR";
        // The window excludes its edge: 600000 ms after the first crash that crash no longer
        // counts, while 599999 ms after, the next row, it does.
        QTest::newRow("a crash exactly ten minutes later no longer counts the first")
            << 3 << 600 << QList<qint64>{0, 1, 2, 10 * minute} << "RRRR";
        QTest::newRow("one millisecond earlier it does")
            << 3 << 600 << QList<qint64>{0, 1, 2, 10 * minute - 1} << "RRRG";
        // After an hour the earlier crashes have left the window, so the burst gets three fresh
        // restarts before giving up.
        QTest::newRow("a quiet hour, then a burst")
            << 3 << 600
            << QList<qint64>{0, 1, 2, 60 * minute, 60 * minute + 1, 60 * minute + 2, 60 * minute + 3}
            << "RRRRRRG";
        // Limit 0 gives up at the very first crash.
        QTest::newRow("limit 0: never restarted") << 0 << 600 << QList<qint64>{5} << "G";
        // Limit 1 in 5 s: 4999 is within 5000 ms of 0, so it gives up; 10000 and 16000 are each
        // more than 5 s after the previous crash, so decisions continue after a give-up and both
        // restart.
        QTest::newRow("a short window from the environment")
            << 1 << 5 << QList<qint64>{0, 4999, 10000, 16000} << "RGRR";
    }
    void decisions() {
        QFETCH(int, limit);
        QFETCH(int, windowSeconds);
        QFETCH(QList<qint64>, crashesMs);
        QFETCH(QString, decisions);
        RestartPolicy policy(limit, std::chrono::seconds(windowSeconds));
        QString got;
        for (const qint64 at : std::as_const(crashesMs))
            got += policy.onCrash(at) == RestartPolicy::Decision::Restart ? u'R' : u'G';
        QCOMPARE(got, decisions);
    }

    void giveUpMessage_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("windowSeconds");
        QTest::addColumn<QString>("message");
        QTest::newRow("the defaults")
            << 3 << 600
            << "O console parou de funcionar 4 vezes em 10 minutos e não será reiniciado de novo.";
        QTest::newRow("one minute")
            << 1 << 60 << "O console parou de funcionar 2 vezes em 1 minuto e não será reiniciado de novo.";
        QTest::newRow("seconds")
            << 0 << 45 << "O console parou de funcionar 1 vez em 45 segundos e não será reiniciado de novo.";
    }
    // Crashes every 10 ms until the first give-up, then reads the message: the count is limit + 1,
    // and the window reads in minutes when it is whole minutes, else in seconds, with singular
    // words for one (limit 3 and 600 s give "4 vezes em 10 minutos").
    void giveUpMessage() {
        QFETCH(int, limit);
        QFETCH(int, windowSeconds);
        QFETCH(QString, message);
        RestartPolicy policy(limit, std::chrono::seconds(windowSeconds));
        RestartPolicy::Decision last = RestartPolicy::Decision::Restart;
        for (qint64 at = 0; last == RestartPolicy::Decision::Restart; at += 10)
            last = policy.onCrash(at);
        QCOMPARE(policy.giveUpMessage(), message);
    }

    // Null QByteArray means the variable is unset. The rows imply defaults 3 and 600, a limit kept
    // in 1 to 20 and a window in 60 to 86400 s; text that is not a number falls back to the
    // default, while a number too big for an int clamps to 20.
    void fromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<int>("expectedLimit");
        QTest::addColumn<int>("expectedWindow");
        QTest::newRow("unset") << QByteArray() << QByteArray() << 3 << 600;
        QTest::newRow("both set") << QByteArray("5") << QByteArray("120") << 5 << 120;
        QTest::newRow("not numbers") << QByteArray("três") << QByteArray("10m") << 3 << 600;
        QTest::newRow("the smallest") << QByteArray("1") << QByteArray("60") << 1 << 60;
        QTest::newRow("the largest") << QByteArray("20") << QByteArray("86400") << 20 << 86400;
        // A limit of 0 is raised to 1, as the row name says.
        QTest::newRow("no restarts at all: still one") << QByteArray("0") << QByteArray("600") << 1 << 600;
        QTest::newRow("below the ranges") << QByteArray("-1") << QByteArray("0") << 1 << 60;
        // The window 5 is raised to the minimum 60 while the limit 3 is kept.
        QTest::newRow("a window too short to reach the limit")
            << QByteArray("3") << QByteArray("5") << 3 << 60;
        QTest::newRow("above the ranges") << QByteArray("1000") << QByteArray("31536000") << 20 << 86400;
        QTest::newRow("beyond an int") << QByteArray("99999999999") << QByteArray("600") << 20 << 600;
    }
    void fromTheEnvironment() {
        QFETCH(QByteArray, limit);
        QFETCH(QByteArray, window);
        QFETCH(int, expectedLimit);
        QFETCH(int, expectedWindow);
        // Unsets a variable when the row's value is null, so the "unset" row tests missing
        // variables rather than empty ones; both variables are written in every row, so nothing
        // from an earlier row carries over.
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("KORVA_RESTART_LIMIT", limit);
        set("KORVA_RESTART_LIMIT_WINDOW_S", window);
        const RestartPolicy policy = RestartPolicy::fromEnvironment();
        QCOMPARE(policy.limit(), expectedLimit);
        QCOMPARE(policy.window(), std::chrono::seconds(expectedWindow));
    }
};

QTEST_GUILESS_MAIN(TestRestartPolicy)
#include "test_restart_policy.moc"
