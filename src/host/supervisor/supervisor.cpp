/*
 * Runs the program as a parent that starts a second copy of itself as the console, watches that
 * child over a heartbeat line and starts it again after a crash when the restart policy allows.
 * runSupervisor answers --version and --help, builds the Supervisor, routes quit signals to stop()
 * and finished() to the end of the event loop, and shows any give-up message once the Core
 * application is gone. launch() makes a socket pair (Unix) or an anonymous pipe (Windows), hands
 * the console its end through the environment and arms the watchdog. onHeartbeat re-arms the
 * watchdog on each beat and switches to an ending phase when the line closes, and onSilence kills
 * a console that went quiet. onConsoleFinished either ends or relaunches after kRestartDelay; the
 * per-launch flags decide which, and also set the restart reason the next console sees.
 */
#include "supervisor/supervisor.h"

#include "config/app_config.h"
#include "services/alarm_journal.h"
#include "services/quit_signals.h"
#include "services/single_instance.h"
#include "supervisor/heartbeat.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include "win32/heartbeat_pipe.h"
#else
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcSupervisor, "korva.supervisor")

void printHelp() {
    // Translated under the "Supervisor" context and written to stdout, not to a message box, so it
    // also works without a display.
    const QString help = QCoreApplication::translate(
        "Supervisor",
        "Uso: korva [--version] [--help]\n"
        "Console de operação da central de monitoramento KORVA.\n"
        "\n"
        "  --version   mostra a versão e sai\n"
        "  --help      mostra esta ajuda e sai\n"
        "\n"
        "O console é reiniciado sozinho após uma falha (até 3 vezes em 10 minutos).\n"
        "Ambiente: KORVA_BASE_URL (endereço do servidor), KORVA_CA_BUNDLE (autoridades da empresa).\n");
    // Converted to the local 8-bit encoding so a terminal shows the accented text as the system
    // expects.
    std::fputs(help.toLocal8Bit().constData(), stdout);
}

// The last message when the console keeps failing. A desktop that is gone (the session ended)
// has no screen for it: Qt then falls back to offscreen and nothing is shown; the message is in
// the log either way.
void showGiveUp(int argc, char* argv[], const QString& message) {
#ifdef Q_OS_LINUX
    // A QT_QPA_PLATFORM the user set is kept. Only when it is unset is a list guessed:
    // "wayland;xcb" when WAYLAND_DISPLAY is set, otherwise "xcb".
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms =
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QByteArray("xcb") : QByteArray("wayland;xcb");
    // offscreen goes last, so the QApplication below still constructs when no listed platform can
    // connect. For example, unset with no WAYLAND_DISPLAY gives "xcb;offscreen".
    if (!platforms.contains("offscreen"))
        qputenv("QT_QPA_PLATFORM", platforms + ";offscreen");
#endif
    // runSupervisor has already destroyed its QCoreApplication by now, so only one application
    // object exists at a time.
    QApplication app(argc, argv);
    // With no real screen the box is skipped; onConsoleFinished has already logged the same text.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KORVA"), message, QMessageBox::Ok);
    box.exec();
}
} // namespace

// m_uptime starts at construction, and its elapsed time is what the restart policy receives on
// each crash. The watchdog is single-shot and restarted on every beat, so it fires only after a
// whole timeout passes with no beat.
Supervisor::Supervisor(QString program, QStringList arguments, RestartPolicy policy, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_policy(policy) {
    m_uptime.start();
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, &Supervisor::onSilence);
}

// Stops the timers and closes the supervisor's end if the object goes away while a line is still
// open.
Supervisor::~Supervisor() {
    closeHeartbeat();
}

bool Supervisor::isConsoleProcess() {
    // Only the exact value "1" counts, which is what launch() inserts.
    return qEnvironmentVariable(kSupervisedVariable) == QLatin1String("1");
}

std::optional<QDateTime> Supervisor::restartedAfterCrash() {
    // An unset or malformed value parses to an invalid QDateTime and gives nullopt.
    const QDateTime time = QDateTime::fromString(qEnvironmentVariable(kCrashTimeVariable), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

bool Supervisor::restartedUnresponsive() {
    // The reason counts only together with a valid crash time, the same pairing launch() uses when
    // it sets the two variables.
    return restartedAfterCrash() &&
           qEnvironmentVariable(kRestartReasonVariable) == QLatin1String("sem_resposta");
}

void Supervisor::start() {
    // The first console gets no crash time, so it carries neither crash variable.
    launch(std::nullopt, false);
}

void Supervisor::launch(std::optional<QDateTime> crashedAt, bool unresponsive) {
    // A new QProcess for each launch; the assignment destroys the previous one. That process has
    // already finished, because launch() is reached again only from the restart timer.
    m_console = std::make_unique<QProcess>();
    m_console->setProgram(m_program);
    m_console->setArguments(m_arguments);
    // The console's output goes to the supervisor's stdout and stderr unchanged, and it reads the
    // supervisor's stdin.
    m_console->setProcessChannelMode(QProcess::ForwardedChannels);
    m_console->setInputChannelMode(QProcess::ForwardedInputChannel);
    // Built from the supervisor's own environment each time. The inserts and removes below make
    // sure a stale crash, reason or socket value there never reaches a fresh console.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSupervisedVariable), QStringLiteral("1"));
    if (crashedAt)
        environment.insert(QString::fromLatin1(kCrashTimeVariable), crashedAt->toString(Qt::ISODateWithMs));
    else
        environment.remove(QString::fromLatin1(kCrashTimeVariable));
    // A console killed by the watchdog gets both the time and "sem_resposta". One that crashed on
    // a signal or with a nonzero status gets the time only.
    if (crashedAt && unresponsive)
        environment.insert(QString::fromLatin1(kRestartReasonVariable), QStringLiteral("sem_resposta"));
    else
        environment.remove(QString::fromLatin1(kRestartReasonVariable));
    // Removed first so that, when no line can be made, the console does not find a number left
    // over from the outer environment.
    environment.remove(QString::fromLatin1(Heartbeat::kSocketVariable));
    // These flags describe the current console only; onSilence sets them and onConsoleFinished
    // reads them.
    m_consoleEnding = m_killedUnresponsive = m_killedWhileEnding = false;
#ifndef Q_OS_WIN
    // Close-on-exec for every process but the console: only the console may hold the other end.
    int pair[2] = {-1, -1};
    // SOCK_CLOEXEC is set atomically at creation, so neither end can leak into some other child
    // started in between.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        // pair[0] is the supervisor's end. It is made non-blocking so the drain loop in
        // onHeartbeat stops on EAGAIN instead of blocking the event loop.
        m_heartbeat = pair[0];
        ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
        // File descriptor numbers survive fork and exec, so the console finds its end under the
        // number passed in the environment.
        const int consoleEnd = pair[1];
        environment.insert(QString::fromLatin1(Heartbeat::kSocketVariable), QString::number(consoleEnd));
        // The modifier runs in the child after fork and before exec. Clearing FD_CLOEXEC there
        // keeps this one descriptor open across exec, and only in the console.
        m_console->setChildProcessModifier([consoleEnd] { ::fcntl(consoleEnd, F_SETFD, 0); });
        // Parented to this and deleted by closeHeartbeat before the next launch makes a new one.
        m_heartbeatNotifier = new QSocketNotifier(pair[0], QSocketNotifier::Read, this);
        connect(m_heartbeatNotifier, &QSocketNotifier::activated, this, &Supervisor::onHeartbeat);
    } else {
        // m_heartbeat stays -1, so the watchdog is not started below and onHeartbeat returns at
        // once.
        qCWarning(lcSupervisor) << "no heartbeat socket: the console runs without a watchdog";
    }
#else
    // The write end is inheritable: the console (started with inherited handles) gets it, and the
    // supervisor starts no other process meanwhile.
    const win32::HeartbeatPipe pipe = win32::createHeartbeatPipe();
    // A null read end means createHeartbeatPipe failed and closed whatever it had made.
    if (pipe.readEnd) {
        m_heartbeat = qintptr(pipe.readEnd);
        // Inherited handles keep their value in the child, so the number passed here names the
        // same pipe in the console.
        environment.insert(QString::fromLatin1(Heartbeat::kSocketVariable),
                           QString::number(win32::heartbeatHandleValue(pipe.writeEnd)));
        // Setting inheritHandles is what lets the inheritable write end reach the console through
        // CreateProcess.
        m_console->setCreateProcessArgumentsModifier(
            [](QProcess::CreateProcessArguments* arguments) { arguments->inheritHandles = TRUE; });
        // Polled every 500 ms. The timer persists across launches, so UniqueConnection keeps a
        // relaunch from connecting onHeartbeat a second time.
        m_heartbeatPoll.setInterval(500);
        connect(&m_heartbeatPoll, &QTimer::timeout, this, &Supervisor::onHeartbeat, Qt::UniqueConnection);
        m_heartbeatPoll.start();
    } else {
        qCWarning(lcSupervisor) << "no heartbeat pipe: the console runs without a watchdog";
    }
#endif
    m_console->setProcessEnvironment(environment);
    QProcess* console = m_console.get();
    connect(console, &QProcess::started, this,
            [console] { qCInfo(lcSupervisor).nospace() << "console pid " << console->processId(); });
    // Only FailedToStart is handled here: a process that never started gives no finished signal.
    // The status is 127, as a shell reports a command it cannot run. Other errors are followed by
    // finished and handled in onConsoleFinished.
    connect(console, &QProcess::errorOccurred, this, [this, console](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCCritical(lcSupervisor).noquote() << "cannot start the console:" << console->errorString();
        m_exitStatus = 127;
        Q_EMIT finished();
    });
    connect(console, &QProcess::finished, this, &Supervisor::onConsoleFinished);
    console->start();
    // The console has its copy now (start() forks, or creates the process, before it returns):
    // the supervisor's copy of the console's end goes, so the line closes when the console's does.
    if (m_heartbeat >= 0) {
        // The console's end is read back from the environment entry set above: a descriptor number
        // on Unix, a handle value on Windows.
        const qlonglong consoleEnd =
            environment.value(QString::fromLatin1(Heartbeat::kSocketVariable)).toLongLong();
#ifndef Q_OS_WIN
        ::close(int(consoleEnd));
#else
        win32::closeHeartbeatHandle(reinterpret_cast<void*>(qintptr(consoleEnd)));
#endif
        // m_sinceBeat measures from launch until the first beat arrives, and from the latest beat
        // after that.
        m_sinceBeat.start();
        // The first beat is allowed kFirstBeatTimeout (60000 ms); each later gap is allowed
        // kHeartbeatTimeout (15000 ms).
        m_watchdog.start(kFirstBeatTimeout);
    }
}

// Called by the socket notifier on Unix and by the poll timer on Windows.
void Supervisor::onHeartbeat() {
    if (m_heartbeat < 0)
        return;
    bool beat = false;
    bool closed = false;
#ifndef Q_OS_WIN
    char bytes[64];
    ssize_t got = 0;
    // Drains everything queued; the bytes' content is ignored, and any byte counts as a beat.
    while ((got = ::read(int(m_heartbeat), bytes, sizeof(bytes))) > 0)
        beat = true;
    // read() returning 0 means the console's end is closed. EAGAIN means the socket is drained and
    // EINTR is not a close; any other error counts as closed. For example, two queued bytes are
    // read and then -1 with EAGAIN: beat is true, closed is false.
    closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
#else
    const win32::HeartbeatRead read = win32::drainHeartbeat(reinterpret_cast<void*>(m_heartbeat));
    beat = read == win32::HeartbeatRead::Beat;
    closed = read == win32::HeartbeatRead::Closed;
#endif
    // Once the console is ending, late beats are ignored so they cannot push back its deadline to
    // exit.
    if (beat && !m_consoleEnding) {
        m_sinceBeat.start();
        m_watchdog.start(kHeartbeatTimeout);
    }
    // A closed socket stays readable, so the notifier is disabled to stop repeated wake-ups. The
    // console then gets kHeartbeatTimeout to exit, or onSilence kills it in the ending phase.
    if (closed && !m_consoleEnding) {
        // The console closed its end: it is leaving its event loop (or already gone).
        if (m_heartbeatNotifier)
            m_heartbeatNotifier->setEnabled(false);
        m_heartbeatPoll.stop();
        m_consoleEnding = true;
        m_watchdog.start(kHeartbeatTimeout);
    }
}

void Supervisor::onSilence() {
    // The watchdog can fire after the process has already ended; then there is nothing to kill.
    if (!m_console || m_console->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_console->processId();
    // The time since the last beat, or since launch if no beat ever came.
    const qint64 silentMs = m_sinceBeat.elapsed();
    // Each kill is written to the alarm journal, with the phase or the length of the silence.
    AlarmJournal journal(AlarmJournal::defaultFolder());
    if (m_consoleEnding) {
        qCCritical(lcSupervisor).nospace() << "the console (process " << pid << ") did not end " << silentMs
                                           << " ms after it began to; killing it";
        journal.record(QStringLiteral("console_sem_resposta"),
                       {{QStringLiteral("pid"), QString::number(pid)},
                        {QStringLiteral("fase"), QStringLiteral("encerramento")}});
        // The exit that follows is then not restarted (see onConsoleFinished).
        m_killedWhileEnding = true;
    } else {
        qCCritical(lcSupervisor).nospace() << "the console (process " << pid << ") gave no sign of life for "
                                           << silentMs << " ms; killing it";
        journal.record(QStringLiteral("console_sem_resposta"),
                       {{QStringLiteral("pid"), QString::number(pid)},
                        {QStringLiteral("silencio_ms"), QString::number(silentMs)}});
        // Passed on to the next launch, which sets "sem_resposta" as the restart reason.
        m_killedUnresponsive = true;
    }
    // SIGKILL ends a stopped process too; the GUI thread that hangs would never see a SIGTERM.
    m_console->kill();
}

void Supervisor::closeHeartbeat() {
    // Can be called again: m_heartbeat becomes -1 and the notifier null, so the destructor after a
    // finished console closes nothing twice.
    m_watchdog.stop();
    m_heartbeatPoll.stop();
    delete m_heartbeatNotifier;
    m_heartbeatNotifier = nullptr;
    if (m_heartbeat >= 0) {
#ifndef Q_OS_WIN
        ::close(int(m_heartbeat));
#else
        win32::closeHeartbeatHandle(reinterpret_cast<void*>(m_heartbeat));
#endif
    }
    m_heartbeat = -1;
}

// Example on Unix: a watchdog kill arrives as CrashExit with exitCode 9. That gives m_exitStatus
// 137, counts as crashed and leads to a restart unless the console was ending or a stop was
// requested.
void Supervisor::onConsoleFinished(int exitCode, QProcess::ExitStatus status) {
#ifdef Q_OS_WIN
    // On Windows the exit code is used as it is, with no 128 offset.
    m_exitStatus = exitCode;
#else
    // As a shell reports it: QProcess gives the signal's number for a crash.
    m_exitStatus = status == QProcess::CrashExit ? 128 + exitCode : exitCode;
#endif
    // Closed first so the watchdog cannot fire for a process that is already gone, and so a
    // relaunch starts with a fresh line.
    closeHeartbeat();
    // Another console of this user holds the session but hangs: its own supervisor replaces it;
    // starting this one again would only meet it again.
    const bool crashed = status == QProcess::CrashExit ||
                         (exitCode != 0 && exitCode != SingleInstance::unresponsiveExitStatus);
    // Killed while quitting: it was ending anyway (the operator closed it), so it is not started again.
    if (!crashed || m_stopping || m_killedWhileEnding) {
        // Covers exit status 0, SingleInstance::unresponsiveExitStatus, a requested stop and a
        // kill during ending.
        qCInfo(lcSupervisor) << "console ended with status" << m_exitStatus;
        Q_EMIT finished();
        return;
    }
    // Taken when the exit is seen, and handed to the next console as its crash time.
    const QDateTime crashedAt = QDateTime::currentDateTime();
    qCWarning(lcSupervisor) << "console failed with status" << m_exitStatus;
    // The policy judges from the supervisor's uptime. On GiveUp its message is kept, and
    // runSupervisor shows it after the event loop has ended.
    if (m_policy.onCrash(m_uptime.elapsed()) == RestartPolicy::Decision::GiveUp) {
        m_giveUpMessage = m_policy.giveUpMessage();
        qCCritical(lcSupervisor).noquote() << m_giveUpMessage;
        Q_EMIT finished();
        return;
    }
    qCWarning(lcSupervisor) << "restarting the console in" << kRestartDelay.count() << "ms";
    // m_killedUnresponsive is captured now because launch() resets it. m_stopping is checked again
    // when the timer fires, since a stop can arrive during the delay.
    QTimer::singleShot(kRestartDelay, this, [this, crashedAt, unresponsive = m_killedUnresponsive] {
        if (m_stopping)
            Q_EMIT finished();
        else
            launch(crashedAt, unresponsive);
    });
}

// m_stopping makes the console's coming exit final. On Windows nothing is sent: only the flag is
// set, and the console's own exit ends the run.
void Supervisor::stop(int signal) {
    m_stopping = true;
#ifndef Q_OS_WIN
    if (m_console && m_console->state() != QProcess::NotRunning)
        ::kill(pid_t(m_console->processId()), signal);
#else
    Q_UNUSED(signal);
#endif
}

int runSupervisor(int argc, char* argv[]) {
    int status = 0;
    QString giveUp;
    {
        // Scoped so the QCoreApplication is destroyed before showGiveUp builds a QApplication.
        QCoreApplication app(argc, argv);
        // The console's names: the alarm journal's folder is found from them.
        QCoreApplication::setApplicationName(QStringLiteral("KORVA"));
        QCoreApplication::setOrganizationName(QStringLiteral("KORVA"));
        // The program path is dropped; the remaining arguments go to the console unchanged.
        QStringList arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty())
            arguments.removeFirst();
        if (arguments.contains(QLatin1String("--version"))) {
            std::printf("korva %s\n", qPrintable(AppConfig::version()));
            return 0;
        }
        if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
            printHelp();
            return 0;
        }
        // The supervisor starts its own executable again as the console.
        Supervisor supervisor(QCoreApplication::applicationFilePath(), arguments,
                              RestartPolicy::fromEnvironment());
        QuitSignals quitSignals;
        // The session ended before there was a console to hand it to.
        if (QuitSignals::caught() != 0)
            return 0;
        QObject::connect(&quitSignals, &QuitSignals::received, &supervisor, &Supervisor::stop);
        // Queued, so a finished() emitted during start() (a console that fails to start) is
        // delivered once exec() runs and still ends the loop.
        QObject::connect(&supervisor, &Supervisor::finished, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        supervisor.start();
        QCoreApplication::exec();
        // Read after the loop has ended, while the supervisor still exists.
        status = supervisor.exitStatus();
        giveUp = supervisor.giveUpMessage();
    }
    // An empty message means the console ended on its own or on a requested stop, and nothing is
    // shown.
    if (!giveUp.isEmpty())
        showGiveUp(argc, argv, giveUp);
    return status;
}

} // namespace korva
