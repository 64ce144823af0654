#include "host_platform.h"

#include "audio_output.h"
#include "desktop_notifier.h"
#include "no_haptics.h"
#include "platform/clock.h"
#include "platform/output_level.h"
#include "qt_system_beep.h"

#ifdef Q_OS_WIN
#include "windows_output_level.h"
#elif defined(Q_OS_LINUX)
#include "pulse_output_level.h"
#endif

namespace korva {

namespace {

#ifdef Q_OS_WIN
using SystemOutputLevel = WindowsOutputLevel;
#elif defined(Q_OS_LINUX)
using SystemOutputLevel = PulseOutputLevel;
#endif

void closeOutput(AudioOutput& output) {
    output.close();
}

#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
void closeLevel(SystemOutputLevel& level) {
#ifdef Q_OS_LINUX
    level.close();
#else
    Q_UNUSED(level);
#endif
}
#endif

// The sound output, made at its first use or when the host says so.
class DeferredAudioOutput : public AudioPlayerFactory {
public:
    AudioOutput& output() const {
        if (!m_output) {
            m_output = std::make_unique<AudioOutput>();
            connect(m_output.get(), &AudioPlayerFactory::outputProblemChanged, this,
                    &AudioPlayerFactory::outputProblemChanged);
            // What was reported before (nothing) may be wrong now.
            QMetaObject::invokeMethod(const_cast<DeferredAudioOutput*>(this),
                                      &AudioPlayerFactory::outputProblemChanged, Qt::QueuedConnection);
        }
        return *m_output;
    }
    AudioOutput* made() const { return m_output.get(); }

    std::unique_ptr<AudioPlayer> create() override { return output().create(); }
    QCoro::Task<QString> prepare(QString filePath) override { return output().prepare(std::move(filePath)); }
    bool isDecoded(const QString& filePath) const override { return output().isDecoded(filePath); }
    void keepDecodedOnly(const QStringList& filePaths) override { output().keepDecodedOnly(filePaths); }
    QString outputProblem() const override { return m_output ? m_output->outputProblem() : QString(); }

private:
    mutable std::unique_ptr<AudioOutput> m_output;
};

#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
// The sound server's mute and volume, unknown until the host starts watching them.
class DeferredOutputLevel : public OutputLevel {
public:
    void start() {
        if (m_level)
            return;
        m_level = std::make_unique<SystemOutputLevel>();
        connect(m_level.get(), &OutputLevel::changed, this, &OutputLevel::changed);
        Q_EMIT changed();
    }
    SystemOutputLevel* made() const { return m_level.get(); }

    State state() const override { return m_level ? m_level->state() : State{}; }

private:
    std::unique_ptr<SystemOutputLevel> m_level;
};
#endif

} // namespace

Platform createHostPlatform(AudioStart audioStart) {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    if (audioStart == AudioStart::Deferred)
        platform.audio = std::make_shared<DeferredAudioOutput>();
    else
        platform.audio = std::make_shared<AudioOutput>();
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = std::make_shared<DesktopNotifier>();
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    if (audioStart == AudioStart::Deferred)
        platform.outputLevel = std::make_shared<DeferredOutputLevel>();
    else
        platform.outputLevel = std::make_shared<SystemOutputLevel>();
#endif
    return platform;
}

void startDeferredAudio(const Platform& platform) {
    if (auto* deferred = dynamic_cast<DeferredAudioOutput*>(platform.audio.get()))
        deferred->output();
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    if (auto* deferred = dynamic_cast<DeferredOutputLevel*>(platform.outputLevel.get()))
        deferred->start();
#endif
}

void closeHostPlatform(const Platform& platform) {
    if (auto* output = dynamic_cast<AudioOutput*>(platform.audio.get()))
        closeOutput(*output);
    else if (auto* deferred = dynamic_cast<DeferredAudioOutput*>(platform.audio.get());
             deferred && deferred->made())
        closeOutput(*deferred->made());
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    if (auto* level = dynamic_cast<SystemOutputLevel*>(platform.outputLevel.get()))
        closeLevel(*level);
    else if (auto* deferred = dynamic_cast<DeferredOutputLevel*>(platform.outputLevel.get());
             deferred && deferred->made())
        closeLevel(*deferred->made());
#endif
}

} // namespace korva
