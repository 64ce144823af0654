#pragma once

#include "platform/audio_player.h"
#include "play_watch.h"
#include "sink_worker.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace korva {

class AudioOutput;

// Plays PCM from memory through a QAudioSink on the audio thread, and checks that the output
// really consumes it (PlayWatch): audible() once the output has taken its first 200 ms, a failure
// when it stops consuming for a second or reports an error. While it should sound it follows the
// default device and tries again every 2 s after a failure; a one-off sound gives up once it is
// 10 s old. Only a loop (the siren) tells the output whether sound works: a preview or a tone
// that plays says nothing about the siren's own sink.
class PcmAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit PcmAudioPlayer(AudioOutput& output);
    ~PcmAudioPlayer() override;

    void setVolume(float) override {} // alarms always play at full volume
    QCoro::Task<bool> play(Source source, bool loop) override;
    QCoro::Task<> stop() override;
    void release() override;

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
    // Stops for good: the output is closing.
    void shutDown();
    // Gives up a one-off sound that could not be heard in time.
    void drop();
    qint64 nowMs() const { return m_clock.elapsed(); }

    QPointer<AudioOutput> m_output;
    SinkWorker* m_worker; // lives on the audio thread; null once the output closed
    std::shared_ptr<const PcmSound> m_sound;
    bool m_loop = false;
    bool m_wanted = false; // it should be sounding now
    bool m_audible = false;
    bool m_failing = false;
    bool m_startPending = false; // the worker has not yet answered the last start
    quint64 m_play = 0;          // moves on at every (re)start and stop; older reports are ignored
    qint64 m_position = 0;
    QByteArray m_device;
    QElapsedTimer m_clock;
    PlayWatch m_watch;
    QElapsedTimer m_sinceOpen;
    QElapsedTimer m_sinceStart;
    QTimer m_watchdog;
};

} // namespace korva
