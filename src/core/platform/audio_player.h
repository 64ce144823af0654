#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    // Starts playback, once or repeated without end. True once the sound is decoded and handed to
    // the output; false when the source cannot be played. Whether it is really heard is told by
    // audible() and by the factory's outputProblem(). Never throws.
    virtual QCoro::Task<bool> play(Source source, bool loop) = 0;
    // Stops playback. A real device may take long or never answer: callers bound the wait.
    virtual QCoro::Task<> stop() = 0;
    // Frees the decoder and the output device; the player may be reused afterwards.
    virtual void release() = 0;

Q_SIGNALS:
    // Playback ended by itself: a single play completed, or a started playback failed.
    void finished();
    // The output has consumed the first samples of this play: the sound is leaving the console.
    void audible();
};

// Creates independent players (the siren loop and each preview have their own) and watches the
// output they share.
class AudioPlayerFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::unique_ptr<AudioPlayer> create() = 0;
    // Decodes a sound file ahead of its first play (kept decoded until the file changes): empty when
    // it can be played, else the reason it cannot, for the operator.
    virtual QCoro::Task<QString> prepare(QString filePath) = 0;
    // Whether play() of this file answers without decoding it first (decoded, or known to be
    // unplayable, and unchanged since). A factory that never decodes ahead has nothing to wait for.
    virtual bool isDecoded(const QString& filePath) const {
        Q_UNUSED(filePath);
        return true;
    }
    // Decoded sounds are kept for these files only (besides the built-in ones and the file decoded
    // last): the memory of sounds no longer chosen goes.
    virtual void keepDecodedOnly(const QStringList& filePaths) { Q_UNUSED(filePaths); }
    // Why no sound can leave the console now (no output device, an output that fails or stopped
    // consuming samples), for the operator; empty while sound works.
    virtual QString outputProblem() const = 0;

Q_SIGNALS:
    void outputProblemChanged();
};

} // namespace korva
