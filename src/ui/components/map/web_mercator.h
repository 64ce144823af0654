#pragma once

#include "models/api_models.h"

#include <QPointF>
#include <QString>

namespace korva::mercator {

// Web-Mercator stops short of the poles so that the world is a square.
inline constexpr double kMaxLatitude = 85.05112877980659;
inline constexpr int kTileSize = 256;

// A position on the world square: x and y in 0…1 from the north-west corner.
QPointF project(const LatLng& position);
LatLng unproject(const QPointF& world);
// The side of the world square in pixels at `zoom`.
double worldSize(int zoom);
// Ground metres per screen pixel at `latitude`.
double metresPerPixel(double latitude, int zoom);

// One raster tile: column x and row y of the 2^z × 2^z grid.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey&) const = default;
    // "z/x/y"
    QString toString() const;
    // The tile at zoom z-1 that covers this one.
    TileKey parent() const { return {z - 1, x >> 1, y >> 1}; }
};

size_t qHash(const TileKey& key, size_t seed = 0) noexcept;

// The template with {z}, {x} and {y} replaced.
QString tileUrl(const QString& urlTemplate, const TileKey& key);

} // namespace korva::mercator
