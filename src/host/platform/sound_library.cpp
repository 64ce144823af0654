/*
 * Loads sounds as shared PCM ready for output and caches them. Built-in resources are read as WAV
 * once and kept for good. decodeFile() decodes a file through QAudioDecoder: its signals and a
 * time limit meet in one Decoding record, whose Latch signal wakes the coroutine. The PCM is then
 * converted to the output format on a pool thread. Decoded files are cached by absolute path, size
 * and modification time, and failures are cached too; dropUnkept() removes every entry outside
 * m_kept when keepOnly() runs or before a new unkept file is stored.
 */
#include "sound_library.h"

#include "services/async.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcSounds, "korva.audio")

// One decoding under way: what came out so far and how it ended.
struct Decoding {
    detail::Latch latch;
    // Set by the first outcome only; every later outcome is ignored.
    bool done = false;
    // Empty on success; any text makes the decoding a failure.
    QString problem;
    PcmSound pcm;
};
} // namespace

QCoro::Task<SoundLibrary::Loaded> SoundLibrary::load(AudioPlayer::Source source) {
    if (source.isBuiltIn())
        co_return builtIn(source.builtInResource());

    const QFileInfo info(source.filePath);
    if (!info.isFile()) {
        Loaded missing{nullptr, tr("O arquivo de som não existe: ") + info.fileName()};
        co_return missing;
    }
    const QString key = info.absoluteFilePath();
    const auto cached = m_files.constFind(key);
    // A hit needs the same size and modification time; a changed file is decoded anew and its
    // entry replaced, refused results included.
    if (cached != m_files.cend() && cached->size == info.size() && cached->modified == info.lastModified()) {
        Loaded known = cached->loaded;
        co_return known;
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    // Tells after the wait whether the library still exists: the cache is touched only then, while
    // the result is returned either way.
    QPointer<SoundLibrary> self(this);
    Loaded loaded = co_await decodeFile(key);
    if (self) {
        // One file besides the kept ones: the one before it is not needed any more.
        if (!m_kept.contains(key))
            dropUnkept();
        m_files.insert(key, FileEntry{size, modified, loaded});
    }
    co_return loaded;
}

void SoundLibrary::keepOnly(const QStringList& filePaths) {
    m_kept.clear();
    for (const QString& path : filePaths)
        m_kept.insert(QFileInfo(path).absoluteFilePath());
    dropUnkept();
}

void SoundLibrary::dropUnkept() {
    // Players still sounding hold their own reference to the PCM.
    for (auto it = m_files.begin(); it != m_files.end();)
        it = m_kept.contains(it.key()) ? std::next(it) : m_files.erase(it);
}

bool SoundLibrary::isKnown(const QString& filePath) const {
    const QFileInfo info(filePath);
    const auto cached = m_files.constFind(info.absoluteFilePath());
    return cached != m_files.cend() && cached->size == info.size() && cached->modified == info.lastModified();
}

SoundLibrary::Loaded SoundLibrary::builtIn(const QString& resource) {
    // A stored built-in is answered from memory; a failed one is not stored and is read again on
    // the next call.
    if (const auto known = m_builtIns.constFind(resource); known != m_builtIns.cend())
        return {*known, QString()};
    QFile file(resource);
    QString why;
    std::optional<PcmSound> pcm;
    if (file.open(QIODevice::ReadOnly))
        pcm = pcmFromWav(file.readAll(), &why);
    else
        why = file.errorString();
    if (!pcm) {
        qCWarning(lcSounds) << "built-in sound" << resource << "cannot be read:" << why;
        return {nullptr, tr("O som interno não pôde ser lido.")};
    }
    // Converted once, on the calling thread, before being stored.
    auto sound = std::make_shared<const PcmSound>(toOutputFormat(*pcm));
    m_builtIns.insert(resource, sound);
    return {sound, QString()};
}

QCoro::Task<SoundLibrary::Loaded> SoundLibrary::decodeFile(QString path) {
    auto decoder = std::make_unique<QAudioDecoder>();
    if (!decoder->isSupported()) {
        Loaded none{nullptr, tr("Este sistema não tem como decodificar arquivos de som.")};
        co_return none;
    }
    // Asked for in the output's format; converted below when the decoder gives another.
    decoder->setAudioFormat(outputFormat());
    decoder->setSource(QUrl::fromLocalFile(path));

    auto decoding = std::make_shared<Decoding>();
    const auto finish = [decoding](QString problem) {
        if (decoding->done)
            return;
        decoding->done = true;
        decoding->problem = std::move(problem);
        Q_EMIT decoding->latch.fired();
    };
    QAudioDecoder* raw = decoder.get();
    // Tied to the latch as context, so these connections end when the Decoding record's latch or
    // the decoder is destroyed.
    QObject::connect(raw, &QAudioDecoder::bufferReady, &decoding->latch, [raw, decoding, finish] {
        const QAudioBuffer buffer = raw->read();
        if (!buffer.isValid() || decoding->done)
            return;
        PcmSound& pcm = decoding->pcm;
        // The first valid buffer fixes the format that every later buffer must match.
        if (!pcm.format.isValid())
            pcm.format = buffer.format();
        if (buffer.format() != pcm.format) {
            finish(tr("O arquivo muda de formato no meio do som."));
            return;
        }
        pcm.data.append(buffer.constData<char>(), buffer.byteCount());
        // The limit is checked after appending, so the PCM can run past maxLength by up to one
        // buffer; keeping that start counts as success.
        if (pcm.durationUs() >= std::chrono::microseconds(maxLength).count()) {
            raw->stop();
            finish(QString());
        }
    });
    // finished, error and the timer all go through finish(), so whichever fires first decides the
    // outcome.
    QObject::connect(raw, &QAudioDecoder::finished, &decoding->latch, [finish] { finish(QString()); });
    QObject::connect(raw, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &decoding->latch,
                     [raw, finish](QAudioDecoder::Error) {
                         finish(tr("O arquivo não pôde ser decodificado: ") + raw->errorString());
                     });
    // Local to the coroutine frame, so it dies when decodeFile() ends.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &decoding->latch,
                     [finish] { finish(tr("A decodificação do arquivo demorou demais.")); });
    limit.start(decodeLimit);
    decoder->start();
    // finish() may already have run inside start(); waiting then would never end.
    if (!decoding->done) {
        auto fired = qCoro(&decoding->latch, &detail::Latch::fired);
        co_await fired;
    }
    // Stops further buffers after an error or a timeout; any still delivered are ignored because
    // done is set.
    decoder->stop();
    // Deleted on a later turn: the decoder may be inside one of its own signals.
    decoder.release()->deleteLater();

    Loaded loaded;
    // A clean finish with no samples still counts as a failure.
    if (decoding->problem.isEmpty() && decoding->pcm.data.isEmpty())
        decoding->problem = tr("O arquivo não contém som.");
    if (decoding->problem.isEmpty()) {
        // Up to a minute of samples resampled: not on the thread that draws the screens.
        QFuture<PcmSound> converting =
            QtConcurrent::run([pcm = std::move(decoding->pcm)] { return toOutputFormat(pcm); });
        PcmSound converted = co_await converting;
        loaded.sound = std::make_shared<const PcmSound>(std::move(converted));
        qCInfo(lcSounds).noquote() << "decoded" << QFileInfo(path).fileName() << "("
                                   << loaded.sound->durationUs() / 1000 << "ms)";
    } else {
        loaded.problem = decoding->problem;
        qCWarning(lcSounds).noquote()
            << "cannot decode" << QFileInfo(path).fileName() << ":" << loaded.problem;
    }
    co_return loaded;
}

} // namespace korva
