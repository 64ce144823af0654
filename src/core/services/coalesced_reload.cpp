/*
 * Merges overlapping reload requests into shared loads. request() queues a waiter and starts the
 * single drive() loop when none runs, or joins the batch of a load started in this same event-loop
 * turn. drive() takes the whole pending list as one batch, runs the load once, hands its outcome
 * to every waiter of the batch and repeats while requests arrived meanwhile. A shared alive flag
 * lets a drive that outlives the object stop without touching it.
 */
#include "services/coalesced_reload.h"

#include "platform/clock.h"
#include "services/async.h"

#include <QCoroSignal>
#include <QTimer>

#include <algorithm>

namespace korva {

struct CoalescedReload::Waiter {
    Origin origin = Origin::Screen;
    detail::Latch done;
    bool finished = false;
    std::exception_ptr error;
};

// Without a clock no gap can be measured, so the gap is forced to zero.
CoalescedReload::CoalescedReload(Load load, Clock* clock, std::chrono::milliseconds gap)
    : m_load(std::move(load))
    , m_clock(clock)
    , m_gap(clock ? gap : std::chrono::milliseconds(0))
    , m_alive(std::make_shared<bool>(true)) {}

CoalescedReload::~CoalescedReload() {
    *m_alive = false;
}

QCoro::Task<> CoalescedReload::request(Origin origin) {
    auto waiter = std::make_shared<Waiter>();
    waiter->origin = origin;
    if (m_joinable) {
        m_batch->append(waiter);
    } else {
        m_pending.append(waiter);
        if (!m_running)
            detach(drive(), "coalesced reload");
    }
    // A load that ended synchronously has already fired the latch, so the wait is created only
    // when the waiter is not yet finished.
    if (!waiter->finished) {
        // The load has the request layer's time limits, so this wait ends.
        auto done = qCoro(&waiter->done, &detail::Latch::fired);
        co_await done;
    }
    if (waiter->error)
        std::rethrow_exception(waiter->error);
}

QCoro::Task<> CoalescedReload::drive() {
    const std::shared_ptr<bool> alive = m_alive;
    m_running = true;
    while (!m_pending.isEmpty()) {
        const auto fromMessage = [this] {
            return std::any_of(m_pending.cbegin(), m_pending.cend(),
                               [](const std::shared_ptr<Waiter>& w) { return w->origin == Origin::Message; });
        };
        // The gap holds back only batches containing a message request: with a 2000 ms gap and the
        // last message load started at 10:00:00.500, a message at 10:00:01.200 waits 1300 ms.
        if (m_gap.count() > 0 && m_lastStart.isValid() && fromMessage()) {
            const qint64 wait = m_clock->now().msecsTo(m_lastStart.addMSecs(m_gap.count()));
            if (wait > 0) {
                co_await m_clock->sleep(std::chrono::milliseconds(wait));
                // After the sleep the object may be gone; the alive copy held by this frame is
                // what can still be checked.
                if (!*alive)
                    co_return;
            }
        }
        if (m_gap.count() > 0 && fromMessage())
            m_lastStart = m_clock->now();
        // Everyone who asked before this load starts is answered by it; later askers by the next.
        const auto batch = std::make_shared<QList<std::shared_ptr<Waiter>>>(std::exchange(m_pending, {}));
        m_batch = batch;
        m_joinable = true;
        // The zero-delay timer closes the batch at the end of this event-loop turn, so only
        // callers of the same turn join this load.
        QTimer::singleShot(0, [alive, this] {
            if (*alive)
                m_joinable = false;
        });
        std::exception_ptr error;
        try {
            co_await m_load();
        } catch (...) {
            error = std::current_exception();
        }
        if (*alive) {
            m_joinable = false;
            m_batch.reset();
        }
        // The local batch copy keeps the waiters even if the object went away; each gets the same
        // error, or none on success.
        for (const std::shared_ptr<Waiter>& waiter : *batch) {
            waiter->finished = true;
            waiter->error = error;
            Q_EMIT waiter->done.fired();
        }
        if (!*alive)
            co_return;
    }
    m_running = false;
}

} // namespace korva
