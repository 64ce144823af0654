/*
 * Gives simulations a Platform with no sound device and no desktop notifications. Each
 * HeadlessAudioPlayer succeeds at once and only updates counters on its shared HeadlessAudio:
 * sirenStarts for every looping play, and loopsSounding for each player that is currently looping.
 */
#include "headless_platform.h"

#include "platform/clock.h"
#include "platform/no_haptics.h"
#include "platform/qt_system_beep.h"

namespace korva::tools {

HeadlessAudioPlayer::~HeadlessAudioPlayer() {
    setLooping(false);
}

QCoro::Task<bool> HeadlessAudioPlayer::play(Source, bool loop) {
    if (loop)
        ++m_audio->sirenStarts;
    setLooping(loop);
    co_return true;
}

QCoro::Task<> HeadlessAudioPlayer::stop() {
    setLooping(false);
    co_return;
}

void HeadlessAudioPlayer::release() {
    setLooping(false);
}

// The count moves only when the state flips, so a repeated looping play counts as one, and stop,
// release or destruction after a stop takes nothing off.
void HeadlessAudioPlayer::setLooping(bool looping) {
    if (looping != m_looping)
        m_audio->loopsSounding += looping ? 1 : -1;
    m_looping = looping;
}

std::unique_ptr<AudioPlayer> HeadlessAudio::create() {
    return std::make_unique<HeadlessAudioPlayer>(shared_from_this());
}

Platform HeadlessPlatform::platform() const {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    platform.audio = audio;
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = notifier;
    return platform;
}

} // namespace korva::tools
