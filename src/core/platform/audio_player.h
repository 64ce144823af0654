#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace korva {

// One sound output: plays a file or the built-in siren once or endlessly. Implemented by the host
// (QtMultimedia) and by fakes in tests.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // What to play: a file on disk, or a sound compiled into the application (the siren unless
    // another resource is named).
    struct Source {
        QString filePath; // empty: a built-in sound
        QString resource; // the built-in sound's Qt resource path; empty: the siren

        static Source builtInSiren() { return {}; }
        static Source builtIn(QString resourcePath) { return {QString(), std::move(resourcePath)}; }
        static Source file(QString path) { return {std::move(path), QString()}; }
        bool isBuiltInSiren() const { return filePath.isEmpty() && resource.isEmpty(); }
        bool isBuiltIn() const { return filePath.isEmpty(); }
        // The built-in sound's resource path.
        QString builtInResource() const { return resource.isEmpty() ? builtInSirenResource() : resource; }
    };

    // The built-in siren as a Qt resource path ("qrc:" + this as a URL).
    static QString builtInSirenResource() { return QStringLiteral(":/audios/sirene_ocorrencia.wav"); }
    // The tone of a lost server connection: short, falling, and unlike the siren.
    static QString connectionLostResource() { return QStringLiteral(":/audios/conexao_perdida.wav"); }

    using QObject::QObject;

    // 0.0 (silent) to 1.0 (full).
    virtual void setVolume(float volume) = 0;
    // Starts playback, once or repeated without end. True once the sound is playing; false when the
    // source cannot be played. Never throws.
    virtual QCoro::Task<bool> play(Source source, bool loop) = 0;
    // Stops playback. A real device may take long or never answer: callers bound the wait.
    virtual QCoro::Task<> stop() = 0;
    // Frees the decoder and the output device; the player may be reused afterwards.
    virtual void release() = 0;

Q_SIGNALS:
    // Playback ended by itself: a single play completed, or a started playback failed.
    void finished();
};

// Creates independent players (the siren loop and each preview have their own).
class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    virtual std::unique_ptr<AudioPlayer> create() = 0;
};

} // namespace korva
