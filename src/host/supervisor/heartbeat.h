#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace korva {

// The console's sign of life to its supervisor: one byte every 2 s on a line the supervisor made
// and the console inherited (a socket pair on Unix, an anonymous pipe on Windows). The timer runs on
// the GUI thread, so a GUI thread that hangs (or a stopped process) goes quiet and the supervisor's
// watchdog sees it. Closing the line tells the supervisor that the console is ending on purpose.
// Nothing without a supervisor.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    // The inherited line (a socket's number, or a pipe handle's value on Windows), in the console's
    // environment.
    static constexpr char kSocketVariable[] = "KORVA_HEARTBEAT_FD";
    static constexpr std::chrono::milliseconds kInterval{2000};

    // The line given in the environment (the variable is removed: nothing the console starts
    // inherits it), or -1. Call once, early.
    static qintptr takeFromEnvironment();

    // Beats on `line` from the event loop on (at once when it starts, then every kInterval).
    explicit Heartbeat(qintptr line, QObject* parent = nullptr);
    ~Heartbeat() override;

    // The console leaves its event loop: no more beats, and the supervisor is told.
    void end();

private:
    void beat();

    qintptr m_line = -1;
    QTimer m_timer;
};

} // namespace korva
