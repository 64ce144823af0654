#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korva {

// The vendored Material icons (assets/icons/material), tinted at run time.
class Icons {
public:
    // `name` is the Material name ("dashboard", "logout", ...). Sharp at the screen's pixel ratio.
    static QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 0);
    // An icon with the normal and the disabled look (38 % of the colour).
    static QIcon icon(const QString& name, const QColor& color, int size = 24);
    // Whether the icon is vendored (tests, the screenshot tool).
    static bool exists(const QString& name);
};

} // namespace korva
