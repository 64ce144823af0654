#pragma once

#include <QString>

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

    static ParsedBaseUrl parseBaseUrl(const QString& text);
    static QString wsUrlFromBase(const QString& text);
};

} // namespace korva
