#pragma once

#include "supervisor/restart_policy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace korva {

// `korva` as the parent of the console: the same executable started again as its child with
// KORVA_SUPERVISED=1, and started once more after a crash (a signal, or an exit status other
// than 0), as its RestartPolicy allows. An exit with status 0 is the operator's (or the session's)
// and ends it. The child's output goes straight to the parent's.
//
// One executable rather than a console program of its own: the same `korva` is what the menu
// entry, the autostart entry and the Windows installer start, the package carries one program, and
// the parent runs none of the console's code (only Qt Core until the final message).
class Supervisor : public QObject {
    Q_OBJECT
public:
    // Set in the console's environment: it runs under a supervisor.
    static constexpr char kSupervisedVariable[] = "KORVA_SUPERVISED";
    // Set for a console started again after a crash: when that crash was (ISO 8601 with offset).
    static constexpr char kCrashTimeVariable[] = "KORVA_RESTARTED_AFTER_CRASH";
    // Set with it when the console was killed for not answering: "sem_resposta".
    static constexpr char kRestartReasonVariable[] = "KORVA_RESTART_REASON";
    static constexpr std::chrono::milliseconds kRestartDelay{1000};
    static constexpr std::chrono::milliseconds kHeartbeatTimeout{15000};
    static constexpr std::chrono::milliseconds kFirstBeatTimeout{60000};

    Supervisor(QString program, QStringList arguments, RestartPolicy policy, QObject* parent = nullptr);
    ~Supervisor() override;

    // Whether this process is the console (KORVA_SUPERVISED=1), not its supervisor.
    static bool isConsoleProcess();
    // The crash time a restarted console was given, if any.
    static std::optional<QDateTime> restartedAfterCrash();
    // Whether that restart was the watchdog's (the console had stopped answering).
    static bool restartedUnresponsive();

    // Starts the console; finished() once it has ended for good.
    void start();
    // Hands `signal` to the console and starts no other (the session ends, Ctrl+C). Unix only.
    void stop(int signal);

    // The exit status to end with: the console's own, or 128 + the signal that killed it.
    int exitStatus() const { return m_exitStatus; }
    // Set when the supervisor gave up after too many crashes.
    const QString& giveUpMessage() const { return m_giveUpMessage; }

Q_SIGNALS:
    void finished();

private:
    void launch(std::optional<QDateTime> crashedAt, bool unresponsive);
    void onConsoleFinished(int exitCode, QProcess::ExitStatus status);
    void onHeartbeat();
    void onSilence();
    void closeHeartbeat();

    QString m_program;
    QStringList m_arguments;
    RestartPolicy m_policy;
    QElapsedTimer m_uptime;
    std::unique_ptr<QProcess> m_console;
    // The supervisor's end of the console's heartbeat line (a socket, or a pipe handle on Windows).
    qintptr m_heartbeat = -1;
    // Tells when it can be read: a notifier on Unix, a poll on Windows (an anonymous pipe has no
    // readiness signal).
    QSocketNotifier* m_heartbeatNotifier = nullptr;
    QTimer m_heartbeatPoll;
    QTimer m_watchdog;
    QElapsedTimer m_sinceBeat;
    bool m_consoleEnding = false;
    bool m_killedUnresponsive = false;
    bool m_killedWhileEnding = false;
    bool m_stopping = false;
    int m_exitStatus = 0;
    QString m_giveUpMessage;
};

// The supervising parent's whole run: answers --version and --help, supervises the console and
// shows the final message when it gave up. The process's exit status.
int runSupervisor(int argc, char* argv[]);

} // namespace korva
