#pragma once

#include <QCoroTask>
#include <QList>

#include <exception>
#include <functional>
#include <memory>

namespace korva {

// One shared list's reloads, merged: at most one load in flight and one pending. A caller that asks
// while a load runs is answered by the next load that starts after its request (so it always sees
// data at least as new as its request), and every caller asking meanwhile shares that one load.
// A storm of requests therefore costs two loads, not one per request.
class CoalescedReload {
public:
    using Load = std::function<QCoro::Task<>()>;

    explicit CoalescedReload(Load load);
    ~CoalescedReload();
    CoalescedReload(const CoalescedReload&) = delete;
    CoalescedReload& operator=(const CoalescedReload&) = delete;

    // Ends when a load that started after this call has ended; raises that load's error.
    QCoro::Task<> request();
    // A load is under way.
    bool running() const { return m_running; }

private:
    struct Waiter;
    QCoro::Task<> drive();

    Load m_load;
    bool m_running = false;
    QList<std::shared_ptr<Waiter>> m_pending;
    // Cleared when this object goes away, so a load still finishing does not touch it.
    std::shared_ptr<bool> m_alive;
};

} // namespace korva
