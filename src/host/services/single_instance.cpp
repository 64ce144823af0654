#include "services/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWidget>

#ifdef Q_OS_WIN
#include "win32/session.h"
#else
#include <unistd.h>
#endif

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcInstance, "korva.instance")

constexpr char kActivate[] = "activate\n";
constexpr char kAnswer[] = "ok\n";
// Long enough for a console busy painting; a start never waits more than a few seconds in all.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;
constexpr int kLockMs = 5000;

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
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectMs);
    // The answer says the request was read. A console too busy to answer in time is still running:
    // this start ends anyway.
    if (!socket.waitForReadyRead(kAnswerMs))
        qCWarning(lcInstance) << "the running console did not answer in time";
    return true;
}

void SingleInstance::bringToFront(QWidget* window) {
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Whatever this is, it is not our request.
                if (socket->bytesAvailable() > qint64(sizeof(kActivate)))
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(sizeof(kActivate) + 1);
            if (line == kActivate) {
                socket->write(kAnswer);
                socket->flush();
                Q_EMIT activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace korva
