#pragma once

#include "platform/audio_player.h"

#include <QAudioDevice>
#include <QByteArrayList>
#include <QMediaDevices>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>

namespace korva {

class SoundLibrary;

// The console's sound output: players of PCM in memory on one audio thread, the decoded sounds
// they share, the default device followed as it changes, and whether sound really leaves the
// console (a device exists, and the players' outputs consume samples).
class AudioOutput : public AudioPlayerFactory {
    Q_OBJECT
public:
    AudioOutput();
    ~AudioOutput() override;

    std::unique_ptr<AudioPlayer> create() override;
    QCoro::Task<QString> prepare(QString filePath) override;
    QString outputProblem() const override;

    // For the players.
    QThread* audioThread() { return m_thread; }
    // The audio thread no longer answers (Qt 6.4's PulseAudio sink waits without end for a stream
    // that failed while it was opened): a new thread takes over and the stuck one is left alone.
    // False once too many are stuck: the output counts as failed for the rest of the run.
    bool replaceAudioThread();
    SoundLibrary& library() { return *m_library; }
    QAudioDevice defaultDevice() const { return m_default; }
    // A player's output failed or stalled while it should sound / consumes samples again.
    void reportFailure(const QString& reason);
    void reportWorking();

    // Qt 6.4 does not tell when a PulseAudio device goes away, nor when the default changes
    // between existing ones: the list is read this often as well.
    static constexpr std::chrono::milliseconds devicePoll{500};
    static constexpr int maxStuckThreads = 4;

Q_SIGNALS:
    // The devices or the default device changed: players that should sound move to the default.
    void devicesChanged();

private:
    void refreshDevices();
    void setFailure(const QString& reason);
    QThread* startThread();

    QThread* m_thread;
    int m_stuckThreads = 0;
    std::unique_ptr<SoundLibrary> m_library;
    QMediaDevices* m_devices;
    QTimer m_devicePoll;
    QAudioDevice m_default;
    QByteArrayList m_deviceIds;
    QString m_problem;
    QString m_failure;
};

} // namespace korva
