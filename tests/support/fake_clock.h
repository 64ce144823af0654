#pragma once

#include "platform/clock.h"

#include <QList>
#include <QPointer>

namespace korva::test {

// A clock that only moves when the test advances it. Timers fire in due order, each on its own
// event-loop turn (as QTimer would), so coroutines waiting on them resume before the next fires.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(9, 0)));

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;

    // Moves time forward by `delta`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds delta);
    // Timers currently running (for tests that check a schedule).
    int activeTimers() const;

private:
    friend class FakeTimer;
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
    QList<QPointer<class FakeTimer>> m_timers;
};

} // namespace korva::test
