#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace korva {

// The console's sign of life to its supervisor: one byte every 2 s on a socket the supervisor
// made and the console inherited. The timer runs on the GUI thread, so a GUI thread that hangs (or
// a stopped process) goes quiet and the supervisor's watchdog sees it. Closing the socket tells the
// supervisor that the console is ending on purpose. Nothing without a supervisor, or on Windows.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    // The inherited socket's number, in the console's environment.
    static constexpr char kSocketVariable[] = "KORVA_HEARTBEAT_FD";
    static constexpr std::chrono::milliseconds kInterval{2000};

    // The socket given in the environment (the variable is removed: nothing the console starts
    // inherits it), or -1. Call once, early.
    static int takeFromEnvironment();

    // Beats on `socket` from the event loop on (at once when it starts, then every kInterval).
    explicit Heartbeat(int socket, QObject* parent = nullptr);
    ~Heartbeat() override;

    // The console leaves its event loop: no more beats, and the supervisor is told.
    void end();

private:
    void beat();

    int m_socket = -1;
    QTimer m_timer;
};

} // namespace korva
