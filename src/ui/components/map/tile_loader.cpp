#include "components/map/tile_loader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace korva {

using mercator::TileKey;
using namespace std::chrono_literals;

namespace {
constexpr auto kTransferTimeout = 15s;
constexpr auto kDefaultRetry = 30s;
// Far above any real tile: a broken server cannot fill the memory.
constexpr qint64 kMaxTileBytes = 2 * 1024 * 1024;
constexpr int kMemoryCacheKb = 64 * 1024;

// Tiles have a manager of their own: its disk cache must never hold the back end's answers.
QNetworkAccessManager* tileNetwork() {
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
        auto* cache = new QNetworkDiskCache(network);
        cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/tiles"));
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        network->setCache(cache);
    }
    return network;
}

// Left to end by itself: aborting a reply that goes through the disk cache makes Qt report its
// error twice. At most a few are in flight, each with a transfer time-out.
void drop(QNetworkReply* reply, QObject* receiver) {
    reply->disconnect(receiver);
    if (reply->isFinished())
        reply->deleteLater();
    else
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
} // namespace

TileLoader::TileLoader(QObject* parent)
    : QObject(parent) {
    m_tiles.setMaxCost(kMemoryCacheKb);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kDefaultRetry);
    connect(&m_retry, &QTimer::timeout, this, &TileLoader::probe);
}

TileLoader::~TileLoader() {
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_inFlight)) {
        if (reply)
            drop(reply, this);
    }
}

void TileLoader::setUrlTemplate(const QString& urlTemplate) {
    if (urlTemplate == m_template)
        return;
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_inFlight)) {
        if (reply)
            drop(reply, this);
    }
    m_inFlight.clear();
    m_failed.clear();
    m_tiles.clear();
    m_failuresInARow = 0;
    m_retry.stop();
    m_template = urlTemplate;
    setOffline(m_template.isEmpty());
    pump();
}

void TileLoader::setRetryInterval(std::chrono::milliseconds interval) {
    m_retry.setInterval(interval);
}

QPixmap TileLoader::tile(const TileKey& key) const {
    const QPixmap* pixmap = m_tiles.object(key);
    return pixmap ? *pixmap : QPixmap();
}

void TileLoader::want(const QList<TileKey>& keys) {
    m_wanted = keys;
    pump();
}

void TileLoader::pump() {
    if (m_template.isEmpty() || m_offline)
        return;
    for (const TileKey& key : std::as_const(m_wanted)) {
        if (m_inFlight.size() >= kMaxInFlight)
            return;
        if (m_tiles.contains(key) || m_inFlight.contains(key))
            continue;
        const auto failed = m_failed.constFind(key);
        if (failed != m_failed.cend() && !failed->hasExpired())
            continue;
        start(key);
    }
}

void TileLoader::start(const TileKey& key) {
    QNetworkRequest request(QUrl(mercator::tileUrl(m_template, key)));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // Tiles rarely change: a cached one is used without asking the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(int(std::chrono::milliseconds(kTransferTimeout).count()));
    QNetworkReply* reply = tileNetwork()->get(request);
    m_requested.append(key.toString());
    m_inFlight.insert(key, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finished(reply, key); });
}

void TileLoader::finished(QNetworkReply* reply, const TileKey& key) {
    m_inFlight.remove(key);
    reply->deleteLater();
    QPixmap pixmap;
    if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll())) {
        // Back online: what failed meanwhile is worth asking again.
        if (m_offline)
            m_failed.clear();
        m_failed.remove(key);
        m_failuresInARow = 0;
        const int kb = int(qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8 / 1024);
        m_tiles.insert(key, new QPixmap(pixmap), qMax(1, kb));
        setOffline(false);
        Q_EMIT tileArrived();
        pump();
        return;
    }
    m_failed.insert(key, QDeadlineTimer(m_retry.intervalAsDuration()));
    ++m_failuresInARow;
    if (m_offline || m_failuresInARow >= kFailuresForOffline) {
        setOffline(true);
        m_retry.start();
    } else {
        pump();
    }
}

void TileLoader::setOffline(bool offline) {
    if (offline == m_offline)
        return;
    m_offline = offline;
    Q_EMIT offlineChanged(offline);
}

void TileLoader::probe() {
    if (m_template.isEmpty() || !m_offline)
        return;
    // One request: the most important tile not held. Its answer decides whether to go on.
    for (const TileKey& key : std::as_const(m_wanted)) {
        if (m_tiles.contains(key))
            continue;
        if (!m_inFlight.contains(key))
            start(key);
        return;
    }
    m_retry.start();
}

} // namespace korva
