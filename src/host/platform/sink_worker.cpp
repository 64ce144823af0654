#include "sink_worker.h"

#include <QAudioSink>

#include <algorithm>
#include <cstring>

namespace korva {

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
    return (m_loop ? m_sound->data.size() : left) + QIODevice::bytesAvailable();
}

bool PcmReader::atEnd() const {
    return !m_loop && m_position >= m_sound->data.size();
}

qint64 PcmReader::readData(char* data, qint64 maxSize) {
    const QByteArray& pcm = m_sound->data;
    if (pcm.isEmpty())
        return 0;
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_position >= pcm.size()) {
            if (!m_loop)
                break;
            m_position = 0;
        }
        const qint64 chunk = std::min(maxSize - copied, qint64(pcm.size()) - m_position);
        std::memcpy(data + copied, pcm.constData() + m_position, size_t(chunk));
        copied += chunk;
        m_position += chunk;
    }
    return copied;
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

void SinkWorker::start(quint64 play, std::shared_ptr<const PcmSound> sound, bool loop, qint64 offset,
                       QAudioDevice device) {
    stop();
    m_play = play;
    m_sink = new QAudioSink(device, sound->format, this);
    // The reader goes with its sink.
    m_reader = new PcmReader(sound, loop, offset, m_sink);
    m_reader->open(QIODevice::ReadOnly);
    m_sink->setBufferSize(sound->format.bytesForDuration(bufferUs));
    m_sink->setVolume(1.0);
    m_sink->start(m_reader);
    m_reports.start();
    sendReport();
}

void SinkWorker::stop() {
    m_reports.stop();
    m_reader = nullptr;
    if (QAudioSink* sink = std::exchange(m_sink, nullptr)) {
        sink->stop();
        // Not deleted here: Qt's PulseAudio sink processes events in its destructor, which would
        // run this worker's next queued start or stop in the middle of this one.
        sink->deleteLater();
    }
}

void SinkWorker::sendReport() {
    Report now;
    now.play = m_play;
    if (m_sink) {
        now.processedUs = m_sink->processedUSecs();
        now.state = m_sink->state();
        now.error = m_sink->error();
    }
    if (m_reader)
        now.position = m_reader->position();
    Q_EMIT report(now);
}

} // namespace korva
