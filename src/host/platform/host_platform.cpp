#include "host_platform.h"

#include "desktop_notifier.h"
#include "no_haptics.h"
#include "platform/clock.h"
#include "qt_audio_player.h"
#include "qt_system_beep.h"

namespace korva {

namespace {
class QtAudioPlayerFactory : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> create() override { return std::make_unique<QtAudioPlayer>(); }
};
} // namespace

Platform createHostPlatform() {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    platform.audio = std::make_shared<QtAudioPlayerFactory>();
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = std::make_shared<DesktopNotifier>();
    return platform;
}

} // namespace korva
