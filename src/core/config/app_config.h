#pragma once

#include <QString>

#include <optional>

namespace korva {

// Base-URL rules: where the back end is and how the socket URL is derived from it.
class AppConfig {
public:
    struct ParsedBaseUrl {
        QString host;
        bool https = false;
        int port = 80;
        bool operator==(const ParsedBaseUrl&) const = default;
    };

    // The built-in default, or KORVA_BASE_URL from the environment when set (deployment, demo, tests).
    static QString defaultBaseUrl();
    // A PEM file of certificate authorities trusted besides the system's (a company that runs its
    // own CA), from KORVA_CA_BUNDLE in the environment; empty when none.
    static QString caBundlePath();
    // The IPv4 address used when a base URL cannot be parsed (a build setting).
    static QString fallbackServerAddress();

    // The console's version ("0.1.0").
    static QString version();
    // 127.0.0.0/8, ::1 or "localhost": traffic that never leaves this computer.
    static bool isLoopbackHost(const QString& host);
    // A map tile address may be https, or http on this computer only (tiles carry no secret, but an
    // http tile server elsewhere could be anyone on the way).
    static bool tileUrlAllowed(const QString& urlTemplate);

    // Why the console refuses to talk to this base URL: plain http to another computer would carry
    // passwords and tokens in the clear. Allowed anyway with KORVA_ALLOW_HTTP=1 in the environment.
    static std::optional<QString> insecureBaseUrlReason(const QString& baseUrl);
    // "scheme://host" of a URL (lower case): the server a stored session belongs to. The port is
    // left out: the same host restarted on another port (or reached through another) is the same
    // server; another host, or plain http for an https one, is not.
    static QString originOf(const QString& url);

    static ParsedBaseUrl parseBaseUrl(const QString& text);
    static QString wsUrlFromBase(const QString& text);
};

} // namespace korva
