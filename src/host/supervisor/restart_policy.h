#pragma once

#include <QList>
#include <QString>

#include <chrono>

namespace korva {

// Whether a console that crashed is started again: at most `limit` restarts within any `window`;
// the crash after those ends it (a console that keeps failing would otherwise sound nothing while
// looking alive). Pure rule: times come from the caller.
class RestartPolicy {
public:
    enum class Decision { Restart, GiveUp };

    static constexpr int kDefaultLimit = 3;
    static constexpr std::chrono::seconds kDefaultWindow{600};
    // From the environment: at least one restart (a console that never comes back after one
    // crash leaves the centre without alarms), at most 20; a window from one minute (shorter, a
    // crash loop would never reach the limit) to one day.
    static constexpr int kMinLimit = 1;
    static constexpr int kMaxLimit = 20;
    static constexpr std::chrono::seconds kMinWindow{60};
    static constexpr std::chrono::seconds kMaxWindow{86400};

    explicit RestartPolicy(int limit = kDefaultLimit, std::chrono::seconds window = kDefaultWindow);
    // KORVA_RESTART_LIMIT and KORVA_RESTART_LIMIT_WINDOW_S (seconds) from the environment replace the
    // defaults when they hold a whole number, clamped to the ranges above.
    static RestartPolicy fromEnvironment();

    // A crash `atMs` milliseconds into some monotonic clock; crashes come in time order.
    Decision onCrash(qint64 atMs);
    // The crashes counted at the last one (the window back from it, that one included).
    int recentCrashes() const { return int(m_crashes.size()); }

    int limit() const { return m_limit; }
    std::chrono::seconds window() const { return m_window; }

    // "O console parou de funcionar 4 vezes em 10 minutos e não será reiniciado de novo."
    QString giveUpMessage() const;

private:
    int m_limit;
    std::chrono::seconds m_window;
    QList<qint64> m_crashes;
};

} // namespace korva
