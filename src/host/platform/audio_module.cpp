/*
 * Returns the sound module's entry-point table: loaded from libkorva-audio.so and cached when
 * KORVA_MODULES is set, otherwise taken from the linked-in entry.
 */
#include "audio_module.h"

#ifdef KORVA_MODULES
#include "platform/modules.h"
#endif

namespace korva {

#ifdef KORVA_MODULES
namespace {
struct Loaded {
    const AudioModule* module = nullptr;
    QString error;
};

Loaded load() {
    Loaded loaded;
    using Entry = const AudioModule* (*)();
    if (const auto entry = reinterpret_cast<Entry>(
            resolveModuleEntry(QStringLiteral("libkorva-audio.so"), "korva_audio_module", &loaded.error)))
        loaded.module = entry();
    return loaded;
}
} // namespace

const AudioModule* audioModule(QString* error) {
    // Loaded once on the first call; a failed load is kept, so later calls repeat its error
    // without retrying.
    static const Loaded loaded = load();
    if (error)
        *error = loaded.error;
    return loaded.module;
}
#else
const AudioModule* audioModule(QString* error) {
    if (error)
        error->clear();
    return korva_audio_module();
}
#endif

} // namespace korva
