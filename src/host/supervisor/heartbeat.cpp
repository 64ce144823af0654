#include "supervisor/heartbeat.h"

#include <climits>

#ifdef Q_OS_WIN
#include "win32/heartbeat_pipe.h"
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korva {

qintptr Heartbeat::takeFromEnvironment() {
    const QByteArray text = qgetenv(kSocketVariable);
    qunsetenv(kSocketVariable);
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
#ifndef Q_OS_WIN
    // Only a socket counts: a stale number could name any file this process opened.
    int type = 0;
    socklen_t length = sizeof(type);
    if (!ok || value < 3 || value > INT_MAX ||
        ::getsockopt(int(value), SOL_SOCKET, SO_TYPE, &type, &length) != 0)
        return -1;
    // Programs the console starts (file manager, browser) must not keep the supervisor's line open.
    ::fcntl(int(value), F_SETFD, FD_CLOEXEC);
    return qintptr(value);
#else
    void* pipe = ok && value > 0 ? win32::heartbeatHandleFromValue(std::uintptr_t(value)) : nullptr;
    if (!pipe)
        return -1;
    win32::keepHeartbeatToThisProcess(pipe);
    return qintptr(value);
#endif
}

Heartbeat::Heartbeat(qintptr line, QObject* parent)
    : QObject(parent)
    , m_line(line) {
    if (m_line < 0)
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
    if (m_line >= 0) {
#ifndef Q_OS_WIN
        ::close(int(m_line));
#else
        win32::closeHeartbeatHandle(reinterpret_cast<void*>(m_line));
#endif
    }
    m_line = -1;
}

void Heartbeat::beat() {
    if (m_line < 0)
        return;
#ifndef Q_OS_WIN
    // Never blocks the GUI thread nor raises SIGPIPE when the supervisor is gone.
    const char byte = 'b';
    [[maybe_unused]] const ssize_t sent = ::send(int(m_line), &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
#else
    win32::sendHeartbeat(reinterpret_cast<void*>(m_line));
#endif
}

} // namespace korva
