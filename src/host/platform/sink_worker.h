#pragma once

#include "pcm_sound.h"

#include <QAudio>
#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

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

// A sink and the reader it pulls from; the sink, declared last, goes first.
struct SinkOutput {
    std::unique_ptr<PcmReader> reader;
    std::unique_ptr<QAudioSink> sink;
};

// Where an audio thread destroys the sinks it is done with. Qt 6.4's PulseAudio sink runs the
// thread's pending events in its destructor: destroyed inside a worker's call, a queued delete of that
// worker would run under it; destroyed by deleteLater or with a parent, a delete that runs in there
// destroys it a second time. So sinks have no parent and are destroyed here,
// one at a time, from a call of their own.
class SinkGraveyard : public QObject {
    Q_OBJECT
public:
    // Becomes the current thread's until destroyed.
    SinkGraveyard();
    ~SinkGraveyard() override;
    static SinkGraveyard* current();

    // Destroyed from this thread's event loop, on a later turn.
    void bury(SinkOutput output);
    // Destroys every sink handed over, also those handed over meanwhile.
    void clear();

private:
    std::deque<SinkOutput> m_buried;
    bool m_clearing = false;
    bool m_scheduled = false;
};

// One QAudioSink and its reader, on the audio thread: a stuck sound server or a busy window never
// holds the other up. It reports what the output does every 100 ms. Created on any thread and moved
// to the audio thread; deleted only there, through dispose().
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
    // Stops the worker and deletes it on its own thread, after what was queued for it. Never
    // deleteLater(): it would run inside a sink's destructor.
    static void dispose(SinkWorker* worker);

    // The output's own buffer: small, so a stop, a stall or a lost device shows within a fraction of a
    // second.
    static constexpr qint64 bufferUs = 150'000;

Q_SIGNALS:
    void report(korva::SinkWorker::Report report);

private:
    void sendReport();

    SinkOutput m_output;
    quint64 m_play = 0;
    QTimer m_reports;
};

} // namespace korva

Q_DECLARE_METATYPE(korva::SinkWorker::Report)
