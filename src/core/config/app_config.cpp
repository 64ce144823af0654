/*
 * Derives server addresses from the environment, build settings and a base URL: the API base, the
 * socket URL and the session origin. It also decides whether a scheme and host are acceptable.
 * Plain http passes only to a loopback host or, for the base URL, when KORVA_ALLOW_HTTP is exactly
 * "1"; tile templates have no such override.
 */
#include "config/app_config.h"

#include <QHostAddress>
#include <QUrl>

namespace korva {

QString AppConfig::defaultBaseUrl() {
    // An environment value of only spaces counts as unset, so the built-in default applies.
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

QString AppConfig::version() {
    return QStringLiteral(KORVA_VERSION);
}

bool AppConfig::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses only literal addresses, so any host name other than localhost gives a
    // null address and is not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool AppConfig::tileUrlAllowed(const QString& urlTemplate) {
    // The placeholders are not part of a valid URL: any digit stands in for them.
    QString sample = urlTemplate;
    // A template ending in /{z}/{x}/{y}.png becomes /1/1/1.png, so StrictMode sees no braces.
    sample.replace(QLatin1String("{z}"), QLatin1String("1"))
        .replace(QLatin1String("{x}"), QLatin1String("1"))
        .replace(QLatin1String("{y}"), QLatin1String("1"));
    const QUrl url(sample, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<QString> AppConfig::insecureBaseUrlReason(const QString& baseUrl) {
    const QUrl url(baseUrl);
    // A URL with https, with no scheme or with an unparsable scheme gives no reason. Only http to
    // a non-loopback host is refused.
    if (url.scheme().toLower() != QLatin1String("http") || isLoopbackHost(url.host()) ||
        qEnvironmentVariable("KORVA_ALLOW_HTTP") == QLatin1String("1"))
        return std::nullopt;
    return QStringLiteral("O servidor %1 usa http:// sem criptografia: senhas e tokens passariam abertos "
                          "pela rede. Use https:// (ou defina KORVA_ALLOW_HTTP=1 para permitir).")
        .arg(url.host());
}

QString AppConfig::originOf(const QString& text) {
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower();
}

AppConfig::ParsedBaseUrl AppConfig::parseBaseUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // Unparsable or scheme-less text falls back to the build's address over plain http on port
    // 8080.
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
