#include "services/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

#ifdef Q_OS_WIN
#include "win32/session.h"
#else
#include <unistd.h>
#endif

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "korva.instance")

// "activate", then a space and the desktop's activation token when this start got one.
constexpr char kActivate[] = "activate";
constexpr char kAnswer[] = "ok\n";
constexpr qsizetype kMaxToken = 255;
// Long enough for a console busy painting; a start never waits more than a few seconds in all.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;
constexpr int kLockMs = 5000;

// A Wayland activation token is printable ASCII; anything else is not passed on.
bool plausibleToken(const QByteArray& token) {
    return !token.isEmpty() && token.size() <= kMaxToken &&
           std::all_of(token.cbegin(), token.cend(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Beside the socket on Unix; Windows' pipe names have no folder, the lock goes to the temp folder.
QString lockPathFor(const QString& name) {
    if (QFileInfo(name).isAbsolute())
        return name + QStringLiteral(".lock");
    return QDir::temp().filePath(name + QStringLiteral(".lock"));
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    QByteArray identity;
#ifdef Q_OS_WIN
    identity = "user=" + qgetenv("USERDOMAIN") + '\\' + qgetenv("USERNAME") +
               ";session=" + QByteArray::number(qulonglong(win32::currentSessionId()));
#else
    identity = "uid=" + QByteArray::number(qulonglong(::getuid()));
    for (const char* variable : {"XDG_SESSION_ID", "WAYLAND_DISPLAY", "DISPLAY"})
        identity += ';' + QByteArray(variable) + '=' + qgetenv(variable);
#endif
    const QString name =
        QStringLiteral("korva-") +
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
#ifndef Q_OS_WIN
    // Only the user can enter the runtime folder: nobody else can put a socket of this name there.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

bool SingleInstance::claim() {
    // Check and listen under one lock: of two starts at the same moment, the second finds the
    // first listening. A lock left by a dead process is taken over (QLockFile checks its pid).
    QLockFile lock(lockPathFor(m_name));
    if (!lock.tryLock(kLockMs))
        qCWarning(lcInstance).noquote() << "no lock on" << lock.fileName() << "- going on without it";
    if (activateRunning())
        return false;
    // Nobody answered: a socket still there was left by a run that died.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A console that cannot be found again still beats no console.
        qCWarning(lcInstance).noquote() << "cannot listen on" << m_name << "-" << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

bool SingleInstance::activateRunning() const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
#ifdef Q_OS_WIN
    win32::allowAnyForeground();
#endif
    // The desktop gave this start the right to take the front (Wayland's xdg-activation); the
    // running console needs it to be allowed to.
    QByteArray request = kActivate;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (plausibleToken(token))
        request += ' ' + token;
    socket.write(request + '\n');
    socket.waitForBytesWritten(kConnectMs);
    // The answer says the request was read. A console too busy to answer in time is still running:
    // this start ends anyway.
    if (!socket.waitForReadyRead(kAnswerMs))
        qCWarning(lcInstance) << "the running console did not answer in time";
    return true;
}

void SingleInstance::bringToFront(QWidget* window, const QByteArray& activationToken) {
    if (!window)
        return;
    // Qt's Wayland window takes the token from there when it asks to be activated.
    if (plausibleToken(activationToken) &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            constexpr qint64 maxLine = qint64(sizeof(kActivate)) + kMaxToken + 1;
            if (!socket->canReadLine()) {
                // Whatever this is, it is not our request.
                if (socket->bytesAvailable() > maxLine)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maxLine + 1);
            if (line.endsWith('\n')) {
                const QByteArrayList words = line.chopped(1).split(' ');
                if (words.first() == kActivate && words.size() <= 2) {
                    const QByteArray token = words.size() == 2 ? words.at(1) : QByteArray();
                    socket->write(kAnswer);
                    socket->flush();
                    Q_EMIT activationRequested(plausibleToken(token) ? token : QByteArray());
                }
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace korva
