/*
 * Keeps every report as a sample and prints it as one line. At the end, verdict compares the last
 * sample with the second one, the first after warm-up. It checks RSS and file-descriptor growth
 * against the limits, prints a summary and returns the reasons to fail. Samples build up in call
 * order, and verdict needs at least three.
 */
#include "soak_monitor.h"

namespace korva::tools {

SoakMonitor::SoakMonitor(Limits limits, FILE* out)
    : m_limits(limits)
    , m_out(out) {}

void SoakMonitor::report(double seconds, const ProcessStats& stats, const Counters& counters) {
    m_samples.append(Sample{seconds, stats, counters});
    // A negative qobjects count means it is unavailable: it prints as "n/a" and is left out of the
    // summary.
    const QByteArray qobjects = stats.qobjects >= 0 ? QByteArray::number(stats.qobjects) : QByteArray("n/a");
    std::fprintf(m_out,
                 "t=%6.0f s  RSS %7.1f MB  fds %4d  QObjects %7s  widgets %5d  occurrences created %5d  "
                 "concluded %5d  siren starts %5d  | server RSS %6.1f MB, %lld requests\n",
                 seconds, stats.rssMb, stats.openFds, qobjects.constData(), counters.widgets,
                 counters.created, counters.concluded, counters.sirenStarts, counters.serverRssMb,
                 static_cast<long long>(counters.serverRequests));
    // Flushing makes each line visible at once, even when out is a file or pipe.
    std::fflush(m_out);
}

QStringList SoakMonitor::verdict() {
    QStringList failures;
    // Index 0 is the warm-up and index 1 the baseline, so a comparison needs at least one sample
    // after that.
    if (m_samples.size() < 3) {
        failures << QStringLiteral("the run ended before a report after warm-up and a later one");
        return failures;
    }
    const Sample* first = &m_samples.at(1);
    const Sample& last = m_samples.constLast();
    const double rss = last.stats.rssMb - first->stats.rssMb;
    const int fds = last.stats.openFds - first->stats.openFds;
    // Example: a baseline at 600 s and a last sample at 4200 s give 1 hour, so +12 MB prints as
    // +12.0 MB per hour. Equal times print a rate of 0.
    const double hours = (last.seconds - first->seconds) / 3600.0;
    std::fprintf(
        m_out,
        "from t=%.0f s to t=%.0f s: RSS %+.1f MB (limit %+.1f MB; %+.1f MB per hour at this pace), fds "
        "%+d (limit %+d)",
        first->seconds, last.seconds, rss, m_limits.rssGrowthMb, hours > 0 ? rss / hours : 0.0, fds,
        m_limits.fdGrowth);
    if (first->stats.qobjects >= 0)
        std::fprintf(m_out, ", QObjects %+lld",
                     static_cast<long long>(last.stats.qobjects - first->stats.qobjects));
    std::fprintf(m_out, ", peak RSS %.1f MB\n", last.stats.peakRssMb);
    // Only growth strictly above the limit fails, so a drop or growth equal to the limit passes.
    if (rss > m_limits.rssGrowthMb)
        failures << QStringLiteral("RSS grew by %1 MB (limit %2 MB)")
                        .arg(rss, 0, 'f', 1)
                        .arg(m_limits.rssGrowthMb);
    if (fds > m_limits.fdGrowth)
        failures
            << QStringLiteral("open file descriptors grew by %1 (limit %2)").arg(fds).arg(m_limits.fdGrowth);
    // Only the last sample's count is checked, since the counters accumulate.
    if (last.counters.concluded == 0)
        failures << QStringLiteral("no occurrence was concluded");
    return failures;
}

} // namespace korva::tools
