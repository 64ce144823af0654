#include "shift_ledger.h"

#include <algorithm>
#include <cmath>

namespace korva::shift {

ShiftLedger::ShiftLedger(int consoles)
    : m_consoles(consoles) {}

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
    if (o.open)
        return;
    o.open = true;
    o.announcedAt = when;
}

void ShiftLedger::lockAnswered(int console, qint64 id, int status, Ms when) {
    Occurrence& o = at(id);
    if (status == 409) {
        ++m_collisions;
        return;
    }
    if (status < 200 || status >= 300)
        return;
    o.lockedBy = console;
    if (!o.firstLockAt)
        o.firstLockAt = when;
}

void ShiftLedger::released(int console, qint64 id) {
    Occurrence& o = at(id);
    if (o.lockedBy == console)
        o.lockedBy.reset();
}

void ShiftLedger::concluded(int console, qint64 id, Ms) {
    Occurrence& o = at(id);
    if (++o.conclusions == 2)
        m_faults
            << QStringLiteral("#%1 concluded twice (the second time by console %2)").arg(id).arg(console);
    close(id);
}

void ShiftLedger::held(int, qint64 id, Ms) {
    at(id).everHeld = true;
    close(id);
}

void ShiftLedger::close(qint64 id) {
    Occurrence& o = at(id);
    o.open = false;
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
    const auto it = m_occurrences.constFind(id);
    return it != m_occurrences.cend() && it->open;
}

QList<qint64> ShiftLedger::openUnlocked() const {
    QList<qint64> ids;
    for (auto it = m_occurrences.cbegin(); it != m_occurrences.cend(); ++it) {
        if (it->open && !it->lockedBy)
            ids << it.key();
    }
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

// Whether an open occurrence was announced after `since` (the last "Atender", or never) and at
// least `olderThan` before `when`.
bool ShiftLedger::unacknowledged(const Console& console, Ms since, Ms when, Ms olderThan) const {
    for (const Occurrence& o : m_occurrences) {
        if (o.open && (!console.lastAck || o.announcedAt > since) && when - o.announcedAt >= olderThan)
            return true;
    }
    return false;
}

QString ShiftLedger::openIdsText() const {
    QStringList ids;
    for (const qint64 id : openIds())
        ids << QStringLiteral("#%1").arg(id);
    return ids.isEmpty() ? QStringLiteral("none open") : QStringLiteral("open: ") + ids.join(u' ');
}

void ShiftLedger::sample(const QList<bool>& sirenLooping, int operatorsWithoutPrompt, Ms when) {
    if (operatorsWithoutPrompt > 0 && !openUnlocked().isEmpty()) {
        if (!m_idleSince)
            m_idleSince = when;
        m_longestIdle = std::max(m_longestIdle, when - *m_idleSince);
    } else {
        m_idleSince.reset();
    }

    for (int i = 0; i < m_consoles.size() && i < sirenLooping.size(); ++i) {
        Console& c = m_consoles[i];
        if (!c.readyAt || when < *c.readyAt + kGraceMs)
            continue;
        const bool looping = sirenLooping.at(i);
        const Ms lastAck = c.lastAck.value_or(0);
        // Silent: something announced after the last "Atender" has had time to reach the console.
        // Looping: nothing was announced after (or shortly before) it.
        int kind = 0;
        if (!looping && unacknowledged(c, lastAck, when, kGraceMs))
            kind = 2;
        else if (looping && !unacknowledged(c, lastAck - kSlackMs, when, 0))
            kind = 1;
        if (kind != c.faultKind) {
            c.faultKind = kind;
            c.faultSince = when;
            c.faultCounted = false;
        } else if (kind != 0 && !c.faultCounted && when - c.faultSince >= kGraceMs) {
            c.faultCounted = true;
            ++(kind == 1 ? m_sirenLoopingForNothing : m_sirenSilent);
            m_faults << QStringLiteral("console %1: siren %2 since %3 s (last \"Atender\" at %4 s; %5)")
                            .arg(i + 1)
                            .arg(kind == 1 ? QStringLiteral("looping with nothing unacknowledged")
                                           : QStringLiteral("silent while an occurrence is unacknowledged"))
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
        s.doubleConclusions += o.conclusions > 1;
        if (!o.ofRun)
            continue;
        ++s.opened;
        s.concluded += o.conclusions > 0;
        s.held += o.everHeld;
        s.openAtEnd += o.open;
        if (o.firstLockAt) {
            ++s.taken;
            s.secondsToTake << double(*o.firstLockAt - o.sentAt) / 1000.0;
        }
    }
    std::sort(s.secondsToTake.begin(), s.secondsToTake.end());
    s.longestIdleWhileWaiting = double(m_longestIdle) / 1000.0;
    s.collisions = m_collisions;
    s.landedReadOnly = m_landedReadOnly;
    s.sirenLoopingForNothing = m_sirenLoopingForNothing;
    s.sirenSilentWhileUnacknowledged = m_sirenSilent;
    s.faults = m_faults;
    return s;
}

double percentile(QList<double> values, double q) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = qsizetype(std::ceil(q * double(values.size())));
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

} // namespace korva::shift
