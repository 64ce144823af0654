/*
 * Simulated time for tests. FakeClock owns the current time and an elapsed-millisecond counter,
 * and hands out FakeTimers that only record their interval, due time and state. advance() is the
 * only thing that moves time: it fires the earliest active timer due by the target, jumps to that
 * timer's due time, lets the event loop run, and repeats. Deleted timers fall out through their
 * QPointers.
 */
#include "fake_clock.h"

#include <QCoreApplication>
#include <QThread>

#include <limits>

namespace korva::test {

class FakeTimer : public ClockTimer {
public:
    explicit FakeTimer(FakeClock* clock)
        : m_clock(clock) {}
    void start(std::chrono::milliseconds interval, bool singleShot) override {
        m_interval = interval.count();
        m_singleShot = singleShot;
        // Due time counts from the clock's elapsed time, so a timer started at 500 ms with a 200
        // ms interval falls due at 700.
        m_dueMs = m_clock->m_elapsedMs + m_interval;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    FakeClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_dueMs = 0;
    bool m_singleShot = true;
    bool m_active = false;
};

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start)) {}

std::unique_ptr<ClockTimer> FakeClock::createTimer() {
    auto timer = std::make_unique<FakeTimer>(this);
    m_timers.append(timer.get());
    return timer;
}

void FakeClock::advance(std::chrono::milliseconds delta) {
    const qint64 target = m_elapsedMs + delta.count();
    for (;;) {
        m_timers.removeAll(nullptr);
        FakeTimer* next = nullptr;
        for (const QPointer<FakeTimer>& timer : std::as_const(m_timers)) {
            if (timer && timer->m_active && timer->m_dueMs <= target &&
                (!next || timer->m_dueMs < next->m_dueMs))
                next = timer;
        }
        if (!next)
            break;
        // The wall time moves by the same step as the elapsed counter, so now() and the timers
        // stay in step.
        m_now = m_now.addMSecs(next->m_dueMs - m_elapsedMs);
        m_elapsedMs = next->m_dueMs;
        if (next->m_singleShot)
            next->m_active = false;
        else
            next->m_dueMs += std::max<qint64>(next->m_interval, 1);
        Q_EMIT next->timeout();
        // Let queued slots, resumed coroutines and loopback I/O (a ping and its pong take a few
        // turns) run before the next timer fires, as they would while real time passes.
        for (int turn = 0; turn < 6; ++turn) {
            QCoreApplication::processEvents();
            QThread::usleep(300);
        }
    }
    m_now = m_now.addMSecs(target - m_elapsedMs);
    m_elapsedMs = target;
}

int FakeClock::activeTimers() const {
    int count = 0;
    for (const QPointer<FakeTimer>& timer : m_timers)
        count += timer && timer->m_active;
    return count;
}

} // namespace korva::test
