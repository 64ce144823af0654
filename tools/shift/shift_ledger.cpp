/*
 * Keeps a ledger of occurrences and consoles during a shift run, fed by event calls, and judges
 * each console's siren against it. The run's own sends (opened), announcements, lock answers and
 * announcements, releases, conclusions and holds update a per-id Occurrence: whether it is open,
 * who holds its lock and since when it has been free to take. sample is called repeatedly with
 * each console's siren state; it tracks how long operators sat idle while something waited, and
 * records a siren fault once it persists for a grace period. summary and percentile turn the
 * accumulated counters and timings into a report.
 */
#include "shift_ledger.h"

#include <algorithm>
#include <cmath>

namespace korva::shift {

ShiftLedger::ShiftLedger(int consoles)
    : m_consoles(consoles) {}

// sentAt is taken only from the first call, so a repeated send does not restart the time-to-take
// measurement.
void ShiftLedger::opened(qint64 id, Ms sentAt) {
    Occurrence& o = at(id);
    if (!o.ofRun) {
        o.ofRun = true;
        o.sentAt = sentAt;
    }
    // The announcement may have arrived before the answer.
    if (!o.open && o.conclusions == 0 && !o.everHeld)
        announced(id, sentAt);
}

void ShiftLedger::announced(qint64 id, Ms when) {
    Occurrence& o = at(id);
    // Repeated announcements keep the first announcedAt and freeSince.
    if (o.open)
        return;
    o.open = true;
    o.announcedAt = when;
    o.freeSince = when;
}

void ShiftLedger::setHolder(Occurrence& o, std::optional<int> holder, Ms when) {
    // freeSince moves only when an open occurrence goes from locked to unlocked, so it marks the
    // latest announcement or let-go; taking a lock leaves it unchanged.
    if (o.open && o.lockedBy && !holder)
        o.freeSince = when;
    o.lockedBy = holder;
}

void ShiftLedger::lockAnswered(int console, qint64 id, int status, Ms when) {
    Occurrence& o = at(id);
    // A 409 counts as a collision and leaves the holder unchanged; other non-2xx answers are
    // ignored entirely.
    if (status == 409) {
        ++m_collisions;
        return;
    }
    if (status < 200 || status >= 300)
        return;
    setHolder(o, console, when);
    // Only the first successful lock is kept, for the time-to-take statistic.
    if (!o.firstLockAt)
        o.firstLockAt = when;
}

void ShiftLedger::released(int console, qint64 id, Ms when) {
    Occurrence& o = at(id);
    // A release from a console that is not the current holder must not clear a colleague's lock.
    if (o.lockedBy == console)
        setHolder(o, std::nullopt, when);
}

void ShiftLedger::concluded(int console, qint64 id, Ms) {
    Occurrence& o = at(id);
    // Only the second conclusion adds a fault line; a third or later one still counts in
    // conclusions but is not reported again.
    if (++o.conclusions == 2)
        m_faults
            << QStringLiteral("#%1 concluded twice (the second time by console %2)").arg(id).arg(console);
    close(id);
}

void ShiftLedger::held(int, qint64 id, Ms) {
    at(id).everHeld = true;
    close(id);
}

void ShiftLedger::lockAnnounced(qint64 id, std::optional<int> holder, Ms when) {
    Occurrence& o = at(id);
    // A lock heard after the conclusion or hold is an old message from a slower channel.
    if (holder && !o.open)
        return;
    setHolder(o, holder, when);
}

void ShiftLedger::close(qint64 id) {
    Occurrence& o = at(id);
    o.open = false;
    // freeSince is kept as is; closed occurrences are skipped by every check that reads it.
    o.lockedBy.reset();
}

void ShiftLedger::acknowledged(int console, Ms when) {
    m_consoles[console].lastAck = when;
}

void ShiftLedger::landedReadOnly(int, qint64) {
    ++m_landedReadOnly;
}

void ShiftLedger::consoleReady(int console, Ms when) {
    m_consoles[console].readyAt = when;
}

bool ShiftLedger::isOpen(qint64 id) const {
    // An id never seen counts as not open.
    const auto it = m_occurrences.constFind(id);
    return it != m_occurrences.cend() && it->open;
}

QList<qint64> ShiftLedger::openUnlocked() const {
    QList<qint64> ids;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        if (it->open && !it->lockedBy)
            ids << it.key();
    }
    // Sorted so callers and the fault text get ids in ascending order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<qint64> ShiftLedger::openIds() const {
    QList<qint64> ids;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        if (it->open)
            ids << it.key();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ShiftLedger::unacknowledged(const Console& console, Ms since, Ms when, Ms olderThan,
                                 bool freeOnly) const {
    for (const Occurrence& o : m_occurrences) {
        // With freeOnly, locked occurrences are ignored. A console that never acknowledged is owed
        // every open occurrence; otherwise only those freed after since, and only once they have
        // been free for at least olderThan.
        if (o.open && !(freeOnly && o.lockedBy) && (!console.lastAck || o.freeSince > since) &&
            when - o.freeSince >= olderThan)
            return true;
    }
    return false;
}

bool ShiftLedger::allOpenHeld() const {
    bool any = false;
    for (const Occurrence& o : m_occurrences) {
        // Returns true only when at least one occurrence is open and every open one has a holder;
        // with nothing open it returns false.
        if (o.open && !o.lockedBy)
            return false;
        any |= o.open;
    }
    return any;
}

QString ShiftLedger::openIdsText() const {
    QStringList ids;
    for (const qint64 id : openIds()) {
        const std::optional<int> holder = m_occurrences.value(id).lockedBy;
        if (!holder)
            ids << QStringLiteral("#%1").arg(id);
        else if (*holder == kOutsider)
            ids << QStringLiteral("#%1 (held)").arg(id);
        else
            ids << QStringLiteral("#%1 (console %2)").arg(id).arg(*holder + 1);
    }
    return ids.isEmpty() ? QStringLiteral("none open") : QStringLiteral("open: ") + ids.join(u' ');
}

void ShiftLedger::sample(const QList<bool>& sirenLooping, int operatorsWithoutPrompt, Ms when) {
    // Measures one unbroken stretch during which an operator lacked a prompt while something open
    // sat unlocked; any sample breaking either condition starts a new stretch.
    if (operatorsWithoutPrompt > 0 && !openUnlocked().isEmpty()) {
        if (!m_idleSince)
            m_idleSince = when;
        m_longestIdle = std::max(m_longestIdle, when - *m_idleSince);
    } else {
        m_idleSince.reset();
    }

    for (int i = 0; i < m_consoles.size() && i < sirenLooping.size(); ++i) {
        Console& c = m_consoles[i];
        // A console is judged only from kGraceMs after it became ready.
        if (!c.readyAt || when < *c.readyAt + kGraceMs)
            continue;
        const bool looping = sirenLooping.at(i);
        // The 0 is used only when the console never acknowledged, and then unacknowledged passes
        // through its lastAck check anyway.
        const Ms lastAck = c.lastAck.value_or(0);
        // Silent: something nobody holds, announced (or let go) after the last "Atender", has had
        // time to reach the console. Looping for nothing: nothing was announced or let go after
        // (or shortly before) it. Looping while all is held: a colleague's lock counts as taken on
        // every console.
        FaultKind kind = FaultKind::None;
        // Checks run in this order, so at most one kind is chosen. The looping check moves since
        // back by kSlackMs and counts locked occurrences too, so a siren still ringing for
        // something freed just before the acknowledgement is not blamed.
        if (!looping && unacknowledged(c, lastAck, when, kGraceMs, true))
            kind = FaultKind::SilentWhileUnacknowledged;
        else if (looping && !unacknowledged(c, lastAck - kSlackMs, when, 0, false))
            kind = FaultKind::LoopingForNothing;
        else if (looping && allOpenHeld())
            kind = FaultKind::LoopingWhileAllHeld;
        // A new kind restarts the timer. If a kind first appears at t, it is counted at the first
        // sample with when at least t + kGraceMs, and only once while it lasts.
        if (kind != c.faultKind) {
            c.faultKind = kind;
            c.faultSince = when;
            c.faultCounted = false;
        } else if (kind != FaultKind::None && !c.faultCounted && when - c.faultSince >= kGraceMs) {
            c.faultCounted = true;
            QString what;
            switch (kind) {
            case FaultKind::LoopingForNothing:
                ++m_sirenLoopingForNothing;
                what = QStringLiteral("looping with nothing unacknowledged");
                break;
            case FaultKind::SilentWhileUnacknowledged:
                ++m_sirenSilent;
                what = QStringLiteral("silent while an occurrence is unacknowledged");
                break;
            case FaultKind::LoopingWhileAllHeld:
                ++m_sirenLoopingWhileAllHeld;
                what = QStringLiteral("looping while every open occurrence is held");
                break;
            case FaultKind::None:
                break;
            }
            m_faults << QStringLiteral("console %1: siren %2 since %3 s (last \"Atender\" at %4 s; %5)")
                            .arg(i + 1)
                            .arg(what)
                            .arg(double(c.faultSince) / 1000.0, 0, 'f', 1)
                            .arg(c.lastAck ? QString::number(double(*c.lastAck) / 1000.0, 'f', 1)
                                           : QStringLiteral("never"))
                            .arg(openIdsText());
        }
    }
}

ShiftLedger::Summary ShiftLedger::summary() const {
    Summary s;
    for (const Occurrence& o : m_occurrences) {
        // Double conclusions are counted for every occurrence; the other totals only for those the
        // run itself sent.
        s.doubleConclusions += o.conclusions > 1;
        if (!o.ofRun)
            continue;
        ++s.opened;
        s.concluded += o.conclusions > 0;
        s.held += o.everHeld;
        s.openAtEnd += o.open;
        if (o.firstLockAt) {
            ++s.taken;
            // E.g. sentAt 1000 ms and firstLockAt 3500 ms give 2.5 s.
            s.secondsToTake << double(*o.firstLockAt - o.sentAt) / 1000.0;
        }
    }
    std::sort(s.secondsToTake.begin(), s.secondsToTake.end());
    s.longestIdleWhileWaiting = double(m_longestIdle) / 1000.0;
    s.collisions = m_collisions;
    s.landedReadOnly = m_landedReadOnly;
    s.sirenLoopingForNothing = m_sirenLoopingForNothing;
    s.sirenSilentWhileUnacknowledged = m_sirenSilent;
    s.sirenLoopingWhileAllHeld = m_sirenLoopingWhileAllHeld;
    s.faults = m_faults;
    return s;
}

// Uses the nearest rank and sorts its own copy of the values; an empty list yields 0.
double percentile(QList<double> values, double q) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // E.g. q 0.5 over four values gives rank 2, i.e. the second smallest; q 0 is clamped to the
    // smallest.
    const auto rank = qsizetype(std::ceil(q * double(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

} // namespace korva::shift
