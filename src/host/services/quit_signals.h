#pragma once

#include <QObject>

class QSocketNotifier;

namespace korva {

// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C, the terminal gone) reach the
// event loop as received() instead of ending the process on the spot, so that it can end in order.
// One instance per process; the default handling comes back when it goes. Nothing on Windows.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Catches them from here on, before any Qt object exists (first thing in main): one that comes
    // before the instance is made is held for it, and never ends the process as a crash would.
    static void catchEarly();
    // The first signal caught so far, or 0.
    static int caught();

Q_SIGNALS:
    void received(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace korva
