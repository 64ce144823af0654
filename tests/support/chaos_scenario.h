#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korva::test {

// The alarm road under a channel that keeps failing: an in-process demo back end opens occurrences
// while the console's WebSocket is dropped again and again (seeded, so a run can be repeated),
// some of them while the socket is down so that only the reload after the reconnection can bring
// them in. Between drops the operator takes, holds and concludes occurrences, and a colleague on
// another console concludes some. Whenever the console is quiet it must list exactly the open
// occurrences of the back end, and its siren must loop exactly while one of them has not been
// acknowledged by the operator (an occurrence is acknowledged by taking any occurrence while it
// was listed, and becomes new again when it comes back from a hold).
struct ChaosOptions {
    int drops = 200;
    quint64 seed = 1;
    // Progress and failures as they happen (the tool prints them; tests leave it empty).
    std::function<void(const QString&)> log = {};
};

struct ChaosResult {
    int drops = 0;
    int created = 0;          // occurrences the back end opened
    int createdWhileDown = 0; // ... while the console had no socket (their push was lost)
    int taken = 0;            // acknowledged and locked by the operator
    int concluded = 0;        // by the operator
    int concludedElsewhere = 0;
    int concludedWhileDown = 0; // by the colleague while the console had no socket
    int held = 0;               // put on hold by the operator
    int backFromHold = 0;
    int backFromHoldWhileDown = 0;
    int checks = 0;                // quiet moments at which the console was compared with the back end
    int sirenOn = 0;               // ... where the siren had to loop
    int sirenOff = 0;              // ... where it had to be silent
    int emptyList = 0;             // ... where nothing was open at all
    qint64 longestQuietWaitMs = 0; // the longest wait for the console to agree and be quiet
    QStringList failures;

    QString summary() const;
};

// Needs a running QCoreApplication and private user folders (isolateUserDirs()). Stops at the
// first failure.
ChaosResult runChaos(const ChaosOptions& options);

} // namespace korva::test
