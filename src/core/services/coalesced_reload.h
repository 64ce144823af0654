#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace korva {

class Clock;

// One shared list's reloads, merged: at most one load in flight and one pending. A caller that asks
// while a load runs is answered by the next load that starts after its request (so it always sees
// data at least as new as its request), and every caller asking meanwhile shares that one load.
// A storm of requests therefore costs two loads, not one per request.
//
// Callers asking in the same event-loop turn as a load started share that load: its request has
// not reached the server before anything they react to did.
//
// With a gap, two loads that real-time messages asked for start at least that far apart (on the given
// clock): a burst of messages that each ask for the list costs one load per gap, whatever the speed of
// the server. A screen's own load (its timer, the operator) neither waits for the gap nor starts it,
// so a message right after a screen's periodic reload is not held back by it.
class CoalescedReload {
public:
    using Load = std::function<QCoro::Task<>()>;
    enum class Origin { Screen, Message };

    explicit CoalescedReload(Load load, Clock* clock = nullptr, std::chrono::milliseconds gap = {});
    ~CoalescedReload();
    CoalescedReload(const CoalescedReload&) = delete;
    CoalescedReload& operator=(const CoalescedReload&) = delete;

    // Ends when a load that started after this call (or in its event-loop turn) has ended; raises
    // that load's error.
    QCoro::Task<> request(Origin origin = Origin::Screen);
    // A load is under way.
    bool running() const { return m_running; }

private:
    struct Waiter;
    QCoro::Task<> drive();

    Load m_load;
    Clock* m_clock;
    std::chrono::milliseconds m_gap;
    // When the last load that messages asked for started.
    QDateTime m_lastStart;
    bool m_running = false;
    // The load under way still takes callers (its event-loop turn has not ended).
    bool m_joinable = false;
    std::shared_ptr<QList<std::shared_ptr<Waiter>>> m_batch;
    QList<std::shared_ptr<Waiter>> m_pending;
    // Cleared when this object goes away, so a load still finishing does not touch it.
    std::shared_ptr<bool> m_alive;
};

} // namespace korva
