#include "host_platform.h"

#include "audio_output.h"
#include "desktop_notifier.h"
#include "no_haptics.h"
#include "platform/clock.h"
#include "qt_system_beep.h"

#ifdef Q_OS_WIN
#include "windows_output_level.h"
#elif defined(Q_OS_LINUX)
#include "pulse_output_level.h"
#endif

namespace korva {

Platform createHostPlatform() {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    platform.audio = std::make_shared<AudioOutput>();
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = std::make_shared<DesktopNotifier>();
#ifdef Q_OS_WIN
    platform.outputLevel = std::make_shared<WindowsOutputLevel>();
#elif defined(Q_OS_LINUX)
    platform.outputLevel = std::make_shared<PulseOutputLevel>();
#endif
    return platform;
}

void closeHostPlatform(const Platform& platform) {
    if (auto* output = dynamic_cast<AudioOutput*>(platform.audio.get()))
        output->close();
#ifdef Q_OS_LINUX
    if (auto* level = dynamic_cast<PulseOutputLevel*>(platform.outputLevel.get()))
        level->close();
#endif
}

} // namespace korva
