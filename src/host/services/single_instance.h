#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace korva {

// One console per user and desktop session. The first start listens on a local socket named after
// the user and the session; a later start finds it there, asks it to come to the front and ends.
// A socket left behind by a run that died (a crash, SIGKILL) answers nobody: it is removed and taken
// over. A lock file around the check makes two starts at the same moment agree on one instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the socket's name (a full path on Unix); defaultName() unless a test gives its own.
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "korva-" and a short hash of the user and the desktop session (on Linux: XDG_SESSION_ID,
    // WAYLAND_DISPLAY and DISPLAY; on Windows: the session id), inside the user's runtime folder on
    // Unix (a folder only the user can enter).
    static QString defaultName();

    // True when this process is now the instance (activationRequested() follows every later start);
    // false when a running instance was told to come to the front (the caller ends with status 0).
    // Blocks for a few seconds at most: call it before the event loop and before any window.
    bool claim();

    const QString& name() const { return m_name; }

    // What activationRequested() does to the console's window: shown as the operator left it, only
    // no longer minimised, raised and activated (with the later start's activation token on
    // Wayland). Nothing when there is no window (yet).
    static void bringToFront(QWidget* window, const QByteArray& activationToken = {});

Q_SIGNALS:
    // Another start asked for this console's window; `activationToken` is the desktop's permission
    // it was started with (XDG_ACTIVATION_TOKEN), if any.
    void activationRequested(const QByteArray& activationToken);

private:
    // Connects to a running instance and hands it the request; false when nobody answered.
    bool activateRunning() const;
    void onConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace korva
