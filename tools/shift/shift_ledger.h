#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korva::shift {

// Milliseconds since the run began.
using Ms = qint64;

// What happened to every occurrence during a shift, from what crossed the wire (lock, release,
// conclusion and hold answers, the "ocorrencia" and "ocorrencia_trava" announcements) and what the
// operators did (their "Atender"), and the invariants checked against it. Times are given by the caller, so
// the rules can be tested without waiting.
class ShiftLedger {
public:
    // How long the consoles may take to follow a change before a siren that does not match it is
    // a fault, and how far before an "Atender" an announcement may have come without being in the
    // list the operator saw (it may still sound then, or not).
    static constexpr Ms kGraceMs = 3000;
    static constexpr Ms kSlackMs = 2000;
    // A lock held by an operator at no console of the run.
    static constexpr int kOutsider = -1;

    explicit ShiftLedger(int consoles);

    // An alarm of this run, asked for at `sentAt`.
    void opened(qint64 id, Ms sentAt);
    // The back end announced it (new, or back from a hold); every console hears it, the first counts.
    void announced(qint64 id, Ms at);
    // Answers as the consoles received them.
    void lockAnswered(int console, qint64 id, int status, Ms at);
    void released(int console, qint64 id, Ms at);
    void concluded(int console, qint64 id, Ms at);
    void held(int console, qint64 id, Ms at);
    // The back end announced who holds it now: a console, kOutsider, or nobody (released, expired).
    void lockAnnounced(qint64 id, std::optional<int> holder, Ms at);
    // The operator pressed "Atender" (his console covers what it listed by then).
    void acknowledged(int console, Ms at);
    // The operator's screen was a read-only one after "Atender".
    void landedReadOnly(int console, qint64 id);
    // The console took part from `at` on (signed in, its lists loaded).
    void consoleReady(int console, Ms at);

    // Called every few hundred milliseconds: whether each console's siren loops, and how many
    // operators sit at the dashboard with nothing offered to them.
    void sample(const QList<bool>& sirenLooping, int operatorsWithoutPrompt, Ms at);

    // Open (announced, not concluded or held since) and nobody's lock.
    QList<qint64> openUnlocked() const;
    QList<qint64> openIds() const;
    bool isOpen(qint64 id) const;

    struct Summary {
        int opened = 0; // alarms of the run
        int taken = 0;  // of the run's alarms, locked at least once
        int concluded = 0;
        int held = 0;
        int openAtEnd = 0;
        QList<double> secondsToTake; // opened → first lock, per taken alarm, shortest first
        // The longest time an operator sat with nothing offered while an occurrence nobody held waited.
        double longestIdleWhileWaiting = 0;
        int collisions = 0;
        int landedReadOnly = 0;
        int doubleConclusions = 0;
        int sirenLoopingForNothing = 0;
        int sirenSilentWhileUnacknowledged = 0;
        int sirenLoopingWhileAllHeld = 0;
        QStringList faults; // one line per invariant broken, with the console and the ids
    };
    Summary summary() const;

private:
    enum class FaultKind { None, LoopingForNothing, SilentWhileUnacknowledged, LoopingWhileAllHeld };
    struct Occurrence {
        bool ofRun = false;
        Ms sentAt = 0;
        Ms announcedAt = 0;
        Ms freeSince = 0; // announced, or last let go by its holder while open
        bool open = false;
        std::optional<int> lockedBy; // a console, or kOutsider
        std::optional<Ms> firstLockAt;
        int conclusions = 0;
        bool everHeld = false;
    };
    struct Console {
        std::optional<Ms> readyAt;
        std::optional<Ms> lastAck;
        FaultKind faultKind = FaultKind::None;
        Ms faultSince = 0;
        bool faultCounted = false;
    };
    Occurrence& at(qint64 id) { return m_occurrences[id]; }
    void close(qint64 id);
    void setHolder(Occurrence& o, std::optional<int> holder, Ms at);
    // Whether an open occurrence became free after `since` (the last "Atender", or never) and at
    // least `olderThan` before `at`; held ones count too unless `freeOnly`.
    bool unacknowledged(const Console& console, Ms since, Ms at, Ms olderThan, bool freeOnly) const;
    // At least one occurrence is open and someone holds every open one.
    bool allOpenHeld() const;
    QString openIdsText() const;

    QHash<qint64, Occurrence> m_occurrences;
    QList<Console> m_consoles;
    std::optional<Ms> m_idleSince;
    Ms m_longestIdle = 0;
    int m_collisions = 0;
    int m_landedReadOnly = 0;
    int m_sirenLoopingForNothing = 0;
    int m_sirenSilent = 0;
    int m_sirenLoopingWhileAllHeld = 0;
    QStringList m_faults;
};

// The value at fraction `q` (0..1) of `values` (nearest rank); 0 when there is none.
double percentile(QList<double> values, double q);

} // namespace korva::shift
