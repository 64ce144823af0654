/*
 * Tests the map widget and the code behind it: wrapping and clamping of coordinates, and TopoJSON
 * decoding into projected land rings and shared borders. They also cover which tiles are requested
 * as the view pans and zooms, how the wheel, keys and buttons move the camera, pin hit-testing and
 * activation, fitting all pins, and going offline and coming back. A loopback TileServer answers
 * each tile with a flat PNG whose colour encodes the tile's x and y, so a pixel read from the
 * drawn map shows which tile landed there. ShownMap gives each case its own exposed MapView, and
 * marker screen positions from markerPositions() serve as the probe for camera state.
 */
#include "components/map/base_map.h"
#include "components/map/tile_loader.h"
#include "components/map/web_mercator.h"
#include "components/map_view.h"
#include "shell/theme.h"
#include "shell_fixture.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace korva;
using namespace std::chrono_literals;

namespace {

// Tiles on loopback: every tile is one flat colour that tells its x and y apart, and every path
// asked is logged. While `failing`, every answer is a 503.
class TileServer : public QObject {
public:
    // Listening on port 0 lets the system choose a free port, which urlTemplate reads back. If
    // listening fails, qFatal ends the whole run at once. Every pending connection is drained in
    // the loop and gets its own readyRead handler.
    TileServer() {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("tile server: cannot listen");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    // The map fills {z}, {x} and {y}, so zoom 3, x 5, y 6 is asked as "/3/5/6.png".
    QString urlTemplate() const {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_server.serverPort());
    }
    // Red grows with x and green with y, 25 per step from 40. Tile (5, 6) is (165, 190, 200).
    // Components stay within 0–255 only up to x and y of 8.
    static QColor colourOf(int x, int y) { return QColor(40 + x * 25, 40 + y * 25, 200); }

    // Both lists grow by one entry per served request, in arrival order. Tests sort before
    // comparing.
    QStringList paths;
    QStringList userAgents;
    // Read on every request, so flipping it mid-case affects the next tile asked.
    bool failing = false;

private:
    // A request may arrive over several readyRead signals, so bytes are gathered per socket until
    // the blank line ending the header is seen. The path is the second space-separated token of
    // the request line: "GET /3/5/6.png HTTP/1.1" gives "/3/5/6.png".
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.split(' ').value(1);
        // The header name is matched case-insensitively. mid(11) skips the eleven characters of
        // "user-agent:".
        for (const QByteArray& line : buffer.split('\n')) {
            if (line.toLower().startsWith("user-agent:"))
                userAgents.append(QString::fromLatin1(line.mid(11).trimmed()));
        }
        // The socket's buffer is dropped once a whole header has been read. The `buffer` reference
        // is not used after this line.
        m_buffers.remove(socket);
        paths.append(QString::fromLatin1(path));
        QByteArray body;
        QByteArray status = "200 OK";
        if (failing) {
            status = "503 Service Unavailable";
        } else {
            // "/3/5/6.png" splits into "", "3", "5", "6.png". x is taken from part 2, and y from
            // part 3 before the dot, giving colourOf(5, 6).
            const QList<QByteArray> parts = path.split('/'); // "", z, x, "y.png"
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(colourOf(parts.value(2).toInt(), parts.value(3).split('.').value(0).toInt()));
            QBuffer out(&body);
            out.open(QIODevice::WriteOnly);
            tile.save(&out, "PNG");
        }
        // A 503 is sent with an empty body, so its Content-Length is 0. Together with "Connection:
        // close", the length tells the client where the answer ends.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nCache-Control: no-store\r\n" +
                      "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                      body);
        socket->disconnectFromHost();
        // The socket deletes itself once the disconnect it started has completed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    // Partial request bytes per open socket, emptied for a socket as soon as its header is
    // complete.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Turns literal tile keys such as "2/1/1" into a QStringList for comparison.
QStringList keys(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts)
        out << QString::fromLatin1(text);
    return out;
}

// Takes the list by value and returns a sorted copy, so the order in which tiles were asked does
// not matter.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// An id that is not on the map yields a default QPointF, which looks the same as a pin at the
// top-left corner.
QPointF positionOf(const MapView& map, const QString& id) {
    return map.markerPositions().value(id);
}

// The tolerance applies to each axis separately and defaults to a hundredth of a pixel.
bool near(const QPointF& a, const QPointF& b, double tolerance = 0.01) {
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

// Builds a wheel event with a vertical angle delta, 120 per notch, and sends it straight to the
// map. No window focus or real cursor is needed. The global position is derived from the local
// one.
void wheel(MapView& map, const QPointF& at, int angle) {
    QWheelEvent event(at, map.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&map, &event);
}

// A press, a single move and a release, so the map sees the whole offset as one drag.
void drag(MapView& map, const QPoint& from, const QPoint& to) {
    QTest::mousePress(&map, Qt::LeftButton, {}, from);
    QTest::mouseMove(&map, to);
    QTest::mouseRelease(&map, Qt::LeftButton, {}, to);
}

// The marker's label repeats its id, its colour is red, and its layer defaults to 0.
MapMarker marker(const QString& id, double lat, double lon, int layer = 0) {
    return {id, {lat, lon}, Qt::red, id, layer};
}

// A map of its own, with no tile server unless one is given.
struct ShownMap {
    MapView map;
    // The template is set before the map is shown, so the first paint already knows whether there
    // is a tile source. qFatal ends the run if the window never gets exposed.
    explicit ShownMap(QSize size, const QString& tiles = {}) {
        map.setTileUrlTemplate(tiles);
        map.resize(size);
        map.show();
        if (!QTest::qWaitForWindowExposed(&map))
            qFatal("map not shown");
    }
};

// A topology of two square countries side by side, sharing arc 0 (lon 0, lat −10…0); arc 1 is the
// western square's outer edge and arc 2 the eastern one's. "land" lists both squares, the
// eastern one through arc 0 reversed.
const char* const kTopologyQuantized = R"({
  "type": "Topology",
  "transform": {"scale": [1, 1], "translate": [-10, -10]},
  "arcs": [
    [[10, 0], [0, 10]],
    [[10, 10], [-10, 0], [0, -10], [10, 0]],
    [[10, 0], [10, 0], [0, 10], [-10, 0]]
  ],
  "objects": {
    "countries": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "arcs": [[0, 1]]},
      {"type": "Polygon", "arcs": [[2, -1]]}
    ]},
    "land": {"type": "GeometryCollection", "geometries": [
      {"type": "MultiPolygon", "arcs": [[[1, 2]], [[2, -1]]]}
    ]}
  }
})";

// The same two squares with absolute positions: there is no transform, so arcs list coordinates
// rather than deltas, and the decoder must produce identical rings. Here "land" is a bare
// MultiPolygon rather than a GeometryCollection, so both object forms are covered.
const char* const kTopologyAbsolute = R"({
  "type": "Topology",
  "arcs": [
    [[0, -10], [0, 0]],
    [[0, 0], [-10, 0], [-10, -10], [0, -10]],
    [[0, -10], [10, -10], [10, 0], [0, 0]]
  ],
  "objects": {
    "countries": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "arcs": [[0, 1]]},
      {"type": "Polygon", "arcs": [[2, -1]]}
    ]},
    "land": {"type": "MultiPolygon", "arcs": [[[1, 2]], [[2, -1]]]}
  }
})";

// Input points are (longitude, latitude) as x and y. They are swapped into LatLng's latitude-first
// order before projecting.
QPolygonF projected(const QList<QPointF>& lonLat) {
    QPolygonF out;
    for (const QPointF& p : lonLat)
        out.append(mercator::project({p.y(), p.x()}));
    return out;
}

} // namespace

class TestMapView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::initUiTestCase(); }
    // Puts the light theme back after every case, so the dark row of the offline test does not
    // leak into later cases.
    void cleanup() { AppTheme::apply(false); }

    // Longitude wraps into −180 up to but not including 180: 180 becomes −180, and 740 = 2·360 +
    // 20 becomes 20. Latitude is clamped rather than wrapped: 95 becomes 90.
    void normalize_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("expectedLat");
        QTest::addColumn<double>("expectedLon");
        QTest::newRow("inside") << -23.5 << -46.6 << -23.5 << -46.6;
        QTest::newRow("east of 180 wraps") << 10.0 << 190.0 << 10.0 << -170.0;
        QTest::newRow("west of -180 wraps") << 10.0 << -190.0 << 10.0 << 170.0;
        QTest::newRow("-180 stays") << 0.0 << -180.0 << 0.0 << -180.0;
        QTest::newRow("180 becomes -180") << 0.0 << 180.0 << 0.0 << -180.0;
        QTest::newRow("several turns") << 0.0 << 740.0 << 0.0 << 20.0;
        QTest::newRow("north of 90 clamps") << 95.0 << 0.0 << 90.0 << 0.0;
        QTest::newRow("south of -90 clamps") << -120.0 << 30.0 << -90.0 << 30.0;
    }
    void normalize() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, expectedLat);
        QFETCH(double, expectedLon);
        const LatLng n = MapView::normalize({lat, lon});
        QCOMPARE(n.latitude, expectedLat);
        // Wrapping is floating-point arithmetic, so longitude is compared within 1e-9, while a
        // clamped or untouched latitude must match exactly.
        QVERIFY2(qAbs(n.longitude - expectedLon) < 1e-9, qPrintable(n.toString()));
    }

    void decodesTopoJson_data() {
        QTest::addColumn<QByteArray>("json");
        // Quantized arc 0 starts at (10, 0) and, with scale 1 and translate −10, lands on lon 0,
        // lat −10. The delta (0, 10) then takes it to lon 0, lat 0, the same as arc 0 of the
        // absolute form.
        QTest::newRow("quantized, delta-encoded") << QByteArray(kTopologyQuantized);
        QTest::newRow("absolute positions") << QByteArray(kTopologyAbsolute);
    }
    void decodesTopoJson() {
        QFETCH(QByteArray, json);
        const BaseMap map = BaseMap::fromTopoJson(json);
        QCOMPARE(map.land().size(), 2);
        // Ring 0 joins arc 1, (0,0)→(−10,0)→(−10,−10)→(0,−10), to arc 2,
        // (0,−10)→(10,−10)→(10,0)→(0,0). The shared point (0,−10) appears once, which gives seven
        // points.
        QCOMPARE(map.land().at(0).points,
                 projected({{0, 0}, {-10, 0}, {-10, -10}, {0, -10}, {10, -10}, {10, 0}, {0, 0}}));
        // Ring 1 is arc 2 followed by arc 0 reversed, (0,0)→(0,−10). It closes back on its first
        // point in five points.
        QCOMPARE(map.land().at(1).points, projected({{0, -10}, {10, -10}, {10, 0}, {0, 0}, {0, -10}}));
        QCOMPARE(map.land().at(0).bounds, map.land().at(0).points.boundingRect());
        // Only the arc both countries use is a border; the outer edges are coast.
        QCOMPARE(map.borders().size(), 1);
        // The border keeps arc 0's stored direction, south to north.
        QCOMPARE(map.borders().at(0).points, projected({{0, -10}, {0, 0}}));
    }

    void ringsAcrossTheDateLineStayWhole() {
        // An island from 179° E to 179° W, as its ring crosses the date line and comes back.
        const BaseMap map = BaseMap::fromTopoJson(R"({
          "type": "Topology",
          "arcs": [[[179, -16], [-179, -16], [-179, -17], [179, -17], [179, -16]]],
          "objects": {"land": {"type": "Polygon", "arcs": [[0]]}}
        })");
        QCOMPARE(map.land().size(), 1);
        const BaseMap::Line& island = map.land().at(0);
        // The second point, at 179° W, is projected as 181° E rather than jumping to the far edge,
        // which keeps the ring continuous.
        QCOMPARE(island.points.at(1).x(), mercator::project({-16, 181}).x());
        // A ring split across the date line would stretch over nearly the whole map. The island,
        // two degrees wide, must stay below this bound.
        QVERIFY(island.bounds.width() < 3.0 / 360);
        QCOMPARE(island.points.first(), island.points.last());
    }

    void malformedTopoJsonThrows() {
        QByteArray json(kTopologyQuantized);
        // The pattern, with three closing brackets followed by "    ]}", matches only the land
        // MultiPolygon's second polygon. The −9 there means arc 8 reversed, and the topology has
        // only three arcs.
        json.replace("[[2, -1]]]}\n    ]}", "[[2, -9]]]}\n    ]}");
        QVERIFY_THROWS_EXCEPTION(std::exception, BaseMap::fromTopoJson(json));
        // A topology with no arcs and no objects must throw as well.
        QVERIFY_THROWS_EXCEPTION(std::exception, BaseMap::fromTopoJson("{\"type\": \"Topology\"}"));
    }

    void panAndZoomAskForTheVisibleTiles() {
        TileServer server;
        ShownMap shown({512, 512});
        MapView& map = shown.map;
        map.setZoom(2);
        map.setCenter({0, 0});
        map.setMarkers({marker(QStringLiteral("origin"), 0, 0)});
        map.setTileUserAgent(QStringLiteral("KORVA/0.1.0 (+ti@central.com.br)"));
        map.setTileUrlTemplate(server.urlTemplate());
        // Zoom 2: a world of 1024 px; the middle 512 px are tiles 1 and 2 both ways.
        QStringList expected = keys({"2/1/1", "2/1/2", "2/2/1", "2/2/2"});
        // requestedTiles() accumulates everything asked so far. That is why the expected list only
        // ever grows below.
        QTRY_COMPARE(sorted(map.requestedTiles()), expected);
        QTRY_VERIFY(!server.userAgents.isEmpty());
        QCOMPARE(server.userAgents.first(), QStringLiteral("KORVA/0.1.0 (+ti@central.com.br)"));
        QCOMPARE(positionOf(map, QStringLiteral("origin")), QPointF(256, 256));

        // Dragging by half a view brings the south-east quarter in.
        drag(map, {300, 300}, {44, 44});
        QCOMPARE(positionOf(map, QStringLiteral("origin")), QPointF(0, 0));
        expected << keys({"2/2/3", "2/3/2", "2/3/3"});
        QTRY_COMPARE(sorted(map.requestedTiles()), sorted(expected));

        // One notch in around the middle: zoom 3, the view spans world pixels 1280…1792.
        wheel(map, {256, 256}, 120);
        QCOMPARE(map.zoom(), 3);
        QCOMPARE(positionOf(map, QStringLiteral("origin")), QPointF(-256, -256));
        expected << keys({"3/5/5", "3/5/6", "3/6/5", "3/6/6"});
        QTRY_COMPARE(sorted(map.requestedTiles()), sorted(expected));
        QStringList paths;
        for (const QString& key : std::as_const(expected))
            paths << u'/' + key + QStringLiteral(".png");
        // Comparing the server's paths with the key list, duplicates included, proves each tile
        // was fetched once.
        QTRY_COMPARE(sorted(server.paths), sorted(paths));
        QVERIFY(!map.isOffline());

        // Each tile is drawn where it belongs: pixel 10 is in tile 5, pixel 300 in tile 6.
        QTRY_COMPARE(map.grab().toImage().pixelColor(10, 10), TileServer::colourOf(5, 5));
        QTRY_COMPARE(map.grab().toImage().pixelColor(300, 10), TileServer::colourOf(6, 5));
        QTRY_COMPARE(map.grab().toImage().pixelColor(10, 300), TileServer::colourOf(5, 6));
        QTRY_COMPARE(map.grab().toImage().pixelColor(300, 300), TileServer::colourOf(6, 6));
    }

    void wheelZoomKeepsThePlaceUnderTheCursor() {
        ShownMap shown({600, 400});
        MapView& map = shown.map;
        map.setZoom(5);
        map.setCenter({-15, -50});
        map.setMarkers(
            {marker(QStringLiteral("middle"), -15, -50), marker(QStringLiteral("cursor"), -12, -45)});
        const QPointF cursor = positionOf(map, QStringLiteral("cursor"));
        const QPointF middle = positionOf(map, QStringLiteral("middle"));
        // The middle pin sits on the map centre, the middle of a 600×400 view.
        QVERIFY(near(middle, QPointF(300, 200)));

        struct Step {
            int angle;
            int zoom;
            double factor; // distances from the cursor, against zoom 5
        };
        // Half a notch does nothing until the other half comes.
        const Step steps[] = {{120, 6, 2.0}, {-240, 4, 0.5}, {60, 4, 0.5}, {60, 5, 1.0}};
        for (const Step& step : steps) {
            wheel(map, cursor, step.angle);
            QCOMPARE(map.zoom(), step.zoom);
            // The place under the cursor must not move at any step, whatever the zoom.
            QVERIFY(near(positionOf(map, QStringLiteral("cursor")), cursor));
            QVERIFY(
                near(positionOf(map, QStringLiteral("middle")) - cursor, (middle - cursor) * step.factor));
        }
    }

    void keysAndButtons_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("zoomChange");
        // Arrow keys move the view, so pins move the opposite way: Left moves them right (+x), and
        // Up moves them down (+y).
        QTest::addColumn<QPoint>("direction"); // how a pin away from the middle moves
        QTest::newRow("left") << int(Qt::Key_Left) << QString() << 0 << QPoint(1, 0);
        QTest::newRow("right") << int(Qt::Key_Right) << QString() << 0 << QPoint(-1, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << QString() << 0 << QPoint(0, 1);
        QTest::newRow("down") << int(Qt::Key_Down) << QString() << 0 << QPoint(0, -1);
        QTest::newRow("plus") << int(Qt::Key_Plus) << QString() << 1 << QPoint();
        QTest::newRow("equals") << int(Qt::Key_Equal) << QString() << 1 << QPoint();
        QTest::newRow("minus") << int(Qt::Key_Minus) << QString() << -1 << QPoint();
        QTest::newRow("zoom in button") << 0 << "mapZoomIn" << 1 << QPoint();
        QTest::newRow("zoom out button") << 0 << "mapZoomOut" << -1 << QPoint();
    }
    void keysAndButtons() {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(int, zoomChange);
        QFETCH(QPoint, direction);
        ShownMap shown({600, 400});
        MapView& map = shown.map;
        map.setZoom(8);
        map.setCenter({-23, -46});
        map.setMarkers(
            {marker(QStringLiteral("middle"), -23, -46), marker(QStringLiteral("other"), -22.5, -45.5)});
        const QPointF middle = positionOf(map, QStringLiteral("middle"));
        const QPointF other = positionOf(map, QStringLiteral("other"));
        // Focus is needed for the key rows. The button rows click the tool buttons found by object
        // name.
        map.setFocus();
        if (key)
            QTest::keyClick(&map, Qt::Key(key));
        else
            QTest::mouseClick(map.findChild<QToolButton*>(button), Qt::LeftButton);
        QCOMPARE(map.zoom(), 8 + zoomChange);
        const QPointF moved = positionOf(map, QStringLiteral("other")) - other;
        if (zoomChange == 0) {
            // On an axis with a direction, the movement must have that sign. On an axis without
            // one, it must stay within a hundredth of a pixel.
            QVERIFY(moved.x() * direction.x() > 0 || (direction.x() == 0 && qAbs(moved.x()) < 0.01));
            QVERIFY(moved.y() * direction.y() > 0 || (direction.y() == 0 && qAbs(moved.y()) < 0.01));
        } else {
            // Zooming from the keyboard or a button keeps the middle where it is.
            QVERIFY(near(positionOf(map, QStringLiteral("middle")), middle));
            // Zooming by n steps scales every distance from the middle by 2ⁿ: one step doubles it,
            // and minus one halves it.
            QVERIFY(near(positionOf(map, QStringLiteral("other")) - middle,
                         (other - middle) * std::pow(2.0, zoomChange)));
        }
    }

    void zoomStopsAtItsLimits() {
        ShownMap shown({400, 300});
        MapView& map = shown.map;
        auto* in = map.findChild<QToolButton*>(QStringLiteral("mapZoomIn"));
        auto* out = map.findChild<QToolButton*>(QStringLiteral("mapZoomOut"));
        // Out-of-range values are clamped to the limits rather than refused. At each limit the
        // button that would pass it is disabled.
        map.setZoom(99);
        QCOMPARE(map.zoom(), MapView::kMaxZoom);
        QVERIFY(!in->isEnabled());
        QVERIFY(out->isEnabled());
        map.setFocus();
        QTest::keyClick(&map, Qt::Key_Plus);
        QCOMPARE(map.zoom(), MapView::kMaxZoom);
        map.setZoom(-5);
        QCOMPARE(map.zoom(), MapView::kMinZoom);
        QVERIFY(in->isEnabled());
        QVERIFY(!out->isEnabled());
        // Three notches out at the minimum zoom leave it unchanged.
        wheel(map, {200, 150}, -360);
        QCOMPARE(map.zoom(), MapView::kMinZoom);
    }

    void clickOnAPinCentresItThenActivates() {
        ShownMap shown({600, 400});
        MapView& map = shown.map;
        map.setZoom(10);
        map.setCenter({-23.55, -46.63});
        map.setMarkers(
            {marker(QStringLiteral("c1"), -23.45, -46.45), marker(QStringLiteral("c2"), -23.65, -46.80)});
        QSignalSpy activated(&map, &MapView::markerActivated);

        // Nothing under the click: the camera stays.
        const LatLng before = map.center();
        // A click with no pin under it leaves the centre exactly as it was.
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(map.center(), before);

        // On the pin's head, not on its tip.
        const QPointF c1 = positionOf(map, QStringLiteral("c1"));
        // Clicks aim 20 px above the pin's anchor point. The hit area lies above the anchor, as
        // higherLayerPinsWinTheClick also shows.
        QTest::mouseClick(&map, Qt::LeftButton, {}, (c1 - QPointF(0, 20)).toPoint());
        // Activation comes only after the camera has reached the pin, so it is awaited.
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("c1"));
        // It arrived before it was activated.
        QVERIFY(near(positionOf(map, QStringLiteral("c1")), QPointF(300, 200)));
        // The centre equals c1's coordinates to within 1e-6 degrees.
        QVERIFY(qAbs(map.center().latitude + 23.45) < 1e-6 && qAbs(map.center().longitude + 46.45) < 1e-6);

        // Another pin clicked during the move takes over: only that one is activated.
        const QPointF c2 = positionOf(map, QStringLiteral("c2"));
        // The click on c2 starts a move, and c1 is clicked at once at its current position. Only
        // c1's activation may follow, so the total reaches two and c2 is never activated.
        QTest::mouseClick(&map, Qt::LeftButton, {}, (c2 - QPointF(0, 20)).toPoint());
        QTest::mouseClick(&map, Qt::LeftButton, {},
                          positionOf(map, QStringLiteral("c1")).toPoint() - QPoint(0, 20));
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("c1"));
    }

    void higherLayerPinsWinTheClick() {
        ShownMap shown({400, 300});
        MapView& map = shown.map;
        map.setZoom(12);
        map.setCenter({-20, -44});
        // Both pins share one spot, and the list order is swapped between rounds. The higher layer
        // must win either way, so list order cannot be what decides.
        for (const bool highFirst : {true, false}) {
            QList<MapMarker> markers = {marker(QStringLiteral("low"), -20, -44, 0),
                                        marker(QStringLiteral("high"), -20, -44, 2)};
            if (highFirst)
                std::swap(markers[0], markers[1]);
            map.setMarkers(markers);
            QCOMPARE(map.markerAt(QPointF(200, 150 - 20)), std::optional<QString>(QStringLiteral("high")));
            // 30 px below the anchor hits neither pin.
            QCOMPARE(map.markerAt(QPointF(200, 150 + 30)), std::nullopt);
        }
    }

    void showAllFitsEveryPin() {
        ShownMap shown({600, 400});
        MapView& map = shown.map;
        // Zoom 15 over (0, 0) starts with none of the three pins in view.
        map.setZoom(15);
        map.setCenter({0, 0});
        map.setMarkers({marker(QStringLiteral("sp"), -23.55, -46.63),
                        marker(QStringLiteral("poa"), -30.03, -51.22),
                        marker(QStringLiteral("bh"), -19.92, -43.93)});
        QTest::mouseClick(map.findChild<QToolButton*>(QStringLiteral("mapShowAll")), Qt::LeftButton);
        const QRectF view(0, 0, 600, 400);
        QPolygonF pins;
        for (const QPointF& p : map.markerPositions()) {
            QVERIFY(view.contains(p));
            pins << p;
        }
        // Not needlessly far: the pins spread over a good part of the view.
        const QRectF spread = pins.boundingRect();
        // The fitted view must not be needlessly wide: the pins' spread must exceed a quarter of
        // the view's width or height.
        QVERIFY(spread.width() > view.width() / 4 || spread.height() > view.height() / 4);
    }

    void offlineWithoutARequestStorm_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void offlineWithoutARequestStorm() {
        QFETCH(bool, dark);
        AppTheme::apply(dark);
        ShownMap shown({640, 480});
        MapView& map = shown.map;
        map.setZoom(4);
        map.setCenter({-15, -50});
        QSignalSpy offline(&map, &MapView::offlineChanged);
        // Nothing listens on port 1: every request fails at once.
        map.setTileUrlTemplate(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"));
        QVERIFY(!map.isOffline());
        QTRY_VERIFY(map.isOffline());
        // The first change is going online when the template is set, and the second is going
        // offline after the failures.
        QCOMPARE(offline.size(), 2); // online with the template, then offline
        const qsizetype asked = map.requestedTiles().size();
        // What was in flight when the failures came back, not one request per visible tile.
        QVERIFY(asked >= TileLoader::kFailuresForOffline);
        QVERIFY(asked <= TileLoader::kMaxInFlight + TileLoader::kFailuresForOffline);

        // Offline, moving around asks for nothing more.
        for (int i = 0; i < 5; ++i) {
            drag(map, {320, 240}, {100 + 40 * i, 380});
            wheel(map, {320, 240}, i % 2 ? -120 : 120);
        }
        QTest::keyClick(&map, Qt::Key_Plus);
        // Five drags, five wheel turns and a zoom key while offline leave the count exactly where
        // it was.
        QCOMPARE(map.requestedTiles().size(), asked);

        // The base map is drawn: Brazil's interior is land, the Atlantic is sea.
        map.setZoom(4);
        map.setCenter({-15, -50});
        // The world base map is polled for, since it may not be available at once.
        QTRY_VERIFY(BaseMap::world() != nullptr);
        QVERIFY(!BaseMap::world()->isEmpty());
        // The pins are used only to find the screen points of two coordinates. They are removed
        // before the grab so they do not cover the pixels being checked.
        map.setMarkers({marker(QStringLiteral("land"), -10, -50), marker(QStringLiteral("sea"), -25, -30)});
        const QPoint land = positionOf(map, QStringLiteral("land")).toPoint();
        const QPoint sea = positionOf(map, QStringLiteral("sea")).toPoint();
        map.setMarkers({});
        // Expected colours come from the current theme's palette, so the light and dark rows check
        // their own land and sea colours.
        const MapView::Colors colors = MapView::colorsFor(AppTheme::current());
        QTRY_COMPARE(map.grab().toImage().pixelColor(land), colors.land);
        QCOMPARE(map.grab().toImage().pixelColor(sea), colors.sea);
    }

    void probeBringsTheTilesBack() {
        TileServer server;
        server.failing = true;
        ShownMap shown({512, 512});
        MapView& map = shown.map;
        // A short retry interval keeps the probes frequent enough for the test to see several
        // while the server fails.
        map.setTileRetryInterval(150ms);
        map.setZoom(2);
        map.setCenter({0, 0});
        map.setTileUrlTemplate(server.urlTemplate());
        QTRY_VERIFY(map.isOffline());
        // While it fails, the probes come one by one.
        const qsizetype asked = server.paths.size();
        // The server's path count grows while the map stays offline, so probes keep going without
        // bringing the map back.
        QTRY_VERIFY(server.paths.size() > asked);
        QVERIFY(map.isOffline());

        server.failing = false;
        QTRY_VERIFY(!map.isOffline());
        // With the server answering again, the tiles come back. At zoom 2, screen (10, 10) is
        // world (266, 266), in tile (1, 1), and (480, 300) is world (736, 556), in tile (2, 2).
        QTRY_COMPARE(map.grab().toImage().pixelColor(10, 10), TileServer::colourOf(1, 1));
        QTRY_COMPARE(map.grab().toImage().pixelColor(480, 300), TileServer::colourOf(2, 2));
    }
};

QTEST_MAIN(TestMapView)
#include "test_map_view.moc"
