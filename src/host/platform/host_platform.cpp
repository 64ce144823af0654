#include "host_platform.h"

#include "audio_output.h"
#include "desktop_notifier.h"
#include "no_haptics.h"
#include "platform/clock.h"
#include "qt_system_beep.h"

namespace korva {

Platform createHostPlatform() {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    platform.audio = std::make_shared<AudioOutput>();
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = std::make_shared<DesktopNotifier>();
    return platform;
}

} // namespace korva
