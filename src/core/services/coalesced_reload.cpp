#include "services/coalesced_reload.h"

#include "services/async.h"

#include <QCoroSignal>

namespace korva {

struct CoalescedReload::Waiter {
    detail::Latch done;
    bool finished = false;
    std::exception_ptr error;
};

CoalescedReload::CoalescedReload(Load load)
    : m_load(std::move(load))
    , m_alive(std::make_shared<bool>(true)) {}

CoalescedReload::~CoalescedReload() {
    *m_alive = false;
}

QCoro::Task<> CoalescedReload::request() {
    auto waiter = std::make_shared<Waiter>();
    m_pending.append(waiter);
    if (!m_running)
        detach(drive(), "coalesced reload");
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
        // Everyone who asked before this load starts is answered by it; later askers by the next.
        const QList<std::shared_ptr<Waiter>> batch = std::exchange(m_pending, {});
        std::exception_ptr error;
        try {
            co_await m_load();
        } catch (...) {
            error = std::current_exception();
        }
        for (const std::shared_ptr<Waiter>& waiter : batch) {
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
