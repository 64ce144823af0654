/*
 * Decides whether a crashed console is started again by keeping the times of recent crashes and
 * comparing their count with a limit. fromEnvironment builds a policy from two environment
 * variables. onCrash records each crash and drops the ones that fall outside the window.
 * giveUpMessage turns the last count and the window into a sentence for the operator.
 */
#include "supervisor/restart_policy.h"

#include <QCoreApplication>

#include <algorithm>

namespace korva {

RestartPolicy::RestartPolicy(int limit, std::chrono::seconds window)
    : m_limit(limit)
    , m_window(window) {}

RestartPolicy RestartPolicy::fromEnvironment() {
    bool limitOk = false;
    bool windowOk = false;
    const qlonglong limit = qEnvironmentVariable("KORVA_RESTART_LIMIT").trimmed().toLongLong(&limitOk);
    const qlonglong window =
        qEnvironmentVariable("KORVA_RESTART_LIMIT_WINDOW_S").trimmed().toLongLong(&windowOk);
    // A number out of range is clamped, not ignored: "0" or "1000" still says "fewer" or "more".
    return RestartPolicy(
        limitOk ? int(std::clamp<qlonglong>(limit, kMinLimit, kMaxLimit)) : kDefaultLimit,
        windowOk ? std::chrono::seconds(std::clamp<qlonglong>(window, kMinWindow.count(), kMaxWindow.count()))
                 : kDefaultWindow);
}

RestartPolicy::Decision RestartPolicy::onCrash(qint64 atMs) {
    const qint64 windowMs = std::chrono::duration_cast<std::chrono::milliseconds>(m_window).count();
    // A crash exactly one window old is dropped: with a 600 s window, crashes at 0 and 600000 ms
    // leave only the second.
    m_crashes.removeIf([atMs, windowMs](qint64 earlier) { return atMs - earlier >= windowMs; });
    m_crashes.append(atMs);
    // The new crash counts itself: with a limit of 3, the fourth crash inside the window gives
    // GiveUp.
    return recentCrashes() > m_limit ? Decision::GiveUp : Decision::Restart;
}

// Whole minutes are given as minutes: 600 s gives "10 minutos", while 90 s stays "90 segundos".
QString RestartPolicy::giveUpMessage() const {
    const qint64 seconds = m_window.count();
    QString span;
    if (seconds % 60 == 0)
        span = seconds == 60 ? QCoreApplication::translate("RestartPolicy", "1 minuto")
                             : QCoreApplication::translate("RestartPolicy", "%1 minutos").arg(seconds / 60);
    else
        span = seconds == 1 ? QCoreApplication::translate("RestartPolicy", "1 segundo")
                            : QCoreApplication::translate("RestartPolicy", "%1 segundos").arg(seconds);
    const QString times = recentCrashes() == 1
                              ? QCoreApplication::translate("RestartPolicy", "1 vez")
                              : QCoreApplication::translate("RestartPolicy", "%1 vezes").arg(recentCrashes());
    return QCoreApplication::translate("RestartPolicy",
                                       "O console parou de funcionar %1 em %2 e não será reiniciado de novo.")
        .arg(times, span);
}

} // namespace korva
