#pragma once

#include "models/api_models.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class QToolButton;
class QVariantAnimation;

namespace korva {

struct AppColors;
class TileLoader;

// One pin on the map.
struct MapMarker {
    QString id;
    LatLng position;
    QColor color;
    QString label; // the tooltip
    int layer = 0; // pins of a higher layer are drawn over the others
};

// A Web-Mercator map: raster tiles from a URL template over a base map drawn from vendored data
// (land, borders, graticule), which is all there is when the tile server cannot be reached.
// Drag pans, the wheel and the +/− buttons zoom; with focus, arrows pan, +/− zoom, Home shows
// every pin. A click on a pin moves the camera to it, then markerActivated(id) follows.
class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 2;
    static constexpr int kMaxZoom = 19;

    struct Colors {
        QColor sea;
        QColor land;
        QColor coast;
        QColor border;
        QColor graticule;
    };
    static Colors colorsFor(const AppColors& theme);

    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // The latitude clamped to −90…90, the longitude wrapped into −180 (inclusive) … 180.
    static LatLng normalize(const LatLng& position);

    // "{z}/{x}/{y}" are replaced; empty: no tiles, the base map only.
    void setTileUrlTemplate(const QString& urlTemplate);
    QString tileUrlTemplate() const;
    void setTileRetryInterval(std::chrono::milliseconds interval);
    void setTileUserAgent(const QString& userAgent);

    void setMarkers(QList<MapMarker> markers);
    const QList<MapMarker>& markers() const { return m_markers; }

    void setCenter(const LatLng& center);
    LatLng center() const;
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    // Moves the camera to `position` in a short animation (the zoom stays).
    void animateTo(const LatLng& position);
    // The closest view that shows every pin.
    void showAllMarkers();

    // Where each pin's tip is, in widget pixels, by marker id.
    QHash<QString, QPointF> markerPositions() const;
    // The id of the pin drawn at `pos`, if any.
    std::optional<QString> markerAt(const QPointF& pos) const;
    // Every tile asked of the tile server, in order ("z/x/y").
    QStringList requestedTiles() const;
    // The tile server could not be reached: only the base map is drawn.
    bool isOffline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void markerActivated(const QString& id);
    void offlineChanged(bool offline);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double worldSize() const;
    QPointF middle() const;
    // The world pixel at the widget's top left.
    QPointF origin() const;
    QPointF screenOf(const QPointF& world) const;
    // Markers in drawing order (lowest layer first, then north to south).
    QList<qsizetype> drawingOrder() const;
    void setCenterWorld(QPointF world, bool keepWorldInView);
    void panBy(const QPointF& pixels);
    void zoomAt(const QPointF& anchor, int steps);
    void cameraChanged();
    void updateTiles();
    void placeButtons();

    void paintTiles(QPainter& painter, bool& drewTile) const;
    void paintGraticule(QPainter& painter, const Colors& colors) const;
    void paintScaleBar(QPainter& painter, const AppColors& theme) const;
    void paintNotice(QPainter& painter, const AppColors& theme, const QString& text, bool topLeft) const;

    TileLoader* m_tiles;
    QList<MapMarker> m_markers;
    QPointF m_center{0.5, 0.5}; // on the world square (0…1)
    int m_zoom = kMinZoom;

    std::optional<QPoint> m_pressAt;
    QPoint m_lastDragAt;
    bool m_dragging = false;
    int m_wheelAngle = 0;
    bool m_awaitingBaseMap = false;

    QVariantAnimation* m_animation;
    QString m_activateWhenArrived;

    QToolButton* m_zoomIn;
    QToolButton* m_zoomOut;
    QToolButton* m_showAll;
};

} // namespace korva
