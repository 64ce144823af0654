#pragma once

#include <QUrl>

namespace korva {

// Opens an address in the system's handler. Only the schemes a screen is about (tel for calls,
// rtsp/rtsps for cameras) are opened; anything else counts as "could not open".
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the address could be handed to a handler.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace korva
