/*
 * Counts failed logins in two hashes of timestamps taken from a monotonic clock, one keyed by
 * login and one by address. blocked() prunes each list first, so a key stays refused only while
 * ten failures are younger than a minute.
 */
#include "login_throttle.h"

namespace korva::demo {

void LoginThrottle::forgetOld(QList<qint64>& times) const {
    const qint64 since = m_clock.elapsed() - kWindowMs;
    // An entry exactly 60 s old is dropped. With failures at 0–9 s, the key is free again at 60 s.
    times.removeIf([since](qint64 t) { return t <= since; });
}

bool LoginThrottle::blocked(const QString& login, const QString& address) {
    for (auto* table : {&m_byLogin, &m_byAddress}) {
        const QString& key = table == &m_byLogin ? login : address;
        const auto it = table->find(key);
        if (it == table->end())
            continue;
        forgetOld(*it);
        // Pruning an empty list removes its key, so the hashes do not keep keys that have stopped
        // failing.
        if (it->isEmpty())
            table->erase(it);
        else if (it->size() >= kMaxFailures)
            return true;
    }
    return false;
}

void LoginThrottle::failed(const QString& login, const QString& address) {
    m_byLogin[login].append(m_clock.elapsed());
    m_byAddress[address].append(m_clock.elapsed());
}

} // namespace korva::demo
