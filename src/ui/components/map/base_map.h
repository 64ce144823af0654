#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>

#include <functional>

class QObject;
class QPainter;

namespace korva {

// The offline base map: land and the borders between countries, decoded from a TopoJSON topology
// and projected once onto the Web-Mercator square (0…1).
class BaseMap {
public:
    struct Line {
        QPolygonF points;
        QRectF bounds;
    };
    struct Style {
        QColor land;
        QColor coast;
        QColor border;
    };

    // The topology's "land" object (its rings: outer coasts and lakes) and the arcs that two
    // geometries of "countries" share (the borders). Throws std::exception when it is malformed.
    static BaseMap fromTopoJson(const QByteArray& json);
    // The vendored world (Natural Earth 1:50m). The first call starts decoding it in the background
    // (it takes a moment); null until it is ready, empty when it is unreadable.
    static const BaseMap* world();
    // Calls `ready` in the GUI thread once world() is ready (at once when it is), unless `context`
    // is gone by then.
    static void whenWorldReady(QObject* context, std::function<void()> ready);

    const QList<Line>& land() const { return m_land; }
    const QList<Line>& borders() const { return m_borders; }
    bool isEmpty() const { return m_land.isEmpty(); }

    // Draws the land and the borders into `viewport` (widget pixels). `origin` is the world pixel
    // at the widget's top left and `worldSize` the side of the world square in pixels.
    void paint(QPainter& painter, const QRectF& viewport, const QPointF& origin, double worldSize,
               const Style& style) const;

private:
    QList<Line> m_land;
    QList<Line> m_borders;
};

} // namespace korva
