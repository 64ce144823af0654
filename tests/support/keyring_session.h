#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

namespace korva::test {

// A private D-Bus session with a gnome-keyring of its own (an unlocked "login" keyring with an
// empty password, in a temporary folder): the system keychain, for real, without touching the
// user's. Start it before anything in the process talks to the session bus: this process's
// DBUS_SESSION_BUS_ADDRESS points at it until stop().
class KeyringSession {
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    // Whether dbus-daemon and gnome-keyring-daemon are on PATH.
    static bool available();
    // Blocks until the keyring answers on the bus, at most ~10 s.
    bool start(QString* error = nullptr);
    void stop();

private:
    bool fail(const QString& why, QString* error);

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    // This process's own bus address while the private one stands in.
    std::optional<QByteArray> m_previousAddress;
    bool m_addressSet = false;
};

} // namespace korva::test
