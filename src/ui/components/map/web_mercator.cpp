/*
 * Converts between latitude/longitude and the Web-Mercator unit square, gives the square's side in
 * pixels and the ground scale for a zoom level, and names, hashes and builds the URL of raster
 * tiles by their z/x/y key. project and unproject undo each other within ±kMaxLatitude.
 */
#include "components/map/web_mercator.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korva::mercator {

namespace {
constexpr double kEarthCircumference = 40075016.686; // metres at the equator
}

QPointF project(const LatLng& position) {
    // Clamping first keeps y inside 0…1; at ±90° the tangent would send y off to infinity.
    const double lat = std::clamp(position.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (position.longitude + 180.0) / 360.0;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4.0 + lat / 2.0)) / (2.0 * std::numbers::pi);
    return {x, y};
}

LatLng unproject(const QPointF& world) {
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y());
    return {std::atan(std::sinh(n)) * 180.0 / std::numbers::pi, world.x() * 360.0 - 180.0};
}

double worldSize(int zoom) {
    // 256 · 2^zoom, so zoom 0 is a single 256-pixel tile and zoom 3 is 2048 pixels across.
    return std::ldexp(double(kTileSize), zoom);
}

double metresPerPixel(double latitude, int zoom) {
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    return kEarthCircumference * std::cos(lat) / worldSize(zoom);
}

QString TileKey::toString() const {
    return QString::number(z) + u'/' + QString::number(x) + u'/' + QString::number(y);
}

// All three coordinates feed the hash, matching the defaulted operator== so TileKey works as a
// QHash or QCache key.
size_t qHash(const TileKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.z, key.x, key.y);
}

QString tileUrl(const QString& urlTemplate, const TileKey& key) {
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(key.z));
    url.replace(QLatin1String("{x}"), QString::number(key.x));
    url.replace(QLatin1String("{y}"), QString::number(key.y));
    return url;
}

} // namespace korva::mercator
