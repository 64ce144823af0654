/*
 * Runs a private notification server for tests. It starts its own dbus-daemon from a generated
 * config, an Xvfb display, and dunst on both, in that order and under one 10 s deadline. start()
 * polls a named probe connection until the notifications service is registered, and only then
 * points this process's DBUS_SESSION_BUS_ADDRESS at the private bus. stop() restores that address
 * and ends the processes in reverse order. received() parses what dunst prints, while
 * displayedCount() and history() ask dunst over the probe connection.
 */
#include "notification_daemon.h"

#include "test_env.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <utility>

namespace korva::test {

namespace {
constexpr int kStartMs = 10000;
// The probe connection's name, by which property() and history() find it again and stop() closes
// it.
const QString kProbe = QStringLiteral("korva-notification-daemon-probe");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDunst = QStringLiteral("org.dunstproject.cmd0");

// A bus of our own: no service files, so nothing of the machine's is started on demand.
const char* const kBusConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Critical notifications stay until closed (the console's own choice); nothing is kept out of the
// history, so a closed one can be read back.
const char* const kServerConfig = "[global]\n"
                                  "    idle_threshold = 0\n"
                                  "    sticky_history = yes\n"
                                  "    history_length = 50\n";

// The first line a process prints, within the deadline.
QByteArray firstLine(QProcess& process, const QDeadlineTimer& deadline) {
    QByteArray out;
    // Stops at the first newline, the deadline or the process exiting, whichever comes first.
    while (!out.contains('\n') && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    // With no newline, indexOf gives -1 and left(-1) keeps everything, so a partial line is still
    // returned.
    return out.left(out.indexOf('\n')).trimmed();
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString quoted(const QString& value) {
    // Strips one pair of surrounding single quotes, so a value printed as 'text' is read as text;
    // a single quote or a shorter value is kept as is.
    return value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')
               ? value.mid(1, value.size() - 2)
               : value;
}
} // namespace

NotificationDaemon::NotificationDaemon() = default;

NotificationDaemon::~NotificationDaemon() {
    stop();
}

bool NotificationDaemon::available() {
    for (const char* tool : {"dbus-daemon", "Xvfb", "dunst"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

bool NotificationDaemon::fail(const QString& why, QString* error) {
    if (error)
        *error = why;
    stop();
    return false;
}

bool NotificationDaemon::start(QString* error) {
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"), error);
    const QString busConfig = m_dir.filePath(QStringLiteral("bus.conf"));
    const QString serverConfig = m_dir.filePath(QStringLiteral("dunstrc"));
    // Both files are written before any process starts, since each is passed on its command line.
    if (!writeFile(busConfig, QString::fromLatin1(kBusConfig).arg(m_dir.path()).toUtf8()) ||
        !writeFile(serverConfig, kServerConfig))
        return fail(QStringLiteral("cannot write the configurations"), error);
    QDeadlineTimer deadline(kStartMs);

    m_bus = std::make_unique<QProcess>();
    dieWithParent(*m_bus);
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    // An empty address, from a bus that died or printed nothing in time, ends start().
    m_address = QString::fromLatin1(firstLine(*m_bus, deadline));
    if (m_address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address: ") +
                        QString::fromLocal8Bit(m_bus->readAllStandardError()),
                    error);

    // Xvfb picks a free display and prints its number.
    m_display = std::make_unique<QProcess>();
    dieWithParent(*m_display);
    // -displayfd 1 has Xvfb write the display number it picked to standard output, read as the
    // first line below; -nolisten tcp keeps it off the network.
    m_display->start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("640x480x24")});
    const QByteArray display = firstLine(*m_display, deadline);
    if (display.isEmpty())
        return fail(QStringLiteral("Xvfb gave no display: ") +
                        QString::fromLocal8Bit(m_display->readAllStandardError()),
                    error);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // The printed number becomes ":N"; WAYLAND_DISPLAY is removed so dunst has only the X display
    // to use.
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so dunst's user folders are not
    // the user's own.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    m_server = std::make_unique<QProcess>();
    dieWithParent(*m_server);
    m_server->setProcessEnvironment(env);
    // -print: the server reports every notification it handles on its output.
    m_server->start(QStringLiteral("dunst"),
                    {QStringLiteral("-config"), serverConfig, QStringLiteral("-print")});
    if (!m_server->waitForStarted(kStartMs))
        return fail(QStringLiteral("cannot start dunst"), error);

    // A named connection to the private bus, separate from the process's default session
    // connection, used to poll here and later by property() and history().
    QDBusConnection probe = QDBusConnection::connectToBus(m_address, kProbe);
    if (!probe.isConnected())
        return fail(QStringLiteral("cannot reach the private bus: ") + probe.lastError().message(), error);
    // value() of a failed call is false, so a bus error only means another poll until the
    // deadline.
    while (!probe.interface()->isServiceRegistered(kService).value()) {
        if (deadline.hasExpired() || m_server->state() == QProcess::NotRunning)
            return fail(QStringLiteral("dunst did not come up: ") +
                            QString::fromLocal8Bit(m_server->readAllStandardError()),
                        error);
        QThread::msleep(50);
    }

    // Saved only when set, so stop() knows whether to restore or remove the variable.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
    m_addressSet = true;
    return true;
}

void NotificationDaemon::stop() {
    if (std::exchange(m_addressSet, false)) {
        if (m_previousAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", *m_previousAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_previousAddress.reset();
    }
    QDBusConnection::disconnectFromBus(kProbe);
    endProcess(m_server);
    endProcess(m_display);
    endProcess(m_bus);
}

QList<NotificationDaemon::Received> NotificationDaemon::received() {
    // Output accumulates in m_printed and the whole text is parsed again on every call, so each
    // call returns every notification printed so far.
    if (m_server)
        m_printed += m_server->readAllStandardOutput();
    // One block per notification: "{", then "\tkey: value" lines, then "}".
    static const QRegularExpression field(QStringLiteral("^\\t(\\w+): (.*)$"));
    QList<Received> all;
    std::optional<Received> current;
    // A block is kept only once its closing "}" is seen, so one still being printed waits for a
    // later call; a new "{" before a "}" drops the unfinished block.
    for (const QByteArray& raw : m_printed.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line == u"{") {
            current = Received{};
        } else if (line == u"}" && current) {
            all << *std::exchange(current, std::nullopt);
        } else if (const QRegularExpressionMatch m = field.match(line); current && m.hasMatch()) {
            const QString key = m.captured(1);
            const QString value = quoted(m.captured(2));
            if (key == u"id")
                current->id = value.toUInt();
            else if (key == u"appname")
                current->appName = value;
            else if (key == u"summary")
                current->summary = value;
            else if (key == u"body")
                current->body = value;
            else if (key == u"urgency")
                current->urgency = value;
            else if (key == u"category")
                current->category = value;
        }
    }
    return all;
}

std::optional<int> NotificationDaemon::property(const char* name) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kDunst << QString::fromLatin1(name);
    const QDBusMessage reply = QDBusConnection(kProbe).call(call, QDBus::Block, 3000);
    // An error, a timeout after 3 s or an empty reply gives nullopt, as does a value that is not
    // an integer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    // Get wraps the value in a variant, which is unwrapped before toInt.
    const int value = reply.arguments().first().value<QDBusVariant>().variant().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> NotificationDaemon::displayedCount() const {
    return property("displayedLength");
}

QList<NotificationDaemon::Received> NotificationDaemon::history() const {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kDunst, QStringLiteral("NotificationListHistory"));
    const QDBusMessage reply = QDBusConnection(kProbe).call(call, QDBus::Block, 3000);
    QList<Received> all;
    // A failed call gives an empty list, the same as an empty history.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return all;
    // aa{sv}
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QVariantMap entry;
        list >> entry;
        Received r;
        r.id = entry.value(QStringLiteral("id")).toUInt();
        r.appName = entry.value(QStringLiteral("appname")).toString();
        r.summary = entry.value(QStringLiteral("summary")).toString();
        r.body = entry.value(QStringLiteral("body")).toString();
        r.category = entry.value(QStringLiteral("category")).toString();
        all << r;
    }
    list.endArray();
    return all;
}

} // namespace korva::test
