#pragma once

#include "platform/platform.h"

namespace korva {

// The real platform services of the desktop host. Needs a QApplication.
Platform createHostPlatform();
// The console is closing: the siren and every sound stop, and the audio and sound-server threads
// end (a hung sound server is waited for at most 2 s). Before the application object goes.
void closeHostPlatform(const Platform& platform);

} // namespace korva
