#include "config/app_config.h"

#include <QUrl>

namespace korva {

QString AppConfig::defaultBaseUrl() {
    const QString fromEnv = qEnvironmentVariable("KORVA_BASE_URL").trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(KORVA_DEFAULT_BASE_URL);
}

QString AppConfig::caBundlePath() {
    return qEnvironmentVariable("KORVA_CA_BUNDLE").trimmed();
}

QString AppConfig::fallbackServerAddress() {
    return QStringLiteral(KORVA_FALLBACK_SERVER_ADDRESS);
}

AppConfig::ParsedBaseUrl AppConfig::parseBaseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return {fallbackServerAddress(), false, 8080};
    ParsedBaseUrl parsed;
    parsed.https = url.scheme().toLower() == QLatin1String("https");
    parsed.port = url.port(parsed.https ? 443 : 80);
    parsed.host = url.host();
    return parsed;
}

QString AppConfig::wsUrlFromBase(const QString& text) {
    const QUrl url(text);
    const bool https = url.scheme().toLower() == QLatin1String("https");
    const int defaultPort = https ? 443 : 80;
    const int port = url.port(defaultPort);
    const QString scheme = https ? QStringLiteral("wss") : QStringLiteral("ws");
    // An IPv6 address is written in brackets, or its colons would run into the port.
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    if (port == defaultPort)
        return scheme + QStringLiteral("://") + host + QStringLiteral("/ws/notifications");
    return scheme + QStringLiteral("://") + host + u':' + QString::number(port) +
           QStringLiteral("/ws/notifications");
}

} // namespace korva
