#include "services/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

#ifdef Q_OS_WIN
#include "win32/session.h"

#include <QLockFile>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

#ifndef Q_OS_WIN
// The check-and-listen lock on Unix: flock(2) on the lock file. The kernel drops it with the
// process, so nothing stale is left to judge, and nothing is synced to disk (QLockFile's
// fdatasync cost the first frame milliseconds on a disk-backed folder).
class StartLock {
public:
    explicit StartLock(const QString& path)
        : m_path(path)
        , m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~StartLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

    bool tryLock(int timeoutMs) {
        if (m_fd < 0)
            return false;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= timeoutMs)
                return false;
            ::usleep(5000);
        }
        return true;
    }
    QString fileName() const { return m_path; }

private:
    QString m_path;
    int m_fd;
};
#else
using StartLock = QLockFile;
#endif

#ifndef Q_OS_WIN
// Room for the name, the lock's temporary and Qt's own temporary beside the socket within
// sun_path's 108 bytes.
constexpr qsizetype kMaxFolder = 64;

// A folder that only this user can enter: a real directory (no symlink), ours, mode 0700.
// `create`: made with mode 0700 when missing. Empty and a warning when it does not qualify.
QString privateFolder(const QString& path, bool create) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (native.size() > kMaxFolder) {
        qCWarning(lcInstance).noquote() << "not using" << path << "- too long a path for a socket";
        return {};
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !create) {
            qCWarning(lcInstance).noquote() << "not using" << path << "-" << std::strerror(errno);
            return {};
        }
        // The parent (e.g. ~/.cache) may be missing; only the last folder must be private.
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(native)).path());
        if (::mkdir(native.constData(), 0700) == 0) {
            // The umask may have taken more than the others' bits.
            ::chmod(native.constData(), 0700);
        } else if (errno != EEXIST) {
            qCWarning(lcInstance).noquote() << "cannot make" << path << "-" << std::strerror(errno);
            return {};
        }
        // Whatever is there now is checked as if it had been there before.
        if (::lstat(native.constData(), &info) != 0)
            return {};
    }
    const char* fault = nullptr;
    if (!S_ISDIR(info.st_mode))
        fault = "not a folder (or a symbolic link)";
    else if (info.st_uid != ::getuid())
        fault = "owned by another user";
    else if ((info.st_mode & 07777) != 0700)
        fault = "others may enter it (mode is not 0700)";
    if (fault) {
        qCWarning(lcInstance).noquote() << "not using" << path << "-" << fault;
        return {};
    }
    return QString::fromLocal8Bit(native);
}

// Where the socket goes without a usable XDG_RUNTIME_DIR. Not QStandardPaths' runtime folder: it
// is then /tmp/runtime-<user>, which another user may have made first, and Qt falls back to a
// bare name in /tmp. Another user may squat <temp>/korva-<uid> too; the home folder is out of reach.
QStringList fallbackFolders() {
    const QString folderName = QStringLiteral("korva-%1").arg(qulonglong(::getuid()));
    QStringList folders{QDir(QDir::tempPath()).filePath(folderName)};
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        folders.append(QDir(cache).filePath(folderName));
    return folders;
}
#endif
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
#ifdef Q_OS_WIN
    // The pipe namespace is the machine's: the user and the session are in the name itself.
    const std::string sid = win32::currentUserSid();
    if (sid.empty())
        return {};
    return QStringLiteral("korva-%1-%2").arg(QString::fromStdString(sid)).arg(win32::currentSessionId());
#else
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    QByteArray identity = "uid=" + uid;
    for (const char* variable : {"XDG_SESSION_ID", "WAYLAND_DISPLAY", "DISPLAY"})
        identity += ';' + QByteArray(variable) + '=' + qgetenv(variable);
    const QString name =
        QStringLiteral("korva-") +
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
    QString folder = privateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), false);
    for (const QString& candidate : fallbackFolders()) {
        if (folder.isEmpty())
            folder = privateFolder(candidate, true);
    }
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
#endif
}

bool SingleInstance::peerIsSameUser(qintptr descriptor) {
#ifdef Q_OS_WIN
    return win32::processIsSameUser(win32::pipePeerProcessId(reinterpret_cast<void*>(descriptor)));
#elif defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials))
        return false;
    return credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

bool SingleInstance::claim() {
    const Claim claim = claimInstance();
    return claim == Claim::Instance || claim == Claim::Refused;
}

SingleInstance::Claim SingleInstance::claimInstance() {
    m_error.clear();
    if (m_name.isEmpty()) {
#ifdef Q_OS_WIN
        m_error = tr("Não foi possível ler o usuário deste processo para nomear o console.");
#else
        m_error = tr("Nenhuma pasta só deste usuário (dono, modo 0700) para achar o console em execução: "
                     "XDG_RUNTIME_DIR, %1 não servem.")
                      .arg(fallbackFolders().join(QStringLiteral(", ")));
#endif
        qCCritical(lcInstance).noquote() << m_error;
        return Claim::Refused;
    }
    // Check and listen under one lock: of two starts at the same moment, the second finds the
    // first listening. A dead process's lock goes with it (QLockFile on Windows checks its pid).
    qCInfo(lcInstance).noquote() << "claiming" << m_name;
    StartLock lock(lockPathFor(m_name));
    if (!lock.tryLock(kLockMs))
        qCWarning(lcInstance).noquote() << "no lock on" << lock.fileName() << "- going on without it";
    const Peer peer = contactRunning();
    if (peer == Peer::Answered)
        return Claim::Activated;
    // Hung, not gone: a second console would sound every alarm twice. Its own supervisor's
    // watchdog replaces it.
    if (peer == Peer::Silent) {
        m_error = tr("Outro console KORVA está aberto mas não responde");
        qCCritical(lcInstance).noquote() << m_error;
        return Claim::Unresponsive;
    }
#ifdef Q_OS_WIN
    // A pipe cannot be removed: another user's server keeps the name for as long as it runs.
    if (peer == Peer::Foreign) {
        m_error = tr("O nome %1 está ocupado por um processo de outro usuário.").arg(m_name);
        qCCritical(lcInstance).noquote() << m_error;
        return Claim::Refused;
    }
#endif
    // A socket still there was left by a run that died, or by a peer that is no console of ours;
    // in a folder of our own it may go.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        m_error = tr("Não foi possível escutar em %1: %2").arg(m_name, m_server->errorString());
        qCCritical(lcInstance).noquote() << m_error;
        delete m_server;
        m_server = nullptr;
        return Claim::Refused;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return Claim::Instance;
}

bool SingleInstance::activateRunning() const {
    return contactRunning() == Peer::Answered;
}

SingleInstance::Peer SingleInstance::contactRunning() const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs))
        return Peer::None;
    // Neither the request nor the desktop's token goes to a process of another user.
    if (!m_peerCheck(socket.socketDescriptor())) {
        qCWarning(lcInstance).noquote() << m_name << "is held by a process of another user";
        return Peer::Foreign;
    }
#ifdef Q_OS_WIN
    win32::allowForeground(win32::pipePeerProcessId(reinterpret_cast<void*>(socket.socketDescriptor())));
#endif
    // The desktop gave this start the right to take the front (Wayland's xdg-activation); the
    // running console needs it to be allowed to.
    QByteArray request = kActivate;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (plausibleToken(token))
        request += ' ' + token;
    socket.write(request + '\n');
    socket.waitForBytesWritten(kConnectMs);
    // Only the answer tells a console that works from one that merely accepts (hung).
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < kAnswerMs &&
           socket.waitForReadyRead(int(kAnswerMs - waited.elapsed()))) {
    }
    if (socket.readLine(16) != kAnswer) {
        qCWarning(lcInstance).noquote() << m_name << "did not answer in time";
        return Peer::Silent;
    }
    return Peer::Answered;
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
        // Another user's process gets no answer and brings no window to the front.
        if (!m_peerCheck(socket->socketDescriptor())) {
            qCWarning(lcInstance) << "refused a request from a process of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
