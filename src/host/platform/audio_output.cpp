#include "audio_output.h"

#include "pcm_audio_player.h"
#include "sink_worker.h"
#include "sound_library.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

#ifdef Q_OS_WIN
#include "win32/com_apartment.h"
#endif

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcOutput, "korva.audio")

// Threads that never came back from a sound server: never deleted (a running QThread must not
// be), kept reachable for the rest of the process.
QList<QThread*>& abandonedThreads() {
    static auto* threads = new QList<QThread*>;
    return *threads;
}

void abandon(QThread* thread) {
    thread->quit();
    abandonedThreads().append(thread);
}

// The audio thread's sinks live and die on it: what was queued before the quit still runs (the
// players' last stops), then the sinks stopped meanwhile are destroyed while the thread still exists.
class AudioThread : public QThread {
protected:
    void run() override {
        SinkGraveyard graveyard;
        exec();
        QCoreApplication::sendPostedEvents();
        graveyard.clear();
    }
};
} // namespace

AudioOutput::AudioOutput()
    : m_thread(startThread())
    , m_library(std::make_unique<SoundLibrary>())
    , m_devices(new QMediaDevices(this))
    , m_devicePoll(this) {
    qRegisterMetaType<korva::SinkWorker::Report>();
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioOutput::refreshDevices);
    connect(&m_devicePoll, &QTimer::timeout, this, &AudioOutput::refreshDevices);
    m_devicePoll.start(devicePoll);
    refreshDevices();
    setFailure(QString()); // no device at all is a problem from the start
    if (m_default.isNull())
        qCWarning(lcOutput) << "no sound output device";
}

AudioOutput::~AudioOutput() {
    close();
}

void AudioOutput::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_devicePoll.stop();
    Q_EMIT closing();
    // The players' stops queued by closing() still run on the thread after this.
    m_thread->quit();
    // A sound server that hangs must not hold the console's exit.
    if (m_thread->wait(2000)) {
        delete m_thread;
    } else {
        qCWarning(lcOutput) << "the audio thread did not end within 2 s";
        abandon(m_thread);
    }
    m_thread = nullptr;
}

QThread* AudioOutput::startThread() {
    auto* thread = new AudioThread;
    thread->setObjectName(QStringLiteral("korva-audio"));
#ifdef Q_OS_WIN
    // WASAPI needs COM on the thread that opens the device.
    connect(thread, &QThread::started, [] { static thread_local win32::ComApartment com; });
#endif
    thread->start(QThread::TimeCriticalPriority);
    return thread;
}

bool AudioOutput::replaceAudioThread() {
    if (m_closed || m_stuckThreads >= maxStuckThreads)
        return false;
    ++m_stuckThreads;
    qCWarning(lcOutput) << "the audio thread does not answer; a new one takes over";
    abandonStuck(std::exchange(m_thread, startThread()));
    return true;
}

void AudioOutput::abandonStuck(QThread* thread) {
    abandon(thread);
    // The sound server may answer after all: then the thread ends and its place is free again.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (!thread->wait(1000))
            return;
        abandonedThreads().removeOne(thread);
        delete thread;
        m_stuckThreads = std::max(0, m_stuckThreads - 1);
        qCInfo(lcOutput) << "a stuck audio thread came back";
    });
}

std::unique_ptr<AudioPlayer> AudioOutput::create() {
    return std::make_unique<PcmAudioPlayer>(*this);
}

QCoro::Task<QString> AudioOutput::prepare(QString filePath) {
    const SoundLibrary::Loaded loaded = co_await m_library->load(AudioPlayer::Source::file(filePath));
    QString problem = loaded.problem;
    co_return problem;
}

bool AudioOutput::isDecoded(const QString& filePath) const {
    return m_library->isKnown(filePath);
}

void AudioOutput::keepDecodedOnly(const QStringList& filePaths) {
    m_library->keepOnly(filePaths);
}

QString AudioOutput::outputProblem() const {
    return m_problem;
}

void AudioOutput::refreshDevices() {
    QByteArrayList ids;
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        ids.append(device.id());
    const QAudioDevice now = QMediaDevices::defaultAudioOutput();
    if (ids == m_deviceIds && now.id() == m_default.id())
        return;
    m_deviceIds = ids;
    const bool moved = now.id() != m_default.id();
    m_default = now;
    if (moved) {
        qCInfo(lcOutput).noquote() << "default sound output:"
                                   << (now.isNull() ? QStringLiteral("none") : now.description());
        // A new device gets a fresh chance; the players that should sound prove it again.
        m_failure.clear();
    }
    setFailure(m_failure);
    Q_EMIT devicesChanged();
}

void AudioOutput::reportFailure(const QString& reason) {
    setFailure(reason);
}

void AudioOutput::reportWorking() {
    setFailure(QString());
}

void AudioOutput::setFailure(const QString& reason) {
    m_failure = reason;
    const QString problem = m_default.isNull() ? tr("Nenhuma saída de som encontrada.") : m_failure;
    if (problem == m_problem)
        return;
    m_problem = problem;
    Q_EMIT outputProblemChanged();
}

} // namespace korva
