#pragma once

#include <memory>

namespace korva {

class AudioPlayerFactory;
class Clock;
class Haptics;
class Notifier;
class OutputLevel;
class SystemBeep;

// The platform services the host creates once and hands to the application module; tests hand in
// fakes. Every member is set, except outputLevel where nothing can tell the output's mute and volume;
// they live for the whole run.
struct Platform {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<AudioPlayerFactory> audio;
    std::shared_ptr<SystemBeep> beep;
    std::shared_ptr<Haptics> haptics;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<OutputLevel> outputLevel = nullptr;
};

} // namespace korva
