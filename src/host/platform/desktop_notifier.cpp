#include "desktop_notifier.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcNotify, "korva.notify")

#if defined(Q_OS_LINUX)
// A notification server that supports markup reads tags in the body (an <img> would load that
// file); the server's texts cannot carry any: angle brackets become look-alike quotes.
QString withoutMarkup(QString text) {
    return text.replace(u'<', QChar(0x2039)).replace(u'>', QChar(0x203A));
}

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
#endif
} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::initialize() {
#if defined(Q_OS_LINUX)
    // The notification server is started on demand by the bus: a connected session bus is enough.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_dbus = true;
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onDbusClosed(uint, uint)));
        return true;
    }
#endif
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    m_tray = std::make_unique<QSystemTrayIcon>(icon);
    m_tray->setToolTip(QStringLiteral("KORVA"));
    m_tray->show();
    return true;
}

void DesktopNotifier::show(int id, const QString& title, const QString& body) {
    if (m_dbus) {
        notifyOverDbus(id, title, body);
    } else if (m_tray) {
        m_tray->showMessage(title, body, QSystemTrayIcon::Critical);
    }
}

void DesktopNotifier::cancel(int id) {
    // A tray balloon cannot be withdrawn; it times out by itself.
    if (!m_dbus)
        return;
    auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    if (it->waiting) {
        it->cancelled = true;
        it->next.reset();
        return;
    }
    const uint serverId = it->serverId;
    m_shown.erase(it);
    closeOverDbus(serverId);
}

void DesktopNotifier::requestAttention() {
    // Every console window the operator is not looking at flashes in the taskbar until activated.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->isWindow() && !window->isActiveWindow())
            QApplication::alert(window, 0);
    }
}

void DesktopNotifier::notifyOverDbus(int id, const QString& title, const QString& body) {
#if defined(Q_OS_LINUX)
    Shown& shown = m_shown[id];
    if (shown.waiting) {
        // Replaces the one under way as soon as the server has given it an id.
        shown.next = std::make_pair(title, body);
        shown.cancelled = false;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2))); // critical: stays until dismissed
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    call << QStringLiteral("KORVA") << shown.serverId << QString() << title << withoutMarkup(body)
         << QStringList() << hints << int(-1);
    shown.waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCInfo(lcNotify) << "notification not shown:" << reply.error().name();
            onDbusAnswer(id, 0);
        } else {
            onDbusAnswer(id, reply.value());
        }
    });
#else
    Q_UNUSED(id);
    Q_UNUSED(title);
    Q_UNUSED(body);
#endif
}

void DesktopNotifier::onDbusAnswer(int id, uint serverId) {
    auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    it->waiting = false;
    if (serverId != 0)
        it->serverId = serverId;
    if (it->cancelled) {
        const uint toClose = it->serverId;
        m_shown.erase(it);
        if (toClose != 0)
            closeOverDbus(toClose);
        return;
    }
    if (it->next) {
        const auto [title, body] = *std::exchange(it->next, std::nullopt);
        notifyOverDbus(id, title, body);
        return;
    }
    if (it->serverId == 0)
        m_shown.erase(it);
}

void DesktopNotifier::closeOverDbus(uint serverId) {
#if defined(Q_OS_LINUX)
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << serverId;
    QDBusConnection::sessionBus().asyncCall(call); // the answer does not matter
#else
    Q_UNUSED(serverId);
#endif
}

void DesktopNotifier::onDbusClosed(uint serverId, uint reason) {
    Q_UNUSED(reason);
    // Dismissed by the operator or expired: the next show of that id is a new notification.
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it->serverId == serverId && !it->waiting) {
            m_shown.erase(it);
            return;
        }
    }
}

} // namespace korva
