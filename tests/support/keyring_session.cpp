/*
 * Runs a private session bus and a gnome-keyring daemon for tests. start() launches dbus-daemon
 * and reads the address it prints. It then starts the keyring on that bus with a temporary home
 * and unlocks it with an empty password. Once the secrets service owns its name, it points this
 * process's DBUS_SESSION_BUS_ADDRESS at the private bus. stop() restores the previous address, or
 * removes it, and ends both processes. Each failure in start() goes through fail(), which also
 * calls stop().
 */
#include "keyring_session.h"

#include "test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <utility>

namespace korva::test {

namespace {
constexpr int kKeyringStartMs = 10000;

// Whether a name is owned on the bus at `address` (dbus-send exits 0 for NameHasOwner either way;
// the answer is in its output).
bool nameOwned(const QString& address, const QString& name) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name});
    // A timeout and a reply without "boolean true" both count as not owned.
    return probe.waitForFinished(3000) && probe.readAllStandardOutput().contains("boolean true");
}
} // namespace

KeyringSession::KeyringSession() = default;

KeyringSession::~KeyringSession() {
    stop();
}

bool KeyringSession::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

bool KeyringSession::fail(const QString& why, QString* error) {
    if (error)
        *error = why;
    stop();
    return false;
}

bool KeyringSession::start(QString* error) {
    if (!m_home.isValid())
        return fail(QStringLiteral("no temporary folder"), error);
    const QString runtime = m_home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The XDG base directory rules want the runtime directory accessible only by its owner, mode
    // 0700.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_bus = std::make_unique<QProcess>();
    dieWithParent(*m_bus);
    m_bus->setStandardInputFile(QProcess::nullDevice());
    m_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    // One deadline covers both waiting for the address and waiting for the keyring below, so
    // start() spends about 10 s at most plus the last probe.
    QDeadlineTimer deadline(kKeyringStartMs);
    QByteArray address;
    // Reads until a whole line arrives, the deadline passes or the daemon exits; --print-address=1
    // sends the address to standard output.
    while (!address.contains('\n') && !deadline.hasExpired() && m_bus->state() != QProcess::NotRunning) {
        m_bus->waitForReadyRead(100);
        address += m_bus->readAllStandardOutput();
    }
    address = address.trimmed();
    // An empty result covers a daemon that exited or printed nothing in time.
    if (address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address: ") +
                        QString::fromLocal8Bit(m_bus->readAllStandardError()),
                    error);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_keyring = std::make_unique<QProcess>();
    dieWithParent(*m_keyring);
    m_keyring->setProcessEnvironment(env);
    // Merged so the failure message below can quote whatever the daemon printed on either channel.
    m_keyring->setProcessChannelMode(QProcess::MergedChannels);
    // --unlock reads the login keyring's password from stdin, creating that keyring (the default
    // one) when it does not exist: an empty line, an empty password.
    m_keyring->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring->waitForStarted(kKeyringStartMs))
        return fail(QStringLiteral("cannot start gnome-keyring-daemon"), error);
    // Written now: nothing runs the event loop while we wait below.
    m_keyring->write("\n");
    m_keyring->waitForBytesWritten(3000);
    m_keyring->closeWriteChannel();
    // Each probe runs dbus-send with a 3 s limit, so this poll can overrun the deadline by up to
    // one probe.
    while (!nameOwned(QString::fromLatin1(address), QStringLiteral("org.freedesktop.secrets"))) {
        if (deadline.hasExpired() || m_keyring->state() == QProcess::NotRunning)
            return fail(QStringLiteral("the keyring did not come up: ") +
                            QString::fromLocal8Bit(m_keyring->readAll()),
                        error);
        QThread::msleep(50);
    }
    // The default keyring is created right after the daemon claims its name.
    QThread::msleep(200);
    // The old address is saved only if one was set, so stop() can tell restoring it from removing
    // the variable.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    m_addressSet = true;
    return true;
}

void KeyringSession::stop() {
    // exchange makes the restore happen once, though both fail() and the destructor call stop().
    if (std::exchange(m_addressSet, false)) {
        if (m_previousAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", *m_previousAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_previousAddress.reset();
    }
    endProcess(m_keyring);
    endProcess(m_bus);
}

} // namespace korva::test
