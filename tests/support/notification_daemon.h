#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

namespace korva::test {

// A real freedesktop notification server (dunst) on a private D-Bus session bus, drawing on a
// private virtual X display (Xvfb): the desktop's notifications, for real, without touching the
// user's. Start it before anything in the process talks to the session bus: this process's
// DBUS_SESSION_BUS_ADDRESS points at the private bus until stop().
class NotificationDaemon {
public:
    // A notification as the server received it.
    struct Received {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QString urgency; // "LOW", "NORMAL", "CRITICAL"
        QString category;
    };

    NotificationDaemon();
    ~NotificationDaemon();
    NotificationDaemon(const NotificationDaemon&) = delete;
    NotificationDaemon& operator=(const NotificationDaemon&) = delete;

    // Whether dbus-daemon, Xvfb and dunst are on PATH.
    static bool available();
    // Blocks until the server owns org.freedesktop.Notifications, at most ~10 s.
    bool start(QString* error = nullptr);
    void stop();

    // Every Notify the server has handled, in order (replacements included), as it reported them.
    QList<Received> received();
    // Shown right now, and closed ones the server keeps in its history (newest first).
    std::optional<int> displayedCount() const;
    QList<Received> history() const;

private:
    bool fail(const QString& why, QString* error);
    std::optional<int> property(const char* name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_display;
    std::unique_ptr<QProcess> m_server;
    QString m_address;
    QByteArray m_printed; // the server's report of each notification, read so far
    std::optional<QByteArray> m_previousAddress;
    bool m_addressSet = false;
};

} // namespace korva::test
