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
    bool isDecoded(const QString& filePath) const override;
    void keepDecodedOnly(const QStringList& filePaths) override;
    QString outputProblem() const override;

    // The console is closing: every player falls silent and the audio thread ends (waited for at
    // most 2 s, a sound server that hangs must not hold the exit). Nothing plays afterwards.
    void close();
    bool closed() const { return m_closed; }

    // For the players.
    QThread* audioThread() { return m_thread; }
    // The audio thread no longer answers (Qt 6.4's PulseAudio sink waits without end for a stream
    // that failed while it was opened): a new thread takes over and the stuck one is left alone.
    // False while too many are stuck; one that comes back after all gives its place back.
    bool replaceAudioThread();
    int stuckThreads() const { return m_stuckThreads; }
    SoundLibrary& library() { return *m_library; }
    QAudioDevice defaultDevice() const { return m_default; }
    // The siren's output failed or stalled while it should sound / consumes samples again. Only the
    // siren's player reports: a preview that plays proves nothing about the siren's sink.
    void reportFailure(const QString& reason);
    void reportWorking();

    // Qt 6.4 does not tell when a PulseAudio device goes away, nor when the default changes
    // between existing ones: the list is read this often as well.
    static constexpr std::chrono::milliseconds devicePoll{500};
    static constexpr int maxStuckThreads = 4;

Q_SIGNALS:
    // The devices or the default device changed: players that should sound move to the default.
    void devicesChanged();
    // close() has begun: players stop for good.
    void closing();

private:
    void refreshDevices();
    void setFailure(const QString& reason);
    QThread* startThread();
    void abandonStuck(QThread* thread);

    QThread* m_thread;
    int m_stuckThreads = 0;
    std::unique_ptr<SoundLibrary> m_library;
    QMediaDevices* m_devices;
    QTimer m_devicePoll;
    QAudioDevice m_default;
    QByteArrayList m_deviceIds;
    QString m_problem;
    QString m_failure;
    bool m_closed = false;
};

} // namespace korva
