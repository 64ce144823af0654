/*
 * Shows a pannable, zoomable map: the offline base map, a graticule, raster tiles from a
 * TileLoader drawn over it, the markers' pins, a scale bar and a notice. The camera is m_center on
 * the Web-Mercator unit square, with x wrapped to 0…1 so the world repeats sideways, plus the
 * integer m_zoom. Every move goes through setCenterWorld and then cameraChanged, which lists the
 * wanted tiles again and repaints. Drags, the wheel, keys and buttons all end in panBy or zoomAt.
 * A click on a pin flies there with m_animation and emits markerActivated when it lands.
 */
#include "components/map_view.h"
#include "components/ui_helpers.h"

#include "components/map/base_map.h"
#include "components/map/tile_loader.h"
#include "components/map/web_mercator.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace korva {

using mercator::kTileSize;
using mercator::TileKey;

namespace {
constexpr int kAnimationMs = 300;
constexpr double kKeyPanStep = 96;
// The pin: a round head whose centre is kPinHeight above the tip.
constexpr double kPinRadius = 10;
constexpr double kPinHeight = 26;
constexpr int kMargin = 12;
constexpr int kButtonSize = 36;
// Lower zoom levels whose tile stands in, scaled, for one not yet loaded.
constexpr int kFallbackLevels = 4;

// Keeps only the fractional part, so 1.25 becomes 0.25 and −0.25 becomes 0.75; the centre always
// stays on one copy of the repeating world.
double wrapUnit(double x) {
    return x - std::floor(x);
}

// Draws three things: a faint shadow ellipse at the tip, the body as one path from the tip around
// the head, and a white dot at the head's centre.
void paintPin(QPainter& painter, const QPointF& tip, const QColor& color) {
    const QPointF head = tip - QPointF(0, kPinHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(tip, 6.0, 2.5);
    // The sides of the tail touch the head where they are tangent to it.
    const double tangent = std::asin(kPinRadius / kPinHeight) * 180.0 / std::numbers::pi;
    // With radius 10 and height 26 the tangent angle is asin(10/26) ≈ 22.6°. The arc starts that
    // far below the head's right side, sweeps over the top to as far below its left, and
    // closeSubpath draws the left side back to the tip.
    QPainterPath pin;
    pin.moveTo(tip);
    pin.arcTo(QRectF(head.x() - kPinRadius, head.y() - kPinRadius, 2 * kPinRadius, 2 * kPinRadius), -tangent,
              180 + 2 * tangent);
    pin.closeSubpath();
    painter.setPen(QPen(color.darker(150), 1.2));
    painter.setBrush(color);
    painter.drawPath(pin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(head, 4.0, 4.0);
}

// 1500 gives "1.5 km" and 500 gives "500 m".
QString scaleLabel(double metres) {
    return metres >= 1000 ? QString::number(metres / 1000) + QStringLiteral(" km")
                          : QString::number(metres) + QStringLiteral(" m");
}
} // namespace

// Sea, coast and graticule have fixed tones for dark and light themes; land and border come from
// the theme, with the border at 60% opacity.
MapView::Colors MapView::colorsFor(const AppColors& theme) {
    Colors c;
    if (theme.dark) {
        c.sea = QColor(0x0C, 0x1A, 0x2C);
        c.land = theme.alternate;
        c.coast = QColor(0x4B, 0x6B, 0x8E);
        c.graticule = QColor(0x8A, 0xB0, 0xFF, 30);
    } else {
        c.sea = QColor(0xC4, 0xDE, 0xF1);
        c.land = theme.secondaryBackground;
        c.coast = QColor(0x86, 0xAE, 0xCF);
        c.graticule = QColor(0x24, 0x59, 0xD4, 30);
    }
    c.border = theme.outline;
    c.border.setAlphaF(0.6f);
    return c;
}

MapView::MapView(QWidget* parent)
    : QWidget(parent)
    , m_tiles(new TileLoader(this))
    , m_animation(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
    // paintEvent fills the whole widget with the sea first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // A new tile needs only a repaint; the wanted list is unchanged.
    connect(m_tiles, &TileLoader::tileArrived, this, qOverload<>(&QWidget::update));
    connect(m_tiles, &TileLoader::offlineChanged, this, [this](bool offline) {
        update();
        Q_EMIT offlineChanged(offline);
    });

    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Frames move the centre without the vertical limit, so a target near the top or bottom of the
    // world is reached exactly.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setCenterWorld(value.toPointF(), false);
        cameraChanged();
    });
    // The id is taken and cleared in one step, so it is emitted once. Every other camera move
    // clears it first, so a flight cut short emits nothing.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        const QString id = std::exchange(m_activateWhenArrived, QString());
        if (!id.isEmpty())
            Q_EMIT markerActivated(id);
    });

    const AppColors& theme = AppTheme::current();
    const QString css = QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 8px; padding: 0; font-size: 20px; font-weight: 600; }"
                                       " QToolButton:hover { background: %4; }"
                                       " QToolButton:disabled { color: %5; }")
                            .arg(AppTheme::css(theme.secondaryBackground), AppTheme::css(theme.primaryText),
                                 AppTheme::css(theme.outlineVariant), AppTheme::css(theme.alternate),
                                 AppTheme::css(theme.outline));
    const auto button = [this, &css](const QString& name, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        // The keys belong to the map; the buttons are for the mouse.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->setFixedSize(kButtonSize, kButtonSize);
        b->setStyleSheet(css);
        return b;
    };
    m_zoomIn = button(QStringLiteral("mapZoomIn"), tr("Aproximar (+)"));
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomOut = button(QStringLiteral("mapZoomOut"), tr("Afastar (−)"));
    m_zoomOut->setText(QStringLiteral("−"));
    m_showAll = button(QStringLiteral("mapShowAll"), tr("Mostrar todos (Home)"));
    m_showAll->setIcon(Icons::icon(QStringLiteral("map"), theme.primaryText, 20));
    m_showAll->setIconSize(QSize(20, 20));
    // The buttons zoom around the view's middle, as the keys do.
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomAt(middle(), 1); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomAt(middle(), -1); });
    connect(m_showAll, &QToolButton::clicked, this, &MapView::showAllMarkers);
    placeButtons();
    // This sets the zoom buttons' enabled state for the starting zoom.
    cameraChanged();
}

MapView::~MapView() = default;

// Latitude is clamped and longitude wraps into [−180, 180). For example, 190 becomes −170 and −540
// becomes −180.
LatLng MapView::normalize(const LatLng& position) {
    const double latitude = std::clamp(position.latitude, -90.0, 90.0);
    double longitude = position.longitude;
    if (longitude < -180.0 || longitude >= 180.0) {
        longitude = std::fmod(longitude + 180.0, 360.0);
        if (longitude < 0)
            longitude += 360.0;
        longitude -= 180.0;
        // Rounding may turn a longitude a hair below −180 into exactly 180.
        if (longitude >= 180.0)
            longitude -= 360.0;
    }
    return {latitude, longitude};
}

void MapView::setTileUrlTemplate(const QString& urlTemplate) {
    m_tiles->setUrlTemplate(urlTemplate);
    updateTiles();
    update();
}

void MapView::setTileUserAgent(const QString& userAgent) {
    m_tiles->setUserAgent(userAgent);
}

QString MapView::tileUrlTemplate() const {
    return m_tiles->urlTemplate();
}

void MapView::setTileRetryInterval(std::chrono::milliseconds interval) {
    m_tiles->setRetryInterval(interval);
}

void MapView::setMarkers(QList<MapMarker> markers) {
    m_markers = std::move(markers);
    update();
}

// Any flight is stopped first. The centre is set without the vertical limit, so any position can
// be centred.
void MapView::setCenter(const LatLng& center) {
    m_animation->stop();
    m_activateWhenArrived.clear();
    setCenterWorld(mercator::project(normalize(center)), false);
    cameraChanged();
}

LatLng MapView::center() const {
    return mercator::unproject(m_center);
}

// The target is turned into a step count, so zoomAt keeps the view's middle in place and ignores
// an unchanged level.
void MapView::setZoom(int zoom) {
    zoomAt(middle(), std::clamp(zoom, kMinZoom, kMaxZoom) - m_zoom);
}

// The flight runs in world coordinates from the current centre. A target shifted by ±1 lies
// outside 0…1, and setCenterWorld wraps each frame back.
void MapView::animateTo(const LatLng& position) {
    m_animation->stop();
    m_activateWhenArrived.clear();
    QPointF target = mercator::project(normalize(position));
    // The short way round, across the date line when that is nearer.
    if (target.x() - m_center.x() > 0.5)
        target.rx() -= 1;
    else if (target.x() - m_center.x() < -0.5)
        target.rx() += 1;
    m_animation->setStartValue(m_center);
    m_animation->setEndValue(target);
    m_animation->start();
}

// Fits the markers' bounding box on the unit square. It starts at zoom 16 and lowers the zoom
// until the box fits the room left. For example, a box 0.01 wide with 400 pixels of room needs 655
// pixels at zoom 8 (65536) but 327 at zoom 7, so zoom 7. A single marker gives an empty box and
// stays at 16.
void MapView::showAllMarkers() {
    if (m_markers.isEmpty())
        return;
    m_animation->stop();
    m_activateWhenArrived.clear();
    double west = 1, east = 0, north = 1, south = 0;
    for (const MapMarker& m : std::as_const(m_markers)) {
        const QPointF p = mercator::project(normalize(m.position));
        west = std::min(west, p.x());
        east = std::max(east, p.x());
        north = std::min(north, p.y());
        south = std::max(south, p.y());
    }
    const QRectF bounds(QPointF(west, north), QPointF(east, south));
    // Room for the pins' heads above and the buttons at the side.
    const double roomX = std::max(1.0, width() - 2.0 * (kMargin + kButtonSize + kMargin));
    const double roomY = std::max(1.0, height() - 2.0 * (kPinHeight + kPinRadius + kMargin));
    int zoom = 16;
    while (zoom > kMinZoom && (bounds.width() * mercator::worldSize(zoom) > roomX ||
                               bounds.height() * mercator::worldSize(zoom) > roomY))
        --zoom;
    // The zoom is set directly, without zoomAt's anchor; the centre that follows replaces it
    // anyway.
    m_zoom = zoom;
    // The pins' heads stand above their tips: the view centres on the whole drawing.
    const QPointF middle = bounds.center() - QPointF(0, (kPinHeight / 2) / mercator::worldSize(zoom));
    setCenterWorld(middle, true);
    cameraChanged();
}

// Gives the screen position of each marker's tip, keyed by id; with duplicate ids the later marker
// wins.
QHash<QString, QPointF> MapView::markerPositions() const {
    QHash<QString, QPointF> out;
    for (const MapMarker& m : m_markers)
        out.insert(m.id, screenOf(mercator::project(normalize(m.position))));
    return out;
}

// Walks the drawing order backwards, so the pin painted on top is hit first. Each hit box spans
// head and tail with 2 pixels of slack and ends 2 pixels below the tip.
std::optional<QString> MapView::markerAt(const QPointF& pos) const {
    const QList<qsizetype> order = drawingOrder();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const MapMarker& m = m_markers.at(*it);
        const QPointF tip = screenOf(mercator::project(normalize(m.position)));
        const QRectF body(tip.x() - kPinRadius - 2, tip.y() - kPinHeight - kPinRadius - 2, 2 * kPinRadius + 4,
                          kPinHeight + kPinRadius + 4);
        if (body.contains(pos))
            return m.id;
    }
    return std::nullopt;
}

QStringList MapView::requestedTiles() const {
    return m_tiles->requested();
}

bool MapView::isOffline() const {
    return m_tiles->isOffline();
}

QSize MapView::sizeHint() const {
    return {640, 420};
}

QSize MapView::minimumSizeHint() const {
    return {200, 160};
}

double MapView::worldSize() const {
    return mercator::worldSize(m_zoom);
}

QPointF MapView::middle() const {
    return {width() / 2.0, height() / 2.0};
}

// This is the world pixel at the widget's top left. It can be negative, or beyond the world's
// side, because the centre stays in 0…1 while the view reaches past it.
QPointF MapView::origin() const {
    return m_center * worldSize() - middle();
}

// For example, with size 512, width 800 and centre x 0.05, a marker at x 0.95 first lands at
// 860.8. dx is 460.8, which rounds to one world, so it is drawn at 348.8, just west of the middle.
QPointF MapView::screenOf(const QPointF& world) const {
    const double size = worldSize();
    QPointF p = world * size - origin();
    // Of the world's copies side by side, the one nearest the middle.
    const double dx = p.x() - width() / 2.0;
    p.rx() -= std::round(dx / size) * size;
    return p;
}

// Returns marker indices sorted by layer ascending, then by latitude descending. The sort is
// stable, so equal pins keep their list order.
QList<qsizetype> MapView::drawingOrder() const {
    QList<qsizetype> order(m_markers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        const MapMarker& ma = m_markers.at(a);
        const MapMarker& mb = m_markers.at(b);
        if (ma.layer != mb.layer)
            return ma.layer < mb.layer;
        // Southern pins overlap northern ones, as their heads stand higher.
        return normalize(ma.position).latitude > normalize(mb.position).latitude;
    });
    return order;
}

// x wraps and y is clamped to the square. With keepWorldInView, y also keeps half the view's
// height of world on each side. When the world is shorter than the view, y is pinned to 0.5: at
// height 420 and zoom 0, half is 210/256 ≈ 0.82.
void MapView::setCenterWorld(QPointF world, bool keepWorldInView) {
    world.setX(wrapUnit(world.x()));
    double y = std::clamp(world.y(), 0.0, 1.0);
    if (keepWorldInView) {
        // The operator's gestures never leave a band of empty space above or below the world.
        const double half = height() / 2.0 / worldSize();
        y = half >= 0.5 ? 0.5 : std::clamp(y, half, 1.0 - half);
    }
    world.setY(y);
    m_center = world;
}

void MapView::panBy(const QPointF& pixels) {
    m_animation->stop();
    m_activateWhenArrived.clear();
    setCenterWorld(m_center - pixels / worldSize(), true);
    cameraChanged();
}

// The anchor's offset from the middle is turned into unit-square units at the old zoom to find the
// place under it. The same pixel offset is then taken back at the new zoom's scale.
void MapView::zoomAt(const QPointF& anchor, int steps) {
    const int zoom = std::clamp(m_zoom + steps, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    m_animation->stop();
    m_activateWhenArrived.clear();
    // The place under `anchor` stays under it.
    const QPointF offset = anchor - middle();
    const QPointF under = m_center + offset / worldSize();
    m_zoom = zoom;
    setCenterWorld(under - offset / worldSize(), true);
    cameraChanged();
}

void MapView::cameraChanged() {
    m_zoomIn->setEnabled(m_zoom < kMaxZoom);
    m_zoomOut->setEnabled(m_zoom > kMinZoom);
    updateTiles();
    update();
}

// Lists every tile that the view overlaps at the current zoom and hands the list to the loader,
// nearest to the middle first. It does nothing while the widget is hidden or empty; showEvent and
// resizeEvent call it again.
void MapView::updateTiles() {
    if (!isVisible() || width() <= 0 || height() <= 0)
        return;
    // At low zoom the view can be wider than the world, so one column shows twice. The key is then
    // listed once, at the smaller of its distances.
    const int count = 1 << m_zoom;
    const QPointF o = origin();
    const int x0 = int(std::floor(o.x() / kTileSize));
    const int x1 = int(std::floor((o.x() + width() - 1) / kTileSize));
    const int y0 = std::max(0, int(std::floor(o.y() / kTileSize)));
    const int y1 = std::min(count - 1, int(std::floor((o.y() + height() - 1) / kTileSize)));
    struct Wanted {
        TileKey key;
        double distance;
    };
    QList<Wanted> wanted;
    const QPointF middle = o + QPointF(width() / 2.0, height() / 2.0);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Columns wrap modulo 2^zoom, so at zoom 2 column −1 becomes 3; rows were already cut
            // to the grid.
            const TileKey key{m_zoom, ((x % count) + count) % count, y};
            const QPointF tileMiddle((x + 0.5) * kTileSize, (y + 0.5) * kTileSize);
            const double distance = QLineF(tileMiddle, middle).length();
            const auto same =
                std::find_if(wanted.begin(), wanted.end(), [&key](const Wanted& w) { return w.key == key; });
            if (same == wanted.end())
                wanted.append({key, distance});
            else
                same->distance = std::min(same->distance, distance);
        }
    }
    // The middle of the view first.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& a, const Wanted& b) { return a.distance < b.distance; });
    QList<TileKey> keys;
    keys.reserve(wanted.size());
    for (const Wanted& w : std::as_const(wanted))
        keys.append(w.key);
    m_tiles->want(keys);
}

// The three buttons are stacked at the right edge. This runs again on every resize, because the x
// position depends on the width.
void MapView::placeButtons() {
    const int x = width() - kMargin - kButtonSize;
    m_zoomIn->move(x, kMargin);
    m_zoomOut->move(x, kMargin + kButtonSize + 4);
    m_showAll->move(x, kMargin + 2 * (kButtonSize + 4) + 8);
}

// Over a labelled pin the tooltip shows its label. Elsewhere it is hidden and the event is not
// passed to QWidget::event, so no other tooltip appears over the map.
bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<QString> id = markerAt(help->pos())) {
            for (const MapMarker& m : std::as_const(m_markers)) {
                if (m.id == *id && !m.label.isEmpty()) {
                    QToolTip::showText(help->globalPos(), plainToolTip(m.label), this);
                    return true;
                }
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// Paints from the bottom up: sea, base-map copies, graticule, tiles, pins, scale bar, then the
// notice and the focus frame.
void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppColors& theme = AppTheme::current();
    const Colors colors = colorsFor(theme);
    painter.fillRect(rect(), colors.sea);

    const double size = worldSize();
    const QPointF o = origin();
    // Until the base map is decoded only the sea shows. m_awaitingBaseMap makes the callback
    // register once, and the callback only repaints.
    if (const BaseMap* base = BaseMap::world()) {
        const BaseMap::Style style{colors.land, colors.coast, colors.border};
        // One copy of the world per repetition that the view shows, and those beside them for the
        // land that reaches across the date line.
        for (double k = std::floor(o.x() / size) - 1; k * size < o.x() + width() + size; ++k)
            base->paint(painter, rect(), o - QPointF(k * size, 0), size, style);
    } else if (!m_awaitingBaseMap) {
        m_awaitingBaseMap = true;
        BaseMap::whenWorldReady(this, [this] { update(); });
    }
    paintGraticule(painter, colors);
    bool drewTile = false;
    paintTiles(painter, drewTile);

    painter.setRenderHint(QPainter::Antialiasing);
    // Tips a little outside still have visible parts: a tip up to the pin's height below the
    // bottom edge still shows its head.
    const QRectF visible =
        QRectF(rect()).adjusted(-kPinRadius - 4, -4, kPinRadius + 4, kPinHeight + kPinRadius + 4);
    for (const qsizetype i : drawingOrder()) {
        const MapMarker& m = m_markers.at(i);
        const QPointF tip = screenOf(mercator::project(normalize(m.position)));
        if (visible.contains(tip))
            paintPin(painter, tip, m.color);
    }

    paintScaleBar(painter, theme);
    // The offline notice takes precedence. The attribution appears only when a tile was actually
    // drawn.
    if (isOffline())
        paintNotice(painter, theme, tr("Mapa offline (sem conexão com o servidor de mapas)"), true);
    else if (drewTile)
        paintNotice(painter, theme, QStringLiteral("© OpenStreetMap"), false);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(theme.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// Each grid cell is drawn from its own tile or, failing that, from the nearest of up to
// kFallbackLevels coarser tiles, cropped and scaled up. At level 2 with a 256-pixel tile, part is
// 64; key.x&3 = 1 and key.y&3 = 2 give the source rect (64, 128, 64, 64).
void MapView::paintTiles(QPainter& painter, bool& drewTile) const {
    const int count = 1 << m_zoom;
    const QPointF o = origin();
    const int x0 = int(std::floor(o.x() / kTileSize));
    const int x1 = int(std::floor((o.x() + width() - 1) / kTileSize));
    const int y0 = std::max(0, int(std::floor(o.y() / kTileSize)));
    const int y1 = std::min(count - 1, int(std::floor((o.y() + height() - 1) / kTileSize)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const TileKey key{m_zoom, ((x % count) + count) % count, y};
            const QRectF target(x * kTileSize - o.x(), y * kTileSize - o.y(), kTileSize, kTileSize);
            // level ≤ m_zoom stops the search at zoom 0, so no negative z is asked for.
            for (int level = 0; level <= kFallbackLevels && level <= m_zoom; ++level) {
                const TileKey source{key.z - level, key.x >> level, key.y >> level};
                const QPixmap pixmap = m_tiles->tile(source);
                if (pixmap.isNull())
                    continue;
                // The part of a coarser tile that covers this one, scaled up meanwhile.
                const double part = double(pixmap.width()) / (1 << level);
                const int mask = (1 << level) - 1;
                // The crop's height follows the pixmap's aspect ratio, in case a tile is not
                // square.
                const QRectF from((key.x & mask) * part, (key.y & mask) * part, part,
                                  part * pixmap.height() / pixmap.width());
                painter.drawPixmap(target, pixmap, from);
                drewTile = true;
                break;
            }
        }
    }
}

// Picks the smallest step that leaves at least 140 pixels between lines, or 30° when none does. At
// zoom 8 a degree is about 182 pixels, so the step is 1°. At zoom 0 even 30° is only 21 pixels, so
// 30° is used.
void MapView::paintGraticule(QPainter& painter, const Colors& colors) const {
    static constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                        0.5,   1,     2,     5,    10,   20,   30};
    const double size = worldSize();
    const double pixelsPerDegree = size / 360.0;
    double step = kSteps[std::size(kSteps) - 1];
    for (const double s : kSteps) {
        if (s * pixelsPerDegree >= 140) {
            step = s;
            break;
        }
    }
    const QPointF o = origin();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colors.graticule, 1));
    const double west = o.x() / size * 360.0 - 180.0;
    const double east = (o.x() + width()) / size * 360.0 - 180.0;
    for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
        // Rounding and adding half a pixel puts each line on one pixel column while antialiasing
        // is off.
        const double x = std::round((lon + 180.0) / 360.0 * size - o.x()) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    // The view's top and bottom are clamped to the square before unprojecting. Parallels are
    // evenly spaced in degrees, so their pixel spacing grows away from the equator.
    const double north = mercator::unproject({0, std::max(0.0, o.y() / size)}).latitude;
    const double south = mercator::unproject({0, std::min(1.0, (o.y() + height()) / size)}).latitude;
    for (double lat = std::ceil(south / step) * step; lat <= north; lat += step) {
        const double y = std::round(mercator::project({lat, 0}).y() * size - o.y()) + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    painter.restore();
}

// Takes the largest of 5, 2 or 1 times a power of ten that fits in 110 pixels at the centre's
// latitude. At 9.5 m per pixel 110 pixels cover 1045 m; 5000 and 2000 do not fit, so the bar shows
// 1000 m, about 105 pixels, labelled "1 km".
void MapView::paintScaleBar(QPainter& painter, const AppColors& theme) const {
    const double perPixel = mercator::metresPerPixel(center().latitude, m_zoom);
    const double most = perPixel * 110;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    double metres = decade;
    for (const double f : {5.0, 2.0}) {
        if (f * decade <= most) {
            metres = f * decade;
            break;
        }
    }
    const double length = metres / perPixel;
    const QString label = scaleLabel(metres);
    const QFont font = AppTheme::font(TypeStyle::bodySmall);
    const QFontMetricsF fm(font);
    // The box grows with the label when the label is longer than the bar.
    const double boxWidth = std::max(length, fm.horizontalAdvance(label)) + 16;
    const QRectF box(kMargin, height() - kMargin - 30, boxWidth, 30);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = theme.secondaryBackground;
    background.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(font);
    painter.setPen(theme.primaryText);
    painter.drawText(QRectF(box.left() + 8, box.top() + 2, box.width() - 16, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    const double y = box.bottom() - 7;
    const double left = box.left() + 8;
    painter.setPen(QPen(theme.primaryText, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(left, y), QPointF(left + length, y));
    painter.drawLine(QPointF(left, y - 4), QPointF(left, y));
    painter.drawLine(QPointF(left + length, y - 4), QPointF(left + length, y));
    painter.restore();
}

// A notice goes at the top left with the cloud icon, or at the bottom right without one.
void MapView::paintNotice(QPainter& painter, const AppColors& theme, const QString& text,
                          bool topLeft) const {
    const QFont font = AppTheme::font(TypeStyle::bodySmall);
    const QFontMetricsF fm(font);
    const int icon = topLeft ? 16 : 0;
    const double textWidth = fm.horizontalAdvance(text);
    const QSizeF size(textWidth + 16 + (icon ? icon + 6 : 0), 26);
    const QPointF at = topLeft
                           ? QPointF(kMargin, kMargin)
                           : QPointF(width() - kMargin - size.width(), height() - kMargin - size.height());
    const QRectF box(at, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = theme.secondaryBackground;
    background.setAlphaF(0.9f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, 6, 6);
    double x = box.left() + 8;
    if (icon) {
        painter.drawPixmap(QPointF(x, box.center().y() - icon / 2.0),
                           Icons::pixmap(QStringLiteral("cloud_off"), theme.secondaryText, icon));
        x += icon + 6;
    }
    painter.setFont(font);
    painter.setPen(theme.secondaryText);
    painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
    painter.restore();
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
    updateTiles();
}

// While hidden, updateTiles did nothing, so the tiles are listed now.
void MapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTiles();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // m_pressAt marks a left press that may become a drag or a click; m_lastDragAt follows the
    // drag step by step.
    m_pressAt = event->position().toPoint();
    m_lastDragAt = *m_pressAt;
    m_dragging = false;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // With no left press held, only the cursor changes: a pointing hand over a pin, an open hand
    // elsewhere.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)) {
        setCursor(markerAt(at) ? Qt::PointingHandCursor : Qt::OpenHandCursor);
        return;
    }
    // Movement below the platform's drag distance still counts as a click.
    if (!m_dragging && (at - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    panBy(at - m_lastDragAt);
    m_lastDragAt = at;
}

// A release after a drag only ends the drag. A click on a pin flies to it and activates it on
// arrival.
void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressAt) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pressedAt = *m_pressAt;
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (dragged)
        return;
    if (const std::optional<QString> id = markerAt(pressedAt)) {
        for (const MapMarker& m : std::as_const(m_markers)) {
            if (m.id == *id) {
                animateTo(m.position);
                // This is set after animateTo, which clears it.
                m_activateWhenArrived = m.id;
                break;
            }
        }
    }
}

void MapView::wheelEvent(QWheelEvent* event) {
    // Whole notches zoom; a touchpad's small steps add up to one.
    m_wheelAngle += event->angleDelta().y();
    // Integer division truncates toward zero. A touchpad's three deltas of 40 make one step on the
    // third; −130 gives −1 and keeps −10.
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    if (steps != 0)
        zoomAt(event->position(), steps);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Keys move the map's content, so Left shows more of the west: panBy adds 96 pixels and the
    // centre moves west.
    case Qt::Key_Left:
        panBy({kKeyPanStep, 0});
        break;
    case Qt::Key_Right:
        panBy({-kKeyPanStep, 0});
        break;
    case Qt::Key_Up:
        panBy({0, kKeyPanStep});
        break;
    case Qt::Key_Down:
        panBy({0, -kKeyPanStep});
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAt(middle(), 1);
        break;
    case Qt::Key_Minus:
        zoomAt(middle(), -1);
        break;
    case Qt::Key_Home:
        showAllMarkers();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace korva
