/*
 * Decodes a TopoJSON world into projected land rings and shared border arcs, and paints them
 * clipped to a viewport. Topology rebuilds each arc as a polygon of Web Mercator points and joins
 * arc indices into rings. fromTopoJson keeps land rings of three or more points and each arc used
 * by two or more countries. world() decodes the bundled file once on the global thread pool,
 * publishes the result in the GUI thread, then runs the callbacks queued by whenWorldReady. paint
 * scales points by worldSize, drops near-duplicate points, clips, and draws land first, then
 * borders.
 */
#include "components/map/base_map.h"

#include "components/map/web_mercator.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QtDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korva {

namespace {

using nlohmann::json;

// Arcs are shared between rings; a ring is the concatenation of its arcs (~i: arc i reversed),
// each arc starting where the previous one ended.
class Topology {
public:
    explicit Topology(const json& doc) {
        // A transform means quantized positions; without one, positions are plain longitude and
        // latitude, and the scale and offset go unused.
        const bool quantized = doc.contains("transform");
        double sx = 1, sy = 1, tx = 0, ty = 0;
        if (quantized) {
            const json& t = doc.at("transform");
            sx = t.at("scale").at(0).get<double>();
            sy = t.at("scale").at(1).get<double>();
            tx = t.at("translate").at(0).get<double>();
            ty = t.at("translate").at(1).get<double>();
        }
        const json& arcs = doc.at("arcs");
        m_arcs.reserve(arcs.size());
        for (const json& arc : arcs) {
            QPolygonF points;
            points.reserve(qsizetype(arc.size()));
            double x = 0, y = 0;
            for (const json& position : arc) {
                // Quantized positions are deltas from the previous one.
                const double px = position.at(0).get<double>();
                const double py = position.at(1).get<double>();
                // Example: quantized positions [10,5] then [2,-1] decode to x 10 then 12 and y 5
                // then 4, each then scaled and translated.
                x = quantized ? x + px : px;
                y = quantized ? y + py : py;
                const double lon = quantized ? x * sx + tx : x;
                const double lat = quantized ? y * sy + ty : y;
                // Positions are longitude first, so the pair is swapped for project.
                points.append(mercator::project({lat, lon}));
            }
            m_arcs.push_back(std::move(points));
        }
    }

    static int arcIndex(const json& index) {
        // Example: -3 is ~2, meaning arc 2 traversed backwards; non-negative indices are used as
        // given.
        return index.get<int>() < 0 ? ~index.get<int>() : index.get<int>();
    }

    QPolygonF ring(const json& indices) const {
        QPolygonF out;
        for (const json& index : indices) {
            const int i = index.get<int>();
            const QPolygonF& arc = m_arcs.at(std::size_t(arcIndex(index)));
            if (i >= 0) {
                // Every arc after the first skips its first point, which repeats the previous
                // arc's last point.
                for (qsizetype k = out.isEmpty() ? 0 : 1; k < arc.size(); ++k)
                    out.append(arc.at(k));
            } else {
                // A reversed arc starts from its last point, or from the one before it when
                // joining. Example: a four-point arc joined to a non-empty ring adds points 2, 1,
                // 0.
                for (qsizetype k = arc.size() - (out.isEmpty() ? 1 : 2); k >= 0; --k)
                    out.append(arc.at(k));
            }
        }
        return out;
    }

    const QPolygonF& arc(int index) const { return m_arcs.at(std::size_t(index)); }
    std::size_t arcCount() const { return m_arcs.size(); }

    // The geometries of an object: a collection's members, or the object itself.
    static std::vector<const json*> geometries(const json& object) {
        std::vector<const json*> out;
        // A missing type reads as an empty string, so the object is taken as a single geometry.
        if (object.value("type", std::string()) == "GeometryCollection") {
            for (const json& g : object.at("geometries"))
                out.push_back(&g);
        } else {
            out.push_back(&object);
        }
        return out;
    }

    // The rings of a polygon or multipolygon (each ring: a list of arc indices); none otherwise.
    static std::vector<const json*> rings(const json& geometry) {
        std::vector<const json*> out;
        const std::string type = geometry.value("type", std::string());
        if (type == "Polygon") {
            for (const json& ring : geometry.at("arcs"))
                out.push_back(&ring);
        } else if (type == "MultiPolygon") {
            for (const json& polygon : geometry.at("arcs")) {
                for (const json& ring : polygon)
                    out.push_back(&ring);
            }
        }
        // Any other geometry type contributes no rings.
        return out;
    }

private:
    std::vector<QPolygonF> m_arcs;
};

BaseMap::Line lineOf(QPolygonF points) {
    // A line that crosses the date line jumps from one edge of the world to the other; it is
    // continued past the edge instead, where the neighbouring copy of the world is drawn.
    double shift = 0;
    // previous holds the unshifted x, so each jump is measured between raw positions. Example: x
    // going 0.98 then 0.02 drops by 0.96, so shift becomes +1 and that point is placed at 1.02.
    double previous = points.isEmpty() ? 0 : points.first().x();
    for (QPointF& p : points) {
        const double x = p.x();
        if (x - previous > 0.5)
            shift -= 1;
        else if (x - previous < -0.5)
            shift += 1;
        previous = x;
        p.rx() += shift;
    }
    // The bounds are taken after shifting, so they cover the continued line.
    const QRectF bounds = points.boundingRect();
    return {std::move(points), bounds};
}

// Touching edges count as overlapping here.
bool overlaps(const QRectF& a, const QRectF& b) {
    // QRectF::intersects is false for a straight horizontal or vertical line.
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

// Sutherland–Hodgman against the four sides of `r`: the fill stays right, and the edges it adds
// run along `r`, which lies outside what is shown.
QPolygonF clipPolygon(QPolygonF polygon, const QRectF& r) {
    QPolygonF next;
    // Each pass clips against one side and feeds its output to the next; an empty result ends the
    // passes early.
    for (int side = 0; side < 4 && !polygon.isEmpty(); ++side) {
        const auto inside = [&](const QPointF& p) {
            switch (side) {
            case 0:
                return p.x() >= r.left();
            case 1:
                return p.x() <= r.right();
            case 2:
                return p.y() >= r.top();
            default:
                return p.y() <= r.bottom();
            }
        };
        const auto cross = [&](const QPointF& a, const QPointF& b) {
            const double edge = side == 0   ? r.left()
                                : side == 1 ? r.right()
                                : side == 2 ? r.top()
                                            : r.bottom();
            // t is the fraction along a→b where it meets the side. The denominator is not zero,
            // because a and b lie on opposite sides of that line.
            const double t = side < 2 ? (edge - a.x()) / (b.x() - a.x()) : (edge - a.y()) / (b.y() - a.y());
            return a + (b - a) * t;
        };
        next.clear();
        // Starting from the last point makes the edge from the last point back to the first one
        // clipped too.
        QPointF previous = polygon.last();
        for (const QPointF& p : std::as_const(polygon)) {
            if (inside(p)) {
                if (!inside(previous))
                    next.append(cross(previous, p));
                next.append(p);
            } else if (inside(previous)) {
                next.append(cross(previous, p));
            }
            previous = p;
        }
        std::swap(polygon, next);
    }
    return polygon;
}

// Liang–Barsky: the part of segment a→b inside `r`, if any.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // t0 and t1 bound the part of the segment kept; each side can only narrow them.
    double t0 = 0, t1 = 1;
    const QPointF d = b - a;
    const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to a side is rejected only when it lies wholly outside that side.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // Example: segment (0,0)→(10,0) with r from x 2 to 8 gives t0 = -2/-10 = 0.2 and t1 = 8/10
        // = 0.8, so it is clipped to (2,0)→(8,0).
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // start is kept aside because b must still be computed from the original a.
    const QPointF start = a + d * t0;
    b = a + d * t1;
    a = start;
    return true;
}

// Screen points closer than this to the previous one add nothing but work.
constexpr double kMinStep = 0.6;

} // namespace

BaseMap BaseMap::fromTopoJson(const QByteArray& text) {
    // parse throws on malformed text and at() throws on missing keys; decodeWorld catches both as
    // std::exception.
    const json doc = json::parse(text.constBegin(), text.constEnd());
    const Topology topology(doc);
    const json& objects = doc.at("objects");
    BaseMap map;
    for (const json* geometry : Topology::geometries(objects.at("land"))) {
        for (const json* ring : Topology::rings(*geometry)) {
            QPolygonF points = topology.ring(*ring);
            // Rings with fewer than three points enclose no area and are dropped.
            if (points.size() >= 3)
                map.m_land.append(lineOf(std::move(points)));
        }
    }
    if (objects.contains("countries")) {
        // An arc that two countries use is the border between them.
        std::vector<int> users(topology.arcCount(), 0);
        for (const json* geometry : Topology::geometries(objects.at("countries"))) {
            // A set per country counts each arc once per country, even when its own rings use it
            // twice or reversed, so only sharing between countries reaches 2.
            QSet<int> own;
            for (const json* ring : Topology::rings(*geometry)) {
                for (const json& index : *ring)
                    own.insert(Topology::arcIndex(index));
            }
            for (const int arc : std::as_const(own)) {
                // Unlike ring(), which reads arcs through at(), the counts are indexed directly,
                // so the range is checked here.
                if (arc < 0 || std::size_t(arc) >= users.size())
                    throw std::out_of_range("arc index");
                ++users[std::size_t(arc)];
            }
        }
        for (std::size_t arc = 0; arc < users.size(); ++arc) {
            // Example: an arc used by two neighbouring countries counts 2 and is drawn once as a
            // border; a coastline arc used by one country is not.
            if (users[arc] >= 2)
                map.m_borders.append(lineOf(topology.arc(int(arc))));
        }
    }
    return map;
}

namespace {
// Touched in the GUI thread only; the decoding thread hands its result over by a queued call.
struct WorldState {
    // started keeps later calls from queuing a second decode while the first runs; map stays null
    // until the hand-over.
    bool started = false;
    std::shared_ptr<const BaseMap> map;
    // Each callback is paired with a QPointer to its context, so one whose context has been
    // deleted is skipped.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

WorldState& worldState() {
    static WorldState state;
    return state;
}

std::shared_ptr<const BaseMap> decodeWorld() {
    QFile file(QStringLiteral(":/map/countries-50m.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("map: the offline base map is missing");
        // A missing or unreadable file still yields an empty map rather than null, so world()
        // becomes non-null and the waiters still run.
        return std::make_shared<BaseMap>();
    }
    try {
        return std::make_shared<BaseMap>(BaseMap::fromTopoJson(file.readAll()));
    } catch (const std::exception& e) {
        qWarning("map: the offline base map is unreadable: %s", e.what());
        return std::make_shared<BaseMap>();
    }
}
} // namespace

const BaseMap* BaseMap::world() {
    WorldState& state = worldState();
    if (!state.started) {
        state.started = true;
        // The global pool is waited for when the application ends, so the hand-over is never late.
        QThreadPool::globalInstance()->start([] {
            std::shared_ptr<const BaseMap> map = decodeWorld();
            // The result is posted to the application object with a queued call, so the state is
            // written and the callbacks run in the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [map] {
                    WorldState& state = worldState();
                    state.map = map;
                    // The list is taken out before any callback runs. A callback that calls
                    // whenWorldReady again then finds the map set and runs at once, instead of
                    // being appended to the list being walked.
                    const auto waiting = std::exchange(state.waiting, {});
                    for (const auto& [context, ready] : waiting) {
                        if (context)
                            ready();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    // Null until the hand-over, including on the first call, which only starts the decoding.
    return state.map.get();
}

void BaseMap::whenWorldReady(QObject* context, std::function<void()> ready) {
    // The first call also starts the decoding through world().
    if (world()) {
        ready();
        return;
    }
    worldState().waiting.append({QPointer<QObject>(context), std::move(ready)});
}

void BaseMap::paint(QPainter& painter, const QRectF& viewport, const QPointF& origin, double worldSize,
                    const Style& style) const {
    // A little outside the viewport, so that the edges clipping adds are never seen.
    const QRectF clip = viewport.adjusted(-4, -4, 4, 4);
    // Example: with worldSize 1024 and origin (100, 50), the point (0.5, 0.25) lands at (412,
    // 206).
    const auto toScreen = [&](const QPointF& p) { return p * worldSize - origin; };
    const auto boundsOnScreen = [&](const QRectF& b) {
        return QRectF(toScreen(b.topLeft()), toScreen(b.bottomRight()));
    };

    QPainterPath land;
    land.setFillRule(Qt::OddEvenFill); // lakes are holes
    QPolygonF screen;
    for (const Line& ring : m_land) {
        const QRectF bounds = boundsOnScreen(ring.bounds);
        // Rings wholly outside the clip, or smaller than a pixel in both directions, are skipped.
        if (!overlaps(bounds, clip) || (bounds.width() < 1 && bounds.height() < 1))
            continue;
        screen.clear();
        for (const QPointF& p : ring.points) {
            const QPointF s = toScreen(p);
            // Example: a point 0.3 right and 0.4 below the last kept one is dropped; a move of 0.7
            // in either direction keeps it.
            if (!screen.isEmpty() && std::abs(s.x() - screen.last().x()) < kMinStep &&
                std::abs(s.y() - screen.last().y()) < kMinStep)
                continue;
            screen.append(s);
        }
        // Only rings that reach past the clip are clipped; those wholly inside are added as they
        // are.
        if (!clip.contains(bounds))
            screen = clipPolygon(std::move(screen), clip);
        if (screen.size() >= 3) {
            land.addPolygon(screen);
            land.closeSubpath();
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.coast, 1.0));
    painter.setBrush(style.land);
    painter.drawPath(land);

    QPainterPath borders;
    for (const Line& line : m_borders) {
        if (!overlaps(boundsOnScreen(line.bounds), clip))
            continue;
        QPointF previous = toScreen(line.points.first());
        std::optional<QPointF> penAt;
        for (qsizetype i = 1; i < line.points.size(); ++i) {
            const QPointF current = toScreen(line.points.at(i));
            // The last point is always kept, so a thinned border still reaches its true end.
            if (i + 1 < line.points.size() && std::abs(current.x() - previous.x()) < kMinStep &&
                std::abs(current.y() - previous.y()) < kMinStep)
                continue;
            QPointF a = previous, b = current;
            if (clipSegment(a, b, clip)) {
                // A new subpath starts only when a segment does not continue from the pen, so
                // consecutive visible segments form one polyline and clipped gaps break it.
                if (!penAt || *penAt != a)
                    borders.moveTo(a);
                borders.lineTo(b);
                penAt = b;
            } else {
                // A segment wholly outside forgets the pen position, so the next visible one
                // starts with moveTo.
                penAt.reset();
            }
            previous = current;
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style.border, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(borders);
    painter.restore();
}

} // namespace korva
