#pragma once

#include "models/api_models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korva {

// The centre's queue as this console knows it: the open and on-hold lists with the order of the
// requests that brought them, who holds each occurrence, what this operator acknowledged, put off
// and was offered, and which locks this console holds. No widgets, no sound: the siren, the
// "Ocorrência pendente" prompt, the close question and the journal ask it.
//
// Every list request and every fact (a message, an answer to one of our own actions) takes the next
// number of one sequence. A list answer only says what the server knew when its request left, so a
// fact with a higher number wins for its occurrence: a lock that came in while the list was on its
// way, a conclusion, a hold.
class CentralQueue {
public:
    // A lock message: the holder when the message names one, free when it says null, unknown when
    // it says nothing (then nothing changes; the caller reloads).
    struct Lock {
        enum class State { Free, Held, Unknown };
        State state = State::Unknown;
        std::optional<qint64> holderId{};
        std::optional<QString> holderName{};
    };

    // The operator signed in here: a lock of theirs is this console's own.
    void setOperator(std::optional<qint64> id);

    // The number of an open or on-hold list request, taken when it leaves.
    quint64 requestSent() { return ++m_sequence; }
    // A list answer. Ignored when an answer to a later request of that list was applied already.
    void openListReceived(quint64 request, QList<OcorrenciaModel> list);
    void holdListReceived(quint64 request, QList<OcorrenciaModel> list);

    // An "ocorrencia" message: the provisional record of a readable id, or nothing (no id). Either
    // way the operator has not seen it: it sounds until acknowledged.
    void announced(std::optional<OcorrenciaModel> provisional);
    void lockReceived(qint64 id, const Lock& lock);
    // Concluded (a status message, our own conclusion): it leaves both lists.
    void concluded(qint64 id);
    // Reopened by this console: a later list may show it again.
    void reopened(qint64 id);
    // Put on hold by this console: it leaves the open list, and the lock with it.
    void heldHere(qint64 id);
    // This console's lock was granted, or given back, or refused because someone else holds it (then
    // it is not offered again until it is let go or leaves the queue).
    void lockedHere(qint64 id);
    void releasedHere(qint64 id);
    void lockRefused(qint64 id);
    // The release was refused: the lock is no longer ours (an administrator took it over).
    void lockLost(qint64 id);
    // Every lock went back (logout, company switch): none is held any more.
    void locksGivenBack();

    // The operator took the alarm: every listed occurrence free now, and `id`, is acknowledged until
    // it is held or leaves the queue; the provisional alert is no longer active.
    void acknowledged(std::optional<qint64> id);
    // The prompt is shown for `id`; it covers every occurrence free now.
    void promptShown(qint64 id);
    // The prompt closed: "Depois" puts off what it covered, each until it is held or leaves (the
    // siren goes on); otherwise (it moved to another occurrence, the screen went) nothing is put off.
    void promptClosed(bool putOff);
    // The provisional alert is forgotten (concluded on the occurrence's screen).
    void forgetAlert();
    // The company's queue is gone (logout, company switch); the held locks stay until given back.
    void clear();

    // The open list, with the newer lock facts applied, and the list on hold.
    const QList<OcorrenciaModel>& open() const { return m_open; }
    const QList<OcorrenciaModel>& onHold() const { return m_onHold; }
    const std::optional<OcorrenciaModel>& alert() const { return m_alert; }
    bool alertActive() const { return m_alertActive; }

    bool isFree(qint64 id) const;
    bool heldByColleague(qint64 id) const;
    // The siren is wanted: an occurrence nobody holds that the operator has not acknowledged since
    // it last became free (or an announcement without an id, until the next list or "Atender").
    bool sirenWanted() const;
    // The occurrence the prompt offers: the first free one of the open list, else the alert the
    // list does not show yet; never one put off or whose lock was refused here. None when there is
    // nothing to take: then no prompt is open.
    std::optional<OcorrenciaModel> toOffer() const;
    // The occurrence the open prompt shows.
    std::optional<qint64> offered() const { return m_offered; }
    // How many free occurrences wait unacknowledged.
    int waiting() const;
    // Every free occurrence was acknowledged (and at least one is free).
    bool allAcknowledged() const;
    bool holdsLock(qint64 id) const { return m_locksHere.contains(id); }
    QList<qint64> locksHeld() const { return m_locksHere.keys(); }

private:
    struct LockFact {
        quint64 sequence = 0;
        bool held = false;
        std::optional<qint64> holderId{};
        std::optional<QString> holderName{};
    };

    void setLockFact(qint64 id, bool held, std::optional<qint64> holderId, std::optional<QString> holderName);
    // Concluded or put on hold: out of the open list (and the lists asked for before), the alert
    // and our locks.
    void leave(qint64 id);
    // Rebuilds the open list from the last answer and the newer facts, then forgets what no longer
    // applies: the acknowledgement of an occurrence that is held or gone, locks taken over.
    void update();
    QList<OcorrenciaModel> withoutLeft(const QList<OcorrenciaModel>& list, quint64 request) const;
    struct Holder {
        bool held = false;
        std::optional<qint64> id{};
    };
    // Who holds it now: the newer of the list and the lock facts that came after its request.
    Holder holderOf(const OcorrenciaModel& ocorrencia) const;
    bool alertListed() const;
    // The occurrences nobody holds now: the open list's, then the unlisted alert.
    QSet<qint64> freeNow() const;

    quint64 m_sequence = 0;
    std::optional<qint64> m_operator;
    QList<OcorrenciaModel> m_openAnswer;
    quint64 m_openRequest = 0;
    QList<OcorrenciaModel> m_holdAnswer;
    quint64 m_holdRequest = 0;
    QList<OcorrenciaModel> m_open;
    QList<OcorrenciaModel> m_onHold;
    std::optional<OcorrenciaModel> m_alert;
    quint64 m_alertSequence = 0;
    bool m_alertActive = false;
    // An announcement without an id: sounds until acknowledged or a later list answers.
    std::optional<quint64> m_anonymous;
    QHash<qint64, LockFact> m_locks;
    // Concluded or put on hold, with the sequence number of that fact.
    QHash<qint64, quint64> m_left;
    // Free occurrences the operator acknowledged (silent) or put off (not prompted), each until it
    // is held or leaves; refused: our lock met someone else's.
    QHash<qint64, quint64> m_acknowledged; // with the sequence number of the acknowledgement
    QSet<qint64> m_putOff;
    QSet<qint64> m_refused;
    // This console's locks, with the sequence number at which each was granted.
    QHash<qint64, quint64> m_locksHere;
    std::optional<qint64> m_offered;
    QSet<qint64> m_promptCovers;
};

} // namespace korva
