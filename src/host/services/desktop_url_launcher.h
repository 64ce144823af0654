#pragma once

#include "platform/url_launcher.h"

namespace korva {

// QDesktopServices for the schemes the console opens (tel, rtsp, rtsps); others are refused.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool open(const QUrl& url) override;
};

} // namespace korva
