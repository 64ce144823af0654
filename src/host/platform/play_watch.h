#pragma once

#include <QtGlobal>

namespace korva {

// What one play has shown of its output, as plain decisions on the times it is given (milliseconds
// of a monotonic clock) so they can be checked without a sound server.
//
// A sink's processed time runs ahead of what the server took by at most the sink's own buffer, and
// it starts again from 0 whenever a sink is (re)opened. So after every open the output counts as
// working only once the count has passed that buffer by provenUs: a stalled or suspended device
// takes the buffer and nothing more, and must never look healthy for it.
class PlayWatch {
public:
    enum class Progress {
        None,     // nothing new since the last report
        Advanced, // the output took more samples
        Proven,   // first time since the open that it has taken enough: it works
    };

    // What must be consumed after an open before the output counts as working.
    static constexpr qint64 provenUs = 200'000;
    // No samples taken for this long: the output stalls.
    static constexpr qint64 stallLimitMs = 1000;
    // A one-off sound that has not been heard this long after it was asked for is dropped: a
    // connection tone from a minute ago would only mislead.
    static constexpr qint64 oneOffLimitMs = 10'000;

    // `bufferedUs`: what a sink takes without the output consuming anything.
    explicit PlayWatch(qint64 bufferedUs)
        : m_bufferedUs(bufferedUs) {}

    // A new play was asked for at nowMs.
    void requested(qint64 nowMs, bool loop);
    // A sink was (re)opened at nowMs with `remainingUs` of sound left to play (ignored for a loop).
    void opened(qint64 nowMs, qint64 remainingUs);
    // The sink reported its processed time.
    Progress report(qint64 processedUs, qint64 nowMs);

    bool proven() const { return m_proven; }
    // Opened, and nothing taken for stallLimitMs.
    bool stalled(qint64 nowMs) const;
    // A one-off sound asked for oneOffLimitMs ago or earlier: not to be (re)started any more.
    bool expired(qint64 nowMs) const;

private:
    qint64 m_bufferedUs;
    bool m_loop = false;
    qint64 m_requestedMs = 0;
    qint64 m_neededUs = 0;
    qint64 m_processedUs = -1;
    qint64 m_lastAdvanceMs = 0;
    bool m_open = false;
    bool m_proven = false;
};

} // namespace korva
