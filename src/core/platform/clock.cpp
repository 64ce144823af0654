/*
 * Supplies the real clock: a process-wide SystemClock whose timers wrap a QTimer and forward its
 * timeout, a coroutine sleep built on any Clock's timers, and pinning of the Linux local time
 * zone.
 */
#include "platform/clock.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QTimer>

namespace korva {

namespace {
class SystemTimer : public ClockTimer {
public:
    SystemTimer() {
        // PreciseTimer keeps millisecond accuracy instead of the coarse timer's slack.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval, bool singleShot) override {
        m_timer.setSingleShot(singleShot);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay) {
    std::unique_ptr<ClockTimer> timer = createTimer();
    // Connect before starting: a fake clock may fire as soon as it is advanced.
    auto fired = qCoro(timer.get(), &ClockTimer::timeout);
    // Single-shot, so the awaited signal fires once; the timer lives in the coroutine until sleep
    // returns.
    timer->start(delay, true);
    co_await fired;
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer() {
    return std::make_unique<SystemTimer>();
}

void pinLocalTimeZone() {
#if defined(Q_OS_LINUX)
    // A TZ already set is kept, and without the zone file TZ stays unset.
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace korva
