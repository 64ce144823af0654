#include "supervisor/heartbeat.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korva {

int Heartbeat::takeFromEnvironment() {
    bool ok = false;
    const int socket = qEnvironmentVariableIntValue(kSocketVariable, &ok);
    qunsetenv(kSocketVariable);
#ifndef Q_OS_WIN
    // Only a socket counts: a stale number could name any file this process opened.
    int type = 0;
    socklen_t length = sizeof(type);
    if (!ok || socket < 3 || ::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return -1;
    // Programs the console starts (file manager, browser) must not keep the supervisor's line open.
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    return socket;
#else
    Q_UNUSED(socket);
    return -1;
#endif
}

Heartbeat::Heartbeat(int socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket) {
    if (m_socket < 0)
        return;
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, &Heartbeat::beat);
    m_timer.start();
    QTimer::singleShot(0, this, &Heartbeat::beat);
}

Heartbeat::~Heartbeat() {
    end();
}

void Heartbeat::end() {
    m_timer.stop();
#ifndef Q_OS_WIN
    if (m_socket >= 0)
        ::close(m_socket);
#endif
    m_socket = -1;
}

void Heartbeat::beat() {
#ifndef Q_OS_WIN
    if (m_socket < 0)
        return;
    // Never blocks the GUI thread nor raises SIGPIPE when the supervisor is gone.
    const char byte = 'b';
    [[maybe_unused]] const ssize_t sent = ::send(m_socket, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
#endif
}

} // namespace korva
