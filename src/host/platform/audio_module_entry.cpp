/*
 * Defines the module's exported entry, a static table whose functions create and close an
 * AudioOutput and, on Linux, a PulseOutputLevel; elsewhere the level entries are null.
 */
#include "audio_module.h"

#include "audio_output.h"

#ifdef Q_OS_LINUX
#include "pulse_output_level.h"
#endif

const korva::AudioModule* korva_audio_module() {
    using namespace korva;
    static const AudioModule module{
        []() -> AudioPlayerFactory* { return new AudioOutput(); },
        [](AudioPlayerFactory& output) { static_cast<AudioOutput&>(output).close(); },
#ifdef Q_OS_LINUX
        []() -> OutputLevel* { return new PulseOutputLevel(); },
        [](OutputLevel& level) { static_cast<PulseOutputLevel&>(level).close(); },
#else
        nullptr,
        nullptr,
#endif
    };
    return &module;
}
