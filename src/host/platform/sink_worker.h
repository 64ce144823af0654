#pragma once

#include "pcm_sound.h"

#include <QAudio>
#include <QAudioDevice>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <memory>

class QAudioSink;

namespace korva {

// PCM from memory as the output reads it: from an offset, once or round and round without a gap.
class PcmReader : public QIODevice {
    Q_OBJECT
public:
    PcmReader(std::shared_ptr<const PcmSound> sound, bool loop, qint64 offset, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    // Where the next read starts (bytes into the sound).
    qint64 position() const { return m_position; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const PcmSound> m_sound;
    bool m_loop;
    qint64 m_position;
};

// One QAudioSink and its reader, on the audio thread: a stuck sound server or a busy window never
// holds the other up. It reports what the output does every 100 ms.
class SinkWorker : public QObject {
    Q_OBJECT
public:
    struct Report {
        quint64 play = 0;       // the start() this report belongs to
        qint64 processedUs = 0; // what the output has consumed
        QAudio::State state = QAudio::StoppedState;
        QAudio::Error error = QAudio::NoError;
        qint64 position = 0; // where the reader stands
    };

    explicit SinkWorker(QObject* parent = nullptr);
    ~SinkWorker() override;

    // Called on the audio thread (queued): plays the sound on the device, from `offset`.
    void start(quint64 play, std::shared_ptr<const PcmSound> sound, bool loop, qint64 offset,
               QAudioDevice device);
    void stop();

    // The output's own buffer: small, so a stop, a stall or a lost device shows within a fraction of a
    // second.
    static constexpr qint64 bufferUs = 150'000;

Q_SIGNALS:
    void report(korva::SinkWorker::Report report);

private:
    void sendReport();

    QAudioSink* m_sink = nullptr;
    PcmReader* m_reader = nullptr;
    quint64 m_play = 0;
    QTimer m_reports;
};

} // namespace korva

Q_DECLARE_METATYPE(korva::SinkWorker::Report)
