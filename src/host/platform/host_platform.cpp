/*
 * Builds the host's Platform: system clock, sound output, beep, no haptics, desktop notifier and,
 * on Windows and Linux, an output level. With a deferred start, the output and level are wrappers
 * that make the real objects when startDeferredAudio runs or, for the output, at its first use. A
 * module that cannot load yields an output that plays nothing and reports why. closeHostPlatform
 * closes only what was made, through the module that made it.
 */
#include "host_platform.h"

#include "audio_module.h"
#include "desktop_notifier.h"
#include "no_haptics.h"
#include "platform/audio_player.h"
#include "platform/clock.h"
#include "platform/output_level.h"
#include "qt_system_beep.h"

#ifdef Q_OS_WIN
#include "windows_output_level.h"
#endif

namespace korva {

namespace {

// Where the sound module cannot be loaded (a broken installation): nothing plays, and the operator
// is told why.
class UnavailablePlayer : public AudioPlayer {
public:
    void setVolume(float) override {}
    QCoro::Task<bool> play(Source, bool) override { co_return false; }
    QCoro::Task<> stop() override { co_return; }
    void release() override {}
};

class UnavailableAudioOutput : public AudioPlayerFactory {
public:
    // The loader's error becomes the text returned by both prepare and outputProblem, so every
    // preparation reports it.
    explicit UnavailableAudioOutput(QString reason)
        : m_problem(tr("O módulo de som não pôde ser carregado: %1").arg(reason)) {}
    std::unique_ptr<AudioPlayer> create() override { return std::make_unique<UnavailablePlayer>(); }
    QCoro::Task<QString> prepare(QString) override { co_return m_problem; }
    QString outputProblem() const override { return m_problem; }

private:
    QString m_problem;
};

// The module's sound output, closed through the module.
std::shared_ptr<AudioPlayerFactory> makeOutput() {
    QString error;
    const AudioModule* module = audioModule(&error);
    if (!module)
        return std::make_shared<UnavailableAudioOutput>(error);
    return std::shared_ptr<AudioPlayerFactory>(module->makeOutput());
}

void closeOutput(AudioPlayerFactory& output) {
    // This output came from no module, so there is nothing to close.
    if (dynamic_cast<UnavailableAudioOutput*>(&output))
        return;
    // The module is already cached here, since the output came from makeOutput.
    if (const AudioModule* module = audioModule())
        module->closeOutput(output);
}

#ifdef Q_OS_WIN
std::shared_ptr<OutputLevel> makeLevel() {
    return std::make_shared<WindowsOutputLevel>();
}
// WindowsOutputLevel is made directly, not by the module, so closing needs nothing here.
void closeLevel(OutputLevel&) {}
#else
std::shared_ptr<OutputLevel> makeLevel() {
    const AudioModule* module = audioModule();
    // Null when the module is missing or has no level entry; the platform then has no level.
    if (!module || !module->makeLevel)
        return nullptr;
    return std::shared_ptr<OutputLevel>(module->makeLevel());
}
void closeLevel(OutputLevel& level) {
    if (const AudioModule* module = audioModule(); module && module->closeLevel)
        module->closeLevel(level);
}
#endif

// The sound output, made at its first use or when the host says so.
class DeferredAudioOutput : public AudioPlayerFactory {
public:
    AudioPlayerFactory& output() const {
        // Made on the first call of any forwarding method, const ones included, hence the mutable
        // member.
        if (!m_output) {
            m_output = makeOutput();
            // Forwards later problem changes; the queued emit then has listeners reread the
            // problem, which read empty before the output existed.
            connect(m_output.get(), &AudioPlayerFactory::outputProblemChanged, this,
                    &AudioPlayerFactory::outputProblemChanged);
            // What was reported before (nothing) may be wrong now.
            QMetaObject::invokeMethod(const_cast<DeferredAudioOutput*>(this),
                                      &AudioPlayerFactory::outputProblemChanged, Qt::QueuedConnection);
        }
        return *m_output;
    }
    AudioPlayerFactory* made() const { return m_output.get(); }

    std::unique_ptr<AudioPlayer> create() override { return output().create(); }
    QCoro::Task<QString> prepare(QString filePath) override { return output().prepare(std::move(filePath)); }
    bool isDecoded(const QString& filePath) const override { return output().isDecoded(filePath); }
    void keepDecodedOnly(const QStringList& filePaths) override { output().keepDecodedOnly(filePaths); }
    // Empty until made: asking for the problem does not create the output.
    QString outputProblem() const override { return m_output ? m_output->outputProblem() : QString(); }

private:
    mutable std::shared_ptr<AudioPlayerFactory> m_output;
};

// The sound server's mute and volume, unknown until the host starts watching them.
class DeferredOutputLevel : public OutputLevel {
public:
    // Runs once; a later call returns at once even if no level could be made.
    void start() {
        if (m_started)
            return;
        m_started = true;
        m_level = makeLevel();
        if (!m_level)
            return;
        connect(m_level.get(), &OutputLevel::changed, this, &OutputLevel::changed);
        Q_EMIT changed();
    }
    OutputLevel* made() const { return m_level.get(); }

    State state() const override { return m_level ? m_level->state() : State{}; }

private:
    bool m_started = false;
    std::shared_ptr<OutputLevel> m_level;
};

} // namespace

Platform createHostPlatform(AudioStart audioStart) {
    Platform platform;
    // The system clock is process-wide and never deleted.
    platform.clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    if (audioStart == AudioStart::Deferred)
        platform.audio = std::make_shared<DeferredAudioOutput>();
    else
        platform.audio = makeOutput();
    platform.beep = std::make_shared<QtSystemBeep>();
    platform.haptics = std::make_shared<NoHaptics>();
    platform.notifier = std::make_shared<DesktopNotifier>();
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    if (audioStart == AudioStart::Deferred)
        platform.outputLevel = std::make_shared<DeferredOutputLevel>();
    else
        platform.outputLevel = makeLevel();
#endif
    return platform;
}

void startDeferredAudio(const Platform& platform) {
    // output() makes the real output, which is the step that loads the sound module.
    if (auto* deferred = dynamic_cast<DeferredAudioOutput*>(platform.audio.get()))
        deferred->output();
    if (auto* deferred = dynamic_cast<DeferredOutputLevel*>(platform.outputLevel.get()))
        deferred->start();
}

void closeHostPlatform(const Platform& platform) {
    // A deferred output never made is left alone, so closing does not load the module at exit.
    if (auto* deferred = dynamic_cast<DeferredAudioOutput*>(platform.audio.get())) {
        if (deferred->made())
            closeOutput(*deferred->made());
    } else if (platform.audio) {
        closeOutput(*platform.audio);
    }
    // Likewise a level never started is not made just to be closed.
    if (auto* deferred = dynamic_cast<DeferredOutputLevel*>(platform.outputLevel.get())) {
        if (deferred->made())
            closeLevel(*deferred->made());
    } else if (platform.outputLevel) {
        closeLevel(*platform.outputLevel);
    }
}

} // namespace korva
