/*
 * Renders the named SVG from the icon resources into a pixmap tinted with one colour, caches it
 * per name, colour, size and pixel ratio, and bundles such pixmaps into icons with normal, active
 * and disabled forms.
 */
#include "shell/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace korva {

namespace {
QString pathOf(const QString& name) {
    return QStringLiteral(":/icons/material/") + name + QStringLiteral(".svg");
}
} // namespace

// Checks only whether the resource file exists.
bool Icons::exists(const QString& name) {
    return QFile::exists(pathOf(name));
}

QPixmap Icons::pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    // A ratio of zero or below falls back to the application's ratio.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
    // For example, "check" in opaque white at 16 px and ratio 2 gives the key
    // "check|#ffffffff|16|2".
    const QString key = name + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(size) + u'|' +
                        QString::number(dpr);
    // A function-level cache that lasts for the whole run; entries are only ever added.
    static QHash<QString, QPixmap> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    // Physical size: 16 px at ratio 1.5 gives qRound(24.0) = 24 px.
    const int px = qRound(size * dpr);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(pathOf(name));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The SVGs are black shapes: keep their coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    // The ratio makes the pixmap lay out at `size` logical pixels.
    result.setDevicePixelRatio(dpr);
    cache.insert(key, result);
    return result;
}

// Adds pixmaps at ratios 1 and 2, the same ones for Normal and Active, and a copy at 38 % opacity
// for Disabled.
QIcon Icons::icon(const QString& name, const QColor& color, int size) {
    QIcon icon;
    QColor disabled = color;
    disabled.setAlphaF(0.38f);
    for (const qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(pixmap(name, color, size, dpr), QIcon::Normal);
        icon.addPixmap(pixmap(name, color, size, dpr), QIcon::Active);
        icon.addPixmap(pixmap(name, disabled, size, dpr), QIcon::Disabled);
    }
    return icon;
}

} // namespace korva
