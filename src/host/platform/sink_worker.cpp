/*
 * Plays in-memory PCM through QAudioSink on an audio thread. PcmReader feeds the sink from a
 * shared PcmSound, wrapping at the end when looping. SinkWorker owns one reader and sink at a
 * time, is started and stopped by queued calls, and emits a Report every 100 ms tagged with the
 * start() it belongs to. Stopped outputs are not destroyed in place: they go to the thread's
 * SinkGraveyard, which registers itself in a thread-local pointer and destroys them later from a
 * queued call of its own.
 */
#include "sink_worker.h"

#include <algorithm>
#include <cstring>

namespace korva {

namespace {
// One graveyard per thread, set by its constructor and cleared by its destructor; null where none
// exists.
thread_local SinkGraveyard* t_graveyard = nullptr;
} // namespace

PcmReader::PcmReader(std::shared_ptr<const PcmSound> sound, bool loop, qint64 offset, QObject* parent)
    : QIODevice(parent)
    , m_sound(std::move(sound))
    , m_loop(loop)
    , m_position(m_sound->data.isEmpty() ? 0 : offset % m_sound->data.size()) {
    // Restarted at a frame boundary, whatever the offset.
    m_position -= m_position % std::max(1, m_sound->format.bytesPerFrame());
}

qint64 PcmReader::bytesAvailable() const {
    const qint64 left = m_sound->data.size() - m_position;
    // A looping reader never runs dry, so it always advertises a whole sound's length.
    return (m_loop ? m_sound->data.size() : left) + QIODevice::bytesAvailable();
}

bool PcmReader::atEnd() const {
    return !m_loop && m_position >= m_sound->data.size();
}

qint64 PcmReader::readData(char* data, qint64 maxSize) {
    const QByteArray& pcm = m_sound->data;
    // An empty sound yields nothing, even when looping; otherwise the copy loop below could never
    // advance.
    if (pcm.isEmpty())
        return 0;
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_position >= pcm.size()) {
            if (!m_loop)
                break;
            m_position = 0;
        }
        // Each pass copies up to the end of the sound: 6,000 bytes asked at position 3,000 of
        // 4,000 copy 1,000, wrap, copy 4,000, wrap, copy 1,000.
        const qint64 chunk = std::min(maxSize - copied, qint64(pcm.size()) - m_position);
        std::memcpy(data + copied, pcm.constData() + m_position, size_t(chunk));
        copied += chunk;
        m_position += chunk;
    }
    return copied;
}

SinkGraveyard::SinkGraveyard() {
    t_graveyard = this;
}

SinkGraveyard::~SinkGraveyard() {
    clear();
    t_graveyard = nullptr;
}

SinkGraveyard* SinkGraveyard::current() {
    return t_graveyard;
}

void SinkGraveyard::bury(SinkOutput output) {
    m_buried.push_back(std::move(output));
    // Only the first burial since the last clear() queues one; later burials wait for that same
    // call.
    if (std::exchange(m_scheduled, true))
        return;
    QMetaObject::invokeMethod(this, &SinkGraveyard::clear, Qt::QueuedConnection);
}

void SinkGraveyard::clear() {
    // Reset first, so a burial made while clearing queues a fresh clear().
    m_scheduled = false;
    // A sink's destructor may run this again: the outer call goes on with what was added.
    if (m_clearing)
        return;
    m_clearing = true;
    while (!m_buried.empty()) {
        // Moved out and popped before it dies at the end of the turn, so a destructor that buries
        // more or re-enters clear() meets a consistent deque.
        const SinkOutput dead = std::move(m_buried.front());
        m_buried.pop_front();
    }
    m_clearing = false;
}

SinkWorker::SinkWorker(QObject* parent)
    : QObject(parent)
    , m_reports(this) {
    m_reports.setInterval(100);
    connect(&m_reports, &QTimer::timeout, this, &SinkWorker::sendReport);
}

SinkWorker::~SinkWorker() {
    stop();
}

void SinkWorker::dispose(SinkWorker* worker) {
    // Queued to the worker's own thread: the delete runs after calls already queued to it and from
    // the event loop, not inside another call; the destructor stops the output.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::QueuedConnection);
}

void SinkWorker::start(quint64 play, std::shared_ptr<const PcmSound> sound, bool loop, qint64 offset,
                       QAudioDevice device) {
    // Any earlier output is stopped and buried first, so one sink plays at a time.
    stop();
    m_play = play;
    m_output.reader = std::make_unique<PcmReader>(sound, loop, offset);
    m_output.reader->open(QIODevice::ReadOnly);
    m_output.sink = std::make_unique<QAudioSink>(device, sound->format);
    // 150 ms in the sound's format: at 48 kHz stereo 16-bit (4 bytes a frame) that is 7,200
    // frames, 28,800 bytes.
    m_output.sink->setBufferSize(sound->format.bytesForDuration(bufferUs));
    m_output.sink->setVolume(1.0);
    m_output.sink->start(m_output.reader.get());
    m_reports.start();
    // The first report goes out at once, so the new play id shows without waiting 100 ms.
    sendReport();
}

void SinkWorker::stop() {
    m_reports.stop();
    if (!m_output.sink)
        return;
    // Silent at once; destroyed later (see SinkGraveyard).
    m_output.sink->stop();
    // m_output is left empty before burial, so sendReport() and a later stop() see no sink.
    SinkOutput done = std::exchange(m_output, {});
    if (SinkGraveyard* graveyard = SinkGraveyard::current())
        graveyard->bury(std::move(done));
    // Otherwise no event loop runs on this thread any more: nothing can re-enter here.
}

void SinkWorker::sendReport() {
    Report now;
    now.play = m_play;
    if (m_output.sink) {
        // Without a sink the report keeps its default values but still carries the current play
        // id.
        now.processedUs = m_output.sink->processedUSecs();
        now.state = m_output.sink->state();
        now.error = m_output.sink->error();
    }
    if (m_output.reader)
        now.position = m_output.reader->position();
    Q_EMIT report(now);
}

} // namespace korva
