#include "services/quit_signals.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korva {

#ifndef Q_OS_WIN
namespace {
// The handler only writes the signal's number into a pipe (all it may do); the notifier reads it
// on the event loop.
int quitSignalPipe[2] = {-1, -1};
volatile sig_atomic_t firstCaught = 0;
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onQuitSignal(int signal) {
    // The code it interrupted may be about to read errno.
    const int savedErrno = errno;
    if (firstCaught == 0)
        firstCaught = signal;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &number, 1);
    errno = savedErrno;
}
} // namespace

void QuitSignals::catchEarly() {
    if (quitSignalPipe[0] >= 0 || ::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
}

int QuitSignals::caught() {
    return firstCaught;
}

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {
    catchEarly();
    if (quitSignalPipe[0] < 0)
        return;
    // A signal caught before this object existed is in the pipe: received() once the loop runs.
    m_notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        while (::read(quitSignalPipe[0], &number, 1) == 1)
            Q_EMIT received(number);
    });
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    for (const int signal : kQuitSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(quitSignalPipe[0]);
    ::close(quitSignalPipe[1]);
    quitSignalPipe[0] = quitSignalPipe[1] = -1;
}
#else
void QuitSignals::catchEarly() {}

int QuitSignals::caught() {
    return 0;
}

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {}

QuitSignals::~QuitSignals() = default;
#endif

} // namespace korva
