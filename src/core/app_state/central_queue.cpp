#include "app_state/central_queue.h"

#include <algorithm>

namespace korva {

namespace {
bool lists(const QList<OcorrenciaModel>& list, qint64 id) {
    return std::any_of(list.cbegin(), list.cend(), [id](const OcorrenciaModel& o) { return o.id == id; });
}
} // namespace

void CentralQueue::setOperator(std::optional<qint64> id) {
    if (m_operator == id)
        return;
    m_operator = id;
    update();
}

void CentralQueue::openListReceived(quint64 request, QList<OcorrenciaModel> list) {
    if (request < m_openRequest)
        return;
    m_openAnswer = std::move(list);
    m_openRequest = request;
    if (m_anonymous && request > *m_anonymous)
        m_anonymous.reset();
    // A list asked for before the alert arrived cannot know it: the alert stays until one asked for
    // after it answers without it.
    if (m_alert && request > m_alertSequence && !lists(m_openAnswer, m_alert->id)) {
        m_alert.reset();
        m_alertActive = false;
    }
    update();
}

void CentralQueue::holdListReceived(quint64 request, QList<OcorrenciaModel> list) {
    if (request < m_holdRequest)
        return;
    m_holdAnswer = std::move(list);
    m_holdRequest = request;
    update();
}

void CentralQueue::announced(std::optional<OcorrenciaModel> provisional) {
    if (provisional) {
        const qint64 id = provisional->id;
        m_alert = std::move(provisional);
        m_alertSequence = ++m_sequence;
        m_alertActive = true;
        // Announced again (reopened, back from a hold): present, and unseen since.
        m_left.remove(id);
        m_acknowledged.remove(id);
        m_putOff.remove(id);
    } else {
        m_anonymous = ++m_sequence;
    }
    update();
}

void CentralQueue::lockReceived(qint64 id, const Lock& lock) {
    switch (lock.state) {
    case Lock::State::Unknown:
        // Says nothing of the holder: what we knew stands until the list answers.
        return;
    case Lock::State::Free:
        setLockFact(id, false, std::nullopt, std::nullopt);
        // Let go by whoever held it: worth offering again.
        m_refused.remove(id);
        break;
    case Lock::State::Held:
        setLockFact(id, true, lock.holderId, lock.holderName);
        break;
    }
    update();
}

void CentralQueue::concluded(qint64 id) {
    leave(id);
}

void CentralQueue::reopened(qint64 id) {
    m_left.remove(id);
    update();
}

void CentralQueue::heldHere(qint64 id) {
    leave(id);
}

void CentralQueue::lockedHere(qint64 id) {
    setLockFact(id, true, m_operator, std::nullopt);
    m_locksHere.insert(id, m_sequence);
    update();
}

void CentralQueue::releasedHere(qint64 id) {
    m_locksHere.remove(id);
    setLockFact(id, false, std::nullopt, std::nullopt);
    update();
}

void CentralQueue::lockRefused(qint64 id) {
    // Someone else holds it, whoever that is: not offered again until it is let go, even by a list
    // that still shows it free.
    setLockFact(id, true, std::nullopt, std::nullopt);
    m_refused.insert(id);
    update();
}

void CentralQueue::lockLost(qint64 id) {
    m_locksHere.remove(id);
}

void CentralQueue::locksGivenBack() {
    m_locksHere.clear();
}

void CentralQueue::acknowledged(std::optional<qint64> id) {
    const quint64 at = ++m_sequence;
    // What the operator has seen: the list, and the one opened. An alert the list does not show yet
    // was not seen unless it is that one.
    for (const OcorrenciaModel& ocorrencia : std::as_const(m_open)) {
        if (!holderOf(ocorrencia).held)
            m_acknowledged.insert(ocorrencia.id, at);
    }
    if (id && isFree(*id))
        m_acknowledged.insert(*id, at);
    m_anonymous.reset();
    m_alertActive = false;
}

void CentralQueue::promptShown(qint64 id) {
    m_offered = id;
    m_promptCovers = freeNow();
}

void CentralQueue::promptClosed(bool putOff) {
    if (putOff) {
        for (const qint64 id : std::as_const(m_promptCovers)) {
            if (isFree(id))
                m_putOff.insert(id);
        }
    }
    m_promptCovers.clear();
    m_offered.reset();
}

void CentralQueue::forgetAlert() {
    m_alert.reset();
    m_alertActive = false;
    update();
}

void CentralQueue::clear() {
    m_openAnswer.clear();
    m_holdAnswer.clear();
    m_open.clear();
    m_onHold.clear();
    // Answers to requests of the previous company are older than anything from now on.
    m_openRequest = m_holdRequest = ++m_sequence;
    m_alert.reset();
    m_alertSequence = 0;
    m_alertActive = false;
    m_anonymous.reset();
    m_locks.clear();
    m_left.clear();
    m_acknowledged.clear();
    m_putOff.clear();
    m_refused.clear();
    m_offered.reset();
    m_promptCovers.clear();
}

bool CentralQueue::isFree(qint64 id) const {
    return freeNow().contains(id);
}

bool CentralQueue::heldByColleague(qint64 id) const {
    const auto listed =
        std::find_if(m_open.cbegin(), m_open.cend(), [id](const OcorrenciaModel& o) { return o.id == id; });
    Holder holder;
    if (listed != m_open.cend())
        holder = holderOf(*listed);
    else if (m_alert && m_alert->id == id)
        holder = holderOf(*m_alert);
    // A holder we cannot name is somebody else.
    return holder.held && (!holder.id || !m_operator || *holder.id != *m_operator);
}

bool CentralQueue::sirenWanted() const {
    if (m_anonymous)
        return true;
    const QSet<qint64> free = freeNow();
    return std::any_of(free.cbegin(), free.cend(),
                       [this](qint64 id) { return !m_acknowledged.contains(id); });
}

std::optional<OcorrenciaModel> CentralQueue::toOffer() const {
    const auto offerable = [this](const OcorrenciaModel& o) {
        return !holderOf(o).held && !m_putOff.contains(o.id) && !m_refused.contains(o.id);
    };
    for (const OcorrenciaModel& ocorrencia : m_open) {
        if (offerable(ocorrencia))
            return ocorrencia;
    }
    if (m_alert && !alertListed() && offerable(*m_alert))
        return m_alert;
    return std::nullopt;
}

int CentralQueue::waiting() const {
    const QSet<qint64> free = freeNow();
    return int(std::count_if(free.cbegin(), free.cend(),
                             [this](qint64 id) { return !m_acknowledged.contains(id); }));
}

bool CentralQueue::allAcknowledged() const {
    return !m_anonymous && !freeNow().isEmpty() && waiting() == 0;
}

void CentralQueue::setLockFact(qint64 id, bool held, std::optional<qint64> holderId,
                               std::optional<QString> holderName) {
    m_locks.insert(id, LockFact{++m_sequence, held, holderId, std::move(holderName)});
}

void CentralQueue::leave(qint64 id) {
    // Nobody's lock any more, and not an alert either.
    m_locksHere.remove(id);
    if (m_alert && m_alert->id == id) {
        m_alert.reset();
        m_alertActive = false;
    }
    m_left.insert(id, ++m_sequence);
    update();
}

QList<OcorrenciaModel> CentralQueue::withoutLeft(const QList<OcorrenciaModel>& list, quint64 request) const {
    QList<OcorrenciaModel> kept;
    kept.reserve(list.size());
    for (const OcorrenciaModel& ocorrencia : list) {
        const auto left = m_left.constFind(ocorrencia.id);
        // Left after this request was sent: the answer is older than that.
        if (left == m_left.cend() || *left < request)
            kept.append(ocorrencia);
    }
    return kept;
}

CentralQueue::Holder CentralQueue::holderOf(const OcorrenciaModel& ocorrencia) const {
    const auto fact = m_locks.constFind(ocorrencia.id);
    const bool unlistedAlert = m_alert && ocorrencia.id == m_alert->id && !alertListed();
    // The alert before the list shows it: only a lock message after its announcement tells.
    const quint64 since = unlistedAlert ? m_alertSequence : m_openRequest;
    if (fact != m_locks.cend() && fact->sequence > since)
        return {fact->held, fact->holderId};
    if (unlistedAlert)
        return {};
    return {ocorrencia.operador_travado_id.has_value(), ocorrencia.operador_travado_id};
}

bool CentralQueue::alertListed() const {
    return m_alert && lists(m_open, m_alert->id);
}

QSet<qint64> CentralQueue::freeNow() const {
    QSet<qint64> free;
    free.reserve(m_open.size() + 1);
    for (const OcorrenciaModel& ocorrencia : m_open) {
        if (!holderOf(ocorrencia).held)
            free.insert(ocorrencia.id);
    }
    if (m_alert && !alertListed() && !holderOf(*m_alert).held)
        free.insert(m_alert->id);
    return free;
}

void CentralQueue::update() {
    m_open = withoutLeft(m_openAnswer, m_openRequest);
    // The newer lock facts show on the list as the screens draw it.
    for (OcorrenciaModel& ocorrencia : m_open) {
        const auto fact = m_locks.constFind(ocorrencia.id);
        if (fact == m_locks.cend() || fact->sequence <= m_openRequest)
            continue;
        ocorrencia.operador_travado_id = fact->held ? fact->holderId : std::nullopt;
        ocorrencia.operador_travado_nome = fact->held ? fact->holderName : std::nullopt;
    }
    m_onHold = withoutLeft(m_holdAnswer, m_holdRequest);

    // An acknowledgement or a "Depois" lasts while the occurrence stays free: held or gone, it is
    // forgotten, so it sounds and is offered again when it comes back.
    const QSet<qint64> free = freeNow();
    QSet<qint64> present;
    present.reserve(m_open.size() + 1);
    for (const OcorrenciaModel& ocorrencia : std::as_const(m_open))
        present.insert(ocorrencia.id);
    if (m_alert)
        present.insert(m_alert->id);
    const auto notFree = [&free](qint64 id) { return !free.contains(id); };
    // Gone from a list asked for before the acknowledgement proves nothing: the operator saw it
    // after that list was asked for.
    m_acknowledged.removeIf([&](const QHash<qint64, quint64>::iterator& it) {
        return present.contains(it.key()) ? notFree(it.key()) : m_openRequest > it.value();
    });
    m_putOff.removeIf(notFree);
    // A refusal lasts while the occurrence is in the queue, held or not.
    m_refused.removeIf([&present](qint64 id) { return !present.contains(id); });

    // Our locks that the server no longer shows as ours (taken over, expired, concluded elsewhere).
    if (!m_operator)
        return;
    m_locksHere.removeIf([this](const QHash<qint64, quint64>::iterator& it) {
        const qint64 id = it.key();
        const quint64 granted = it.value();
        const auto fact = m_locks.constFind(id);
        if (fact != m_locks.cend() && fact->sequence > granted)
            return !fact->held || (fact->holderId && *fact->holderId != *m_operator);
        if (m_openRequest > granted) {
            const auto listed = std::find_if(m_openAnswer.cbegin(), m_openAnswer.cend(),
                                             [id](const OcorrenciaModel& o) { return o.id == id; });
            return listed == m_openAnswer.cend() || listed->operador_travado_id != m_operator;
        }
        return false;
    });
}

} // namespace korva
