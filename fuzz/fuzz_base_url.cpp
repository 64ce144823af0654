// The base-URL rules: any configured text gives a usable address, and the socket URL points at the
// same host and port as the base URL.
#include "config/app_config.h"
#include "fuzz_text_rules.h"

#include <QUrl>

using korva::AppConfig;
using korva::fuzz::require;

// Every input goes through both the base-URL parser and the socket-URL builder, and each require
// names the rule it checks alongside the text that produced it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = korva::fuzz::inputText(data, size);
    const AppConfig::ParsedBaseUrl parsed = AppConfig::parseBaseUrl(text);
    require(parsed.port >= 0 && parsed.port <= 65535, "the port is a port number", text);

    const QString ws = AppConfig::wsUrlFromBase(text);
    const QUrl base(text);
    const QUrl socket(ws);
    require(ws.startsWith(QStringLiteral("ws://")) || ws.startsWith(QStringLiteral("wss://")),
            "the socket URL is ws:// or wss://", text);
    require(socket.path() == QStringLiteral("/ws/notifications"), "the socket URL's path is the channel's",
            text);
    // Host and port are compared only when Qt reads the text as a valid URL with a host; otherwise
    // only the scheme and path rules above must hold.
    if (base.isValid() && !base.host().isEmpty()) {
        require(socket.isValid(), "a valid base URL gives a valid socket URL", text);
        require(socket.host() == base.host(), "the socket goes to the base URL's host", text);
        const bool https = base.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
        require(socket.port(https ? 443 : 80) == base.port(https ? 443 : 80),
                "the socket goes to the base URL's port", text);
    }
    return 0;
}
