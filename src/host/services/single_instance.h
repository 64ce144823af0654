#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QWidget;

namespace korva {

// One console per user and desktop session. The first start listens on a local socket named after
// the user and the session; a later start finds it there, asks it to come to the front and ends.
// Only a peer of this user that answers counts as running: a socket left behind by a run that died
// (a crash, SIGKILL) or one of another user is taken over; a console of this user that accepts but
// does not answer (hung) is reported, never doubled: its supervisor replaces it. Both ends
// check who the other is before a request or a token passes. A lock file around the check makes two
// starts at the same moment agree on one instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Instance,  // this process is now the instance: activationRequested() follows later starts
        Activated, // a running instance of this user was told to come to the front: end with 0
        Refused,   // the name cannot be had (errorString() says why): end with a failure status
        // A console of this user holds the name but does not answer (errorString() says so): end
        // with unresponsiveExitStatus, which the supervisor passes on without a restart.
        Unresponsive,
    };

    // Whether the process at the other end of a connected local socket (its descriptor; the pipe's
    // handle on Windows) runs as this user.
    using PeerCheck = std::function<bool(qintptr descriptor)>;

    // `name`: the socket's name (a full path on Unix); defaultName() unless a test gives its own.
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Unix: "korva-" and a short hash of the user and the desktop session (XDG_SESSION_ID,
    // WAYLAND_DISPLAY, DISPLAY) in a folder that only the user can enter: XDG_RUNTIME_DIR when it
    // is ours with mode 0700, else <temp>/korva-<uid>, else <cache>/korva-<uid>, made with mode 0700
    // when missing. Never a name in a shared folder: empty when no folder qualifies.
    // Windows: "korva-", the user's SID and the session id (pipe names are machine-wide).
    static QString defaultName();

    // Blocks for a few seconds at most: call it before the event loop and before any window.
    Claim claimInstance();
    // True when this process goes on as the console: claimInstance() gave Instance, or Refused (a
    // console that cannot be found again still beats no console). False after Activated or
    // Unresponsive.
    bool claim();
    static constexpr int unresponsiveExitStatus = 3;
    // Why the last claim was refused.
    const QString& errorString() const { return m_error; }

    const QString& name() const { return m_name; }

    // The real check: SO_PEERCRED's uid equals getuid() on Linux (getpeereid() on other Unix);
    // the peer process's token user equals ours on Windows.
    static bool peerIsSameUser(qintptr descriptor);
    // Tests stand in for another user here.
    void setPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }

    // What activationRequested() does to the console's window: shown as the operator left it, only
    // no longer minimised, raised and activated (with the later start's activation token on
    // Wayland). Nothing when there is no window (yet).
    static void bringToFront(QWidget* window, const QByteArray& activationToken = {});

Q_SIGNALS:
    // Another start asked for this console's window; `activationToken` is the desktop's permission
    // it was started with (XDG_ACTIVATION_TOKEN), if any.
    void activationRequested(const QByteArray& activationToken);

private:
    enum class Peer { None, Answered, Foreign, Silent };
    // Connects to a running instance and, when it is of this user, hands it the request.
    Peer contactRunning() const;
    // True only when a running instance of this user read the request and answered.
    bool activateRunning() const;
    void onConnection();

    QString m_name;
    QString m_error;
    PeerCheck m_peerCheck = &SingleInstance::peerIsSameUser;
    QLocalServer* m_server = nullptr;
};

} // namespace korva
