#pragma once

#include "platform/audio_player.h"

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace korva {

// QtMultimedia playback: a QMediaPlayer on its own QAudioOutput; loops use QMediaPlayer::Infinite.
class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    void setVolume(float volume) override;
    QCoro::Task<bool> play(Source source, bool loop) override;
    QCoro::Task<> stop() override;
    void release() override;

    // How long a source may take to start sounding before it counts as unplayable.
    static constexpr std::chrono::seconds startLimit{5};

private:
    struct Start;
    void settle(bool playing);
    void onStateOrStatus();
    void onError();

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    std::shared_ptr<Start> m_start; // the play() waiting for its outcome, if any
    bool m_sounding = false;
};

} // namespace korva
