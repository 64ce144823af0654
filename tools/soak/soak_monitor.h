#pragma once

#include "process_stats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace korva::tools {

// The soak's figures over time: one line per report, and the verdict on growth at the end.
class SoakMonitor {
public:
    struct Limits {
        double rssGrowthMb = 0; // allowed growth from the first report after warm-up to the end
        int fdGrowth = 0;       // ... of open file descriptors
    };
    struct Counters {
        int created = 0;   // new occurrences announced to the console
        int concluded = 0; // by the robot
        int sirenStarts = 0;
        int widgets = 0;
        qint64 serverRequests = 0;
        double serverRssMb = 0;
    };
    struct Sample {
        double seconds = 0;
        ProcessStats stats;
        Counters counters;
    };

    SoakMonitor(Limits limits, FILE* out);

    // The first report is the warm-up (the console just signed in): shown, not compared.
    void report(double seconds, const ProcessStats& stats, const Counters& counters);
    // Reasons to fail; empty when the run was sound. Prints the summary.
    QStringList verdict();

private:
    Limits m_limits;
    FILE* m_out;
    QList<Sample> m_samples;
};

} // namespace korva::tools
