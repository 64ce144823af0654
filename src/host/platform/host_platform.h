#pragma once

#include "platform/platform.h"

namespace korva {

enum class AudioStart {
    Now,
    // The sound output and the sound server's level are made by startDeferredAudio() or at their
    // first use, whichever comes first: connecting to the sound server and listing its devices
    // costs the start-up tens of milliseconds that the first frame should not wait for. Until then
    // the output reports no problem and the level is unknown.
    Deferred,
};

// The real platform services of the desktop host. Needs a QApplication.
Platform createHostPlatform(AudioStart audioStart = AudioStart::Now);
// Makes the deferred sound output and level now (nothing when they are made already).
void startDeferredAudio(const Platform& platform);
// The console is closing: the siren and every sound stop, and the audio and sound-server threads
// end (a hung sound server is waited for at most 2 s). Before the application object goes.
void closeHostPlatform(const Platform& platform);

} // namespace korva
