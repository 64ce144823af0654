#pragma once

#include "errors.h"
#include "platform/clock.h"

#include <QObject>
#include <QString>

#include <QCoroSignal>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace korva {

// Work started without waiting: every error is caught and logged with `what`, never lost and never
// thrown into the event loop.
void detach(QCoro::Task<> task, const char* what);

// Waits for the task and drops its result and any error (for work whose failure leaves state as it
// was and is corrected by the next reload).
template <class T> QCoro::Task<> ignoringErrors(QCoro::Task<T> task) {
    try {
        co_await task;
    } catch (...) {
    }
}

template <class T> QCoro::Task<> withoutResult(QCoro::Task<T> task) {
    co_await task;
}

namespace detail {
// A one-shot wake-up to co_await (qCoro(&latch, &Latch::fired)): a task's end or a time limit,
// a refresh under way, a player that stopped. Whoever waits checks its own "done" flag first and
// only then creates the wait: a signal emitted before the wait began is not seen, and a wait that is
// never resumed (its latch gone first) is never freed.
class Latch : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

template <class T> struct Race {
    Latch latch;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T> QCoro::Task<> runInRace(QCoro::Task<T> task, std::shared_ptr<Race<T>> race) {
    try {
        race->value.emplace(co_await task);
    } catch (...) {
        race->error = std::current_exception();
    }
    race->done = true;
    Q_EMIT race->latch.fired();
}
} // namespace detail

// The task's result, or TimeoutError(message) when it has not ended within `limit`. The task keeps
// running after a time-out; its late result is dropped.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Clock& clock, std::chrono::milliseconds limit,
                           QString message) {
    auto race = std::make_shared<detail::Race<T>>();
    std::unique_ptr<ClockTimer> timer = clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, &race->latch, &detail::Latch::fired);
    timer->start(limit, true);
    auto running = detail::runInRace<T>(std::move(task), race);
    if (!race->done) {
        auto fired = qCoro(&race->latch, &detail::Latch::fired);
        co_await fired;
    }
    if (!race->done)
        throw TimeoutError(message);
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(*race->value);
}

} // namespace korva
