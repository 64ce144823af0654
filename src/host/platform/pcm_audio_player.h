#pragma once

#include "platform/audio_player.h"
#include "sink_worker.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace korva {

class AudioOutput;

// Plays PCM from memory through a QAudioSink on the audio thread, and checks that the output
// really consumes it: audible() once the first samples went, a failure reported to the output when
// it stops consuming for a second or reports an error. While it should sound it follows the
// default device and tries again every 2 s after a failure.
class PcmAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit PcmAudioPlayer(AudioOutput& output);
    ~PcmAudioPlayer() override;

    void setVolume(float) override {} // alarms always play at full volume
    QCoro::Task<bool> play(Source source, bool loop) override;
    QCoro::Task<> stop() override;
    void release() override;

    static constexpr int stallLimitMs = 1000;
    static constexpr int retryEveryMs = 2000;
    // A start the audio thread has not answered in this time means the thread is stuck.
    static constexpr int startAnswerMs = 1500;

private:
    void open();
    void halt();
    void onReport(const SinkWorker::Report& report);
    void onWatchdog();
    void onDevicesChanged();
    void fail(const QString& reason);
    void makeWorker();

    QPointer<AudioOutput> m_output;
    SinkWorker* m_worker; // lives on the audio thread
    std::shared_ptr<const PcmSound> m_sound;
    bool m_loop = false;
    bool m_wanted = false; // it should be sounding now
    bool m_audible = false;
    bool m_failing = false;
    bool m_startPending = false; // the worker has not yet answered the last start
    quint64 m_play = 0;          // moves on at every (re)start and stop; older reports are ignored
    qint64 m_position = 0;
    qint64 m_processedUs = -1;
    QByteArray m_device;
    QElapsedTimer m_sinceAdvance;
    QElapsedTimer m_sinceOpen;
    QElapsedTimer m_sinceStart;
    QTimer m_watchdog;
};

} // namespace korva
