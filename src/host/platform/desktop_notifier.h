#pragma once

#include "platform/notifier.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QSystemTrayIcon;

namespace korva {

// Desktop notifications: freedesktop notifications over D-Bus on Linux (replaced and closed by id),
// the system tray's balloon elsewhere (which cannot be withdrawn). requestAttention flashes the
// console's windows in the taskbar. Every failure is quiet: the siren is the alarm that counts.
class DesktopNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    bool initialize() override;
    void show(int id, const QString& title, const QString& body) override;
    void cancel(int id) override;
    void requestAttention() override;

private:
    // One of our ids as the notification server knows it.
    struct Shown {
        uint serverId = 0;                               // 0 until the server has answered
        bool waiting = false;                            // a Notify call is under way
        bool cancelled = false;                          // cancel() came while waiting
        std::optional<std::pair<QString, QString>> next; // show() came while waiting
    };

    void notifyOverDbus(int id, const QString& title, const QString& body);
    void onDbusAnswer(int id, uint serverId);
    void closeOverDbus(uint serverId);

private Q_SLOTS:
    // freedesktop NotificationClosed (connected by name, hence a slot).
    void onDbusClosed(uint serverId, uint reason);

private:
    bool m_dbus = false;
    QHash<int, Shown> m_shown;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace korva
