#include "play_watch.h"

#include <algorithm>

namespace korva {

void PlayWatch::requested(qint64 nowMs, bool loop) {
    m_loop = loop;
    m_requestedMs = nowMs;
    m_open = false;
    m_proven = false;
}

void PlayWatch::opened(qint64 nowMs, qint64 remainingUs) {
    m_open = true;
    m_proven = false;
    m_processedUs = -1;
    m_lastAdvanceMs = nowMs;
    m_neededUs = m_bufferedUs + provenUs;
    // A short sound can be handed over whole without anyone listening: all of it is the most
    // there is to see.
    if (!m_loop)
        m_neededUs = std::min(m_neededUs, std::max<qint64>(remainingUs, 1));
}

PlayWatch::Progress PlayWatch::report(qint64 processedUs, qint64 nowMs) {
    if (!m_open || processedUs <= m_processedUs)
        return Progress::None;
    m_processedUs = processedUs;
    m_lastAdvanceMs = nowMs;
    if (m_proven || processedUs < m_neededUs)
        return Progress::Advanced;
    m_proven = true;
    return Progress::Proven;
}

bool PlayWatch::stalled(qint64 nowMs) const {
    return m_open && nowMs - m_lastAdvanceMs >= stallLimitMs;
}

bool PlayWatch::expired(qint64 nowMs) const {
    return !m_loop && nowMs - m_requestedMs >= oneOffLimitMs;
}

} // namespace korva
