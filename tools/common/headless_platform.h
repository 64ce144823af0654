#pragma once

#include "platform/audio_player.h"
#include "platform/notifier.h"
#include "platform/platform.h"

#include <memory>

namespace korva::tools {

class HeadlessAudio;

// A sound output without a device (simulations run on machines without one): it plays at once and
// keeps only what a report needs, so hours of sirens cost no memory.
class HeadlessAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit HeadlessAudioPlayer(std::shared_ptr<HeadlessAudio> audio)
        : m_audio(std::move(audio)) {}
    ~HeadlessAudioPlayer() override;

    void setVolume(float) override {}
    QCoro::Task<bool> play(Source source, bool loop) override;
    QCoro::Task<> stop() override;
    void release() override;

private:
    void setLooping(bool looping);
    std::shared_ptr<HeadlessAudio> m_audio;
    bool m_looping = false;
};

class HeadlessAudio : public AudioPlayerFactory, public std::enable_shared_from_this<HeadlessAudio> {
    Q_OBJECT
public:
    std::unique_ptr<AudioPlayer> create() override;
    QCoro::Task<QString> prepare(QString) override { co_return QString(); }
    QString outputProblem() const override { return {}; }

    int sirenStarts = 0; // looping plays of the siren (built-in or a file)
    int loopsSounding = 0;
};

// Counts what would be shown; the desktop's notification service is not part of a simulation.
class HeadlessNotifier : public Notifier {
public:
    bool initialize() override { return true; }
    void show(int, const QString&, const QString&) override { ++shown; }
    void cancel(int) override { ++cancelled; }
    void requestAttention() override {}

    int shown = 0;
    int cancelled = 0;
};

// The real clock, beep and haptics of the desktop host; the audio and notifier above.
struct HeadlessPlatform {
    std::shared_ptr<HeadlessAudio> audio = std::make_shared<HeadlessAudio>();
    std::shared_ptr<HeadlessNotifier> notifier = std::make_shared<HeadlessNotifier>();

    Platform platform() const;
};

} // namespace korva::tools
