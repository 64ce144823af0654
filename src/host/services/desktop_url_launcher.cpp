/*
 * Opens valid tel, rtsp or rtsps URLs through QDesktopServices; anything else returns false
 * unopened.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>

namespace korva {

bool DesktopUrlLauncher::open(const QUrl& url) {
    // Lowercased, so TEL: or RTSP: also pass.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("tel") && scheme != QLatin1String("rtsp") &&
                           scheme != QLatin1String("rtsps")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace korva
