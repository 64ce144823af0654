#pragma once

#include <QString>
#include <QtGlobal>

namespace korva {

class AudioPlayerFactory;
class OutputLevel;

// The sound output (Qt Multimedia) and, on Linux, the sound server's level (libpulse): a module of
// the release console on Linux (platform/modules.h), libkorva-audio, loaded after the first frame;
// the test build and Windows link them in.
struct AudioModule {
    AudioPlayerFactory* (*makeOutput)();
    // Stops every sound and ends the audio threads (before the application object goes).
    void (*closeOutput)(AudioPlayerFactory& output);
    // Null where the module cannot read the level.
    OutputLevel* (*makeLevel)();
    void (*closeLevel)(OutputLevel& level);
};

// The module's entry points, loaded on the first call; null when it cannot be loaded (`error`
// then says why).
const AudioModule* audioModule(QString* error = nullptr);

} // namespace korva

// Defined by the module; the name audioModule() looks up.
extern "C" Q_DECL_EXPORT const korva::AudioModule* korva_audio_module();
