#pragma once

#include <QtGlobal>

namespace korva::tools {

// What this process holds right now, read from /proc (Linux only).
struct ProcessStats {
    double rssMb = 0;     // VmRSS
    double peakRssMb = 0; // VmHWM
    int openFds = 0;      // entries of /proc/<pid>/fd
    qint64 qobjects = -1; // live QObjects; -1 when Qt's hook table was unavailable
};

// Counts QObjects through Qt's hook table (the one debugging tools such as GammaRay use). Call
// first in main, before any QObject exists.
void countQObjects();

// This process (with the QObject count), or another one by its id (without).
ProcessStats readStats();
ProcessStats readStats(qint64 pid);

} // namespace korva::tools
