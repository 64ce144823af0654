#pragma once

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace korva {

// A timer made by a Clock. Single-shot or repeating; emits timeout() on the event loop.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

// "Now" and timers for everything that waits: the real clock in the console, a fake one in tests
// (reconnection delays, the beep loop, reloads and time-outs run there without sleeping).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Resumes after `delay` on the event loop.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);

    // The process-wide real clock.
    static Clock& system();
};

// With TZ unset, glibc reads the zone file's status again (a stat of /etc/localtime) at every
// local-time conversion, and the lists convert thousands per reload (1,000 occurrences: 3.7 ms
// of 4.5). An unset TZ becomes ":/etc/localtime", the same zone, read once; a zone changed on the
// machine is then seen at the next start. Call first thing in main, before any thread starts.
void pinLocalTimeZone();

// QTimer and the system time.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};

} // namespace korva
