#pragma once

#include "components/map/web_mercator.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace korva {

// Raster tiles for MapView. Only the tiles asked for are fetched, at most a few at a time; a tile
// that failed is not asked again until the next retry. After consecutive failures the loader is
// offline: it fetches nothing but one probe now and then, so a dead network causes no storm.
class TileLoader : public QObject {
    Q_OBJECT
public:
    explicit TileLoader(QObject* parent = nullptr);
    ~TileLoader() override;

    // Another template is another provider: what was held and what failed is forgotten. An
    // empty template fetches nothing (offline).
    void setUrlTemplate(const QString& urlTemplate);
    QString urlTemplate() const { return m_template; }
    // How long the offline loader waits before its next probe.
    void setRetryInterval(std::chrono::milliseconds interval);
    // Who asks: public tile servers want a name, a version and a way to reach the operator.
    void setUserAgent(const QString& userAgent) { m_userAgent = userAgent; }

    // A tile that has arrived, or a null pixmap.
    QPixmap tile(const mercator::TileKey& key) const;
    // The tiles to show now, the most important first; replaces what was wanted before.
    void want(const QList<mercator::TileKey>& keys);
    bool isOffline() const { return m_offline; }
    // Every tile asked of the network, in order ("z/x/y").
    QStringList requested() const { return m_requested; }

    static constexpr int kMaxInFlight = 4;
    static constexpr int kFailuresForOffline = 2;

Q_SIGNALS:
    void tileArrived();
    void offlineChanged(bool offline);

private:
    void pump();
    void start(const mercator::TileKey& key);
    void finished(QNetworkReply* reply, const mercator::TileKey& key);
    void setOffline(bool offline);
    void probe();

    QString m_template;
    QString m_userAgent = QStringLiteral("KORVA");
    QList<mercator::TileKey> m_wanted;
    QHash<mercator::TileKey, QPointer<QNetworkReply>> m_inFlight;
    // Failed tiles, and when each may be asked again.
    QHash<mercator::TileKey, QDeadlineTimer> m_failed;
    QCache<mercator::TileKey, QPixmap> m_tiles;
    QStringList m_requested;
    int m_failuresInARow = 0;
    bool m_offline = true; // until there is a template
    QTimer m_retry;
};

} // namespace korva
