#include "audio_module.h"

#ifdef KORVA_AUDIO_MODULE
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#endif

namespace korva {

#ifdef KORVA_AUDIO_MODULE
namespace {
Q_LOGGING_CATEGORY(lcAudioModule, "korva.audio")

struct Loaded {
    const AudioModule* module = nullptr;
    QString error;
};

Loaded load() {
    // Beside the executable in the build tree, in lib/korva/modules once installed.
    const QDir bin(QCoreApplication::applicationDirPath());
    QString path;
    for (const QString& candidate :
         {bin.filePath(QStringLiteral("libkorva-audio.so")),
          bin.filePath(QStringLiteral("../lib/korva/modules/libkorva-audio.so"))}) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    Loaded loaded;
    if (path.isEmpty()) {
        loaded.error =
            QCoreApplication::translate("korva::AudioModule", "libkorva-audio.so não encontrado em %1")
                .arg(QDir::toNativeSeparators(bin.absolutePath()));
    } else {
        // Never unloaded: the objects it made live until the process ends. Every symbol is bound
        // now, so a module that does not fit this executable fails here and not at a first sound.
        auto* library = new QLibrary(path);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        using Entry = const AudioModule* (*)();
        if (const auto entry = reinterpret_cast<Entry>(library->resolve("korva_audio_module")))
            loaded.module = entry();
        else
            loaded.error = library->errorString();
    }
    if (!loaded.module)
        qCCritical(lcAudioModule).noquote() << "sound module:" << loaded.error;
    return loaded;
}
} // namespace

const AudioModule* audioModule(QString* error) {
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
