/*
 * Drives every sound and notification the console raises for alarms, as one process-wide instance
 * reached through I() after install(). An occurrence starts a looping siren: the chosen file when
 * it is already decoded, otherwise the built-in siren, replaced by the file once a guarded decode
 * succeeds, and the system beep when no player can sound. A generation counter, bumped on each
 * start and stop, lets every suspended step see that it was superseded, and stopped players go to
 * a detached coroutine that owns them until they finish. One-off sounds, the sound test and
 * notifications share a small cache of players. Output problems, audible sirens and shown
 * notifications are written to the AlarmJournal.
 */
#include "services/alert_service.h"

#include "errors.h"
#include "models/payload_values.h"
#include "platform/assets.h"
#include "platform/clock.h"
#include "platform/haptics.h"
#include "platform/notifier.h"
#include "platform/output_level.h"
#include "platform/system_beep.h"
#include "services/alarm_journal.h"
#include "services/async.h"
#include "services/sound_decode_guard.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <array>

namespace korva {

namespace {
// One-off players kept for reuse, one per sound.
constexpr qsizetype kMaxOneOffPlayers = 4;

Q_LOGGING_CATEGORY(lcAlert, "korva.alert")

AlertService* g_instance = nullptr;

// Ends the wait for a stopping player: fired by the stop or by the give-up timer, whichever is first.
struct Stopping {
    // Fired either by stopAndRelease when the player has stopped or by the waiter's give-up timer,
    // whichever comes first.
    detail::Latch latch;
    // Set only by stopAndRelease, so after the latch fires the waiter can tell a real stop from a
    // give-up.
    bool done = false;
};

// Owns the player until it has stopped, however long that takes: a player that hangs is kept alive
// (not deleted under its own suspended stop), only nobody waits for it any more.
QCoro::Task<> stopAndRelease(std::shared_ptr<AudioPlayer> player, std::shared_ptr<Stopping> stopping) {
    // The shared_ptr parameter keeps the player alive across this suspension even after its owner
    // has let go; a failing stop is only logged, so release still runs.
    try {
        co_await player->stop();
    } catch (...) {
        qCWarning(lcAlert) << "stopping a sound player failed";
    }
    try {
        player->release();
    } catch (...) {
        qCWarning(lcAlert) << "releasing a sound player failed";
    }
    // Set before the signal, so a waiter resumed by it already sees the stop as done.
    stopping->done = true;
    Q_EMIT stopping->latch.fired();
}

// The trimmed path when it names an existing file.
std::optional<QString> existingFile(const std::optional<QString>& path) {
    if (!path)
        return std::nullopt;
    // Whitespace around the path is ignored; an empty or blank path, a directory or a missing file
    // all give nullopt.
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isFile())
        return std::nullopt;
    return trimmed;
}

// The name used in logs and the journal: the built-in siren is "sirene padrão", a file only its
// name, so "/home/op/sons/alarme.wav" gives "alarme.wav".
QString soundLabel(const AudioPlayer::Source& source) {
    return source.isBuiltIn() ? QStringLiteral("sirene padrão") : QFileInfo(source.filePath).fileName();
}

// "Testar som" waiting for the output to consume the test sound, for a problem, or for its limit.
struct SoundTest {
    detail::Latch latch;
    // Makes the first outcome final: later signals or the limit timer change nothing.
    bool done = false;
    bool heard = false;
};

} // namespace

// The journal's clock lambda captures its own copy of the clock pointer, not this object.
AlertService::AlertService(Platform platform, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_beepTimer(m_platform.clock->createTimer())
    , m_journal(std::make_unique<AlarmJournal>(AlarmJournal::defaultFolder(),
                                               [clock = m_platform.clock] { return clock->now(); }))
    , m_decodeGuard(std::make_unique<SoundDecodeGuard>()) {
    registerAssets();
    // A decoding cut short by a normal exit did not crash anything.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                         [this] { m_decodeGuard->forgetRunning(); });
    QObject::connect(m_beepTimer.get(), &ClockTimer::timeout, this, &AlertService::beepOnce);
    QObject::connect(m_platform.audio.get(), &AudioPlayerFactory::outputProblemChanged, this,
                     &AlertService::onSoundChanged);
    if (m_platform.outputLevel)
        QObject::connect(m_platform.outputLevel.get(), &OutputLevel::changed, this,
                         &AlertService::onSoundChanged);
    // Reads the current output state at once instead of waiting for the first change signal.
    onSoundChanged();
}

AlertService::~AlertService() = default;

// Only the first call builds the service; the platform passed to any later call is dropped, and
// the instance is never deleted.
AlertService& AlertService::install(Platform platform) {
    // Lives for the whole process, like the siren it owns.
    if (!g_instance)
        g_instance = new AlertService(std::move(platform));
    return *g_instance;
}

bool AlertService::hapticsAvailable() const {
    return m_platform.haptics && m_platform.haptics->available();
}

// Throws until install() has run.
AlertService& AlertService::I() {
    if (!g_instance)
        throw KorvaError(QStringLiteral("AlertService não inicializado."));
    return *g_instance;
}

// True both while the beep stands in for a failed siren and while it warns of a silent siren.
bool AlertService::beeping() const {
    return m_beepTimer->isActive();
}

// The result of prepareNotifications is not used here; callers check m_notificationsReady
// afterwards.
QCoro::Task<> AlertService::init() {
    prepareNotifications();
    applyAudioContext();
    co_return;
}

// Only success is cached: a failed or throwing initialize is tried again on the next call, and
// each failure is logged again.
bool AlertService::prepareNotifications() {
    if (m_notificationsReady)
        return true;
    try {
        m_notificationsReady = m_platform.notifier->initialize();
    } catch (...) {
        m_notificationsReady = false;
    }
    if (!m_notificationsReady)
        qCInfo(lcAlert) << "system notifications are not available";
    return m_notificationsReady;
}

void AlertService::applyAudioContext() {
    // Alarm usage, audio focus and the like exist on mobile systems only; the desktop has nothing
    // to configure, so the context counts as applied.
    m_audioContextSet = true;
}

// The deleter never deletes at once, whatever releases the last reference.
std::shared_ptr<AudioPlayer> AlertService::newPlayer() {
    std::unique_ptr<AudioPlayer> made = m_platform.audio->create();
    // Deleted on a later turn: a player may be let go from inside its own signal.
    return std::shared_ptr<AudioPlayer>(made.release(), [](AudioPlayer* player) { player->deleteLater(); });
}

// Ignored while a loop is already running, so a repeated alarm does not restart or change the
// siren.
QCoro::Task<> AlertService::startOcorrenciaLoop(std::optional<QString> path) {
    if (m_loopActive)
        co_return;
    // Set before the first wait: a second start arriving meanwhile sees the loop as active.
    m_loopActive = true;
    // Every step after a wait compares this against m_loopGeneration; stopOcorrenciaLoop bumps it,
    // so a loop stopped while its sound was prepared ends without sounding.
    const quint64 generation = ++m_loopGeneration;
    applyAudioContext();
    QPointer<AlertService> self(this);

    // Wanted from now on: a failing output beeps and notifies even while the sound is prepared.
    updateSilentSirenAlarm();
    std::optional<QString> decodeFirst;
    std::optional<QString> file = existingFile(path);
    if (file && m_decodeGuard->refused(*file)) {
        qCWarning(lcAlert) << "the chosen alert sound is refused since a run ended while decoding it;"
                              " the built-in siren plays";
        file.reset();
    }
    if (file) {
        if (m_platform.audio->isDecoded(*file)) {
            AudioPlayer::Source source = AudioPlayer::Source::file(*file);
            const LoopStart started = co_await playLoop(std::move(source), generation);
            // Only a failure falls through to the built-in siren; a playing or superseded start
            // ends here.
            if (!self || started != LoopStart::Failed)
                co_return;
            qCWarning(lcAlert) << "the chosen alert sound cannot be played; using the built-in siren";
        } else {
            // Decoding may take seconds: nothing waits for it, the built-in siren sounds meanwhile.
            decodeFirst = *file;
        }
    }
    QCoro::Task<> siren = startBuiltInSiren(generation);
    co_await siren;
    // Continues to the chosen file only when one was left to decode and no stop or new start
    // happened meanwhile.
    if (!self || !decodeFirst || generation != m_loopGeneration)
        co_return;
    QCoro::Task<> replacing = replaceWhenDecoded(*decodeFirst, generation);
    co_await replacing;
}

// On failure m_beepFallback marks the beep as the alarm itself, so clearing the silent-siren
// warning does not stop it.
QCoro::Task<> AlertService::startBuiltInSiren(quint64 generation) {
    QPointer<AlertService> self(this);
    AudioPlayer::Source siren = AudioPlayer::Source::builtInSiren();
    const LoopStart started = co_await playLoop(std::move(siren), generation);
    if (!self || started != LoopStart::Failed)
        co_return;
    qCWarning(lcAlert) << "no alert sound can be played; falling back to the system beep";
    m_beepFallback = true;
    startBeepLoop();
}

// Runs while the built-in siren already sounds; any decode problem keeps that siren and is only
// logged.
QCoro::Task<> AlertService::replaceWhenDecoded(QString file, quint64 generation) {
    QPointer<AlertService> self(this);
    const QString problem = co_await decode(file);
    if (!self || generation != m_loopGeneration)
        co_return;
    if (!problem.isEmpty()) {
        qCWarning(lcAlert).noquote() << "the chosen alert sound cannot be played; the built-in siren goes on:"
                                     << problem;
        co_return;
    }
    // The chosen sound is heard from here on: its own line in the journal once it sounds.
    m_loopAudible = false;
    AudioPlayer::Source source = AudioPlayer::Source::file(file);
    // Plays on the same loop player when one exists, so the file takes the built-in siren's place.
    const LoopStart started = co_await playLoop(std::move(source), generation);
    if (!self || started == LoopStart::Superseded)
        co_return;
    if (started == LoopStart::Playing) {
        // The beep stops only when it was the fallback and the silent-siren warning does not need
        // it too.
        if (std::exchange(m_beepFallback, false) && !m_silentSirenShown)
            m_beepTimer->stop();
        co_return;
    }
    qCWarning(lcAlert) << "the chosen alert sound cannot be played; back to the built-in siren";
    // A failed play has already stopped and forgotten the loop player, so the built-in siren
    // starts on a fresh one unless the beep already carries the alarm.
    if (!m_beepFallback) {
        QCoro::Task<> siren = startBuiltInSiren(generation);
        co_await siren;
    }
}

// The loop player is created and connected once and reused by later calls until stopLoopPlayer
// forgets it.
QCoro::Task<AlertService::LoopStart> AlertService::playLoop(AudioPlayer::Source source, quint64 generation) {
    QPointer<AlertService> self(this);
    std::shared_ptr<AudioPlayer> player;
    bool ok = false;
    try {
        if (!m_loopPlayer) {
            m_loopPlayer = newPlayer();
            // Queued: the player may report its end from inside its own calls.
            QObject::connect(
                m_loopPlayer.get(), &AudioPlayer::finished, this,
                [this, ended = QPointer<AudioPlayer>(m_loopPlayer.get())] { onLoopPlayerEnded(ended); },
                Qt::QueuedConnection);
            // Both connections carry a QPointer to this very player, so signals from a player that
            // has since been replaced or deleted are recognised and ignored.
            QObject::connect(
                m_loopPlayer.get(), &AudioPlayer::audible, this,
                [this, heard = QPointer<AudioPlayer>(m_loopPlayer.get())] { onLoopAudible(heard); });
        }
        player = m_loopPlayer;
        m_loopSound = soundLabel(source);
        player->setVolume(1.0f);
        // True here, where one-off sounds pass false.
        QCoro::Task<bool> playing = player->play(std::move(source), true);
        ok = co_await playing;
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return LoopStart::Superseded;
    // A stop meanwhile has already taken m_loopPlayer away; the local copy still holds the old
    // player, which is stopped without anyone waiting for it.
    if (generation != m_loopGeneration) {
        // Stopped while the sound was being prepared: whatever started must not keep sounding.
        if (ok && player) {
            auto stopping = std::make_shared<Stopping>();
            detach(stopAndRelease(player, stopping), "stopping a superseded siren");
        }
        co_return LoopStart::Superseded;
    }
    if (!ok) {
        // Forgets the failed player so the next attempt gets a fresh one.
        co_await stopLoopPlayer();
        co_return LoopStart::Failed;
    }
    // Lets onLoopPlayerEnded treat a later end as a failure only once playing really started.
    m_loopPlaying = true;
    co_return LoopStart::Playing;
}

void AlertService::onLoopPlayerEnded(AudioPlayer* player) {
    // Ends from an older player, from one whose start was not confirmed, or after the loop was
    // stopped are not failures.
    if (!player || player != m_loopPlayer.get() || !m_loopPlaying || !m_loopActive)
        return;
    // An endless loop only ends when the device or decoder fails: keep alarming with the beep.
    qCWarning(lcAlert) << "the siren stopped playing by itself; falling back to the system beep";
    // A slot cannot wait, so the stop runs on its own and the beep starts at once.
    detach(stopLoopPlayer(), "stopping a failed siren player");
    m_beepFallback = true;
    startBeepLoop();
}

void AlertService::onLoopAudible(AudioPlayer* player) {
    // At most one journal line per sound heard: the flag is cleared only by a stop or by a
    // replacing sound.
    if (!player || player != m_loopPlayer.get() || !m_loopActive || m_loopAudible)
        return;
    m_loopAudible = true;
    qCInfo(lcAlert) << "the siren is audible:" << m_loopSound;
    m_journal->sirenAudible(m_loopSound);
}

QString AlertService::soundProblem() const {
    return m_soundProblem;
}

void AlertService::onSoundChanged() {
    // The factory's own problem text wins over mute, and mute over low volume, so a muted output
    // with low volume reports Muted; the level counts only when it is known.
    SoundIssue issue = SoundIssue::None;
    QString problem = m_platform.audio->outputProblem();
    const OutputLevel::State level =
        m_platform.outputLevel ? m_platform.outputLevel->state() : OutputLevel::State{};
    if (!problem.isEmpty()) {
        issue = SoundIssue::NoOutput;
    } else if (level.known && level.muted) {
        issue = SoundIssue::Muted;
        problem = tr("A saída de som está no mudo.");
    } else if (level.known && level.volume < lowVolume) {
        issue = SoundIssue::LowVolume;
        problem = tr("O volume da saída de som está abaixo de 20 %.");
    }
    // Nothing happens, and no signal is sent, when both the text and the kind are unchanged.
    if (problem == m_soundProblem && issue == m_soundIssue)
        return;
    const bool wasFailing = !m_soundProblem.isEmpty();
    // The journal records a new kind of problem, not every new wording of the same one (a stalled
    // device that also refuses to reopen is still one failure).
    const bool newKind = issue != m_soundIssue;
    m_soundProblem = problem;
    m_soundIssue = issue;
    // Reached with an empty problem only after a failure, since an empty problem always has issue
    // None and an unchanged pair returned above, so each restoration is journalled once.
    if (problem.isEmpty()) {
        qCInfo(lcAlert) << "sound output works again";
        m_journal->soundRestored();
    } else {
        qCWarning(lcAlert).noquote() << (wasFailing ? "sound output still fails:" : "sound output fails:")
                                     << problem;
        if (newKind)
            m_journal->soundFailed(problem);
    }
    updateSilentSirenAlarm();
    Q_EMIT soundProblemChanged();
}

void AlertService::updateSilentSirenAlarm() {
    // The warning is wanted only while the siren should sound and the output has a problem.
    const bool silent = m_loopActive && !m_soundProblem.isEmpty();
    // Acts only on a change of that state, so the notification keeps the problem text it had when
    // it first appeared.
    if (silent == m_silentSirenShown)
        return;
    m_silentSirenShown = silent;
    if (silent) {
        if (!beeping())
            startBeepLoop();
        try {
            m_platform.notifier->requestAttention();
            // The siren may start before anything else asked for notifications.
            if (prepareNotifications()) {
                m_platform.notifier->show(somFalhouNotificationId, tr("O alarme sonoro não está funcionando"),
                                          m_soundProblem);
            }
        } catch (...) {
            qCInfo(lcAlert) << "showing the silent siren alert failed";
        }
        return;
    }
    // A beep that replaces a failed siren keeps going when the output recovers.
    if (!m_beepFallback)
        m_beepTimer->stop();
    try {
        // Cancelled only when notifications were initialized.
        if (m_notificationsReady)
            m_platform.notifier->cancel(somFalhouNotificationId);
    } catch (...) {
    }
}

// Restarting resets the interval; the immediate beep means the first one does not wait a full
// interval. False here, where the one-shot give-up timer passes true.
void AlertService::startBeepLoop() {
    m_beepTimer->stop();
    m_beepTimer->start(beepInterval, false);
    beepOnce();
}

void AlertService::beepOnce() {
    try {
        m_platform.beep->beep();
    } catch (...) {
    }
}

// The loop is marked inactive and the generation bumped before any wait, so every suspended start
// sees itself superseded; the beep stops whatever started it.
QCoro::Task<> AlertService::stopOcorrenciaLoop() {
    const bool wasActive = m_loopActive;
    m_loopActive = false;
    ++m_loopGeneration;
    m_beepFallback = false;
    m_beepTimer->stop();
    // A sirenSilent line is written only when a sirenAudible one was.
    if (m_loopAudible) {
        m_loopAudible = false;
        m_journal->sirenSilent();
    }
    // With the loop inactive this always clears the warning: beep and notification.
    if (wasActive)
        updateSilentSirenAlarm();
    co_await stopLoopPlayer();
}

// Waits for the player's stop at most stopGiveUp, then returns while stopAndRelease still owns the
// player.
QCoro::Task<> AlertService::stopLoopPlayer() {
    // Forgotten at once, so a new loop gets a fresh player even while this one is still stopping.
    std::shared_ptr<AudioPlayer> player = std::exchange(m_loopPlayer, nullptr);
    m_loopPlaying = false;
    if (!player)
        co_return;
    // A stopping player's end or audible signal no longer reaches the loop handlers.
    QObject::disconnect(player.get(), nullptr, this, nullptr);

    // The local copy keeps the clock alive as long as the give-up timer made from it.
    std::shared_ptr<Clock> clock = m_platform.clock;
    auto stopping = std::make_shared<Stopping>();
    detach(stopAndRelease(player, stopping), "stopping the siren player");
    // A stop that finished synchronously already fired the latch; waiting now would only end at
    // the give-up.
    if (stopping->done)
        co_return;
    std::unique_ptr<ClockTimer> giveUp = clock->createTimer();
    QObject::connect(giveUp.get(), &ClockTimer::timeout, &stopping->latch, &detail::Latch::fired);
    giveUp->start(stopGiveUp, true);
    auto fired = qCoro(&stopping->latch, &detail::Latch::fired);
    co_await fired;
    if (!stopping->done)
        qCWarning(lcAlert) << "the siren player did not stop within 2 s; it is given up";
}

// A missing, unreadable or refused file gives the built-in siren.
QCoro::Task<AudioPlayer::Source> AlertService::oneOffSource(std::optional<QString> path) {
    const std::optional<QString> file = existingFile(path);
    if (!file || m_decodeGuard->refused(*file)) {
        AudioPlayer::Source siren = AudioPlayer::Source::builtInSiren();
        co_return siren;
    }
    // Decoded here, under the guard, rather than inside the player.
    if (!m_platform.audio->isDecoded(*file)) {
        // The reason decode returns is not used; the file source is returned whether or not
        // decoding worked.
        QCoro::Task<QString> decoding = decode(*file);
        co_await decoding;
    }
    AudioPlayer::Source chosen = AudioPlayer::Source::file(*file);
    co_return chosen;
}

QCoro::Task<> AlertService::previewSound(std::optional<QString> path) {
    QPointer<AlertService> self(this);
    // Named first: g++ 12 destroys an aggregate built inside a co_await expression twice.
    AudioPlayer::Source source = co_await oneOffSource(std::move(path));
    if (!self)
        co_return;
    QCoro::Task<> playing = playOnce(std::move(source));
    co_await playing;
}

// Returns an empty string when the test sound was heard, otherwise a text for the operator.
QCoro::Task<QString> AlertService::testSound(std::optional<QString> path) {
    QPointer<AlertService> self(this);
    AudioPlayer::Source source = co_await oneOffSource(std::move(path));
    if (!self)
        co_return QString();
    auto test = std::make_shared<SoundTest>();
    // Weak: the connections below live in the player and the output, which outlive this test.
    const auto settle = [weak = std::weak_ptr<SoundTest>(test)](bool heard) {
        const std::shared_ptr<SoundTest> test = weak.lock();
        if (!test || test->done)
            return;
        test->done = true;
        test->heard = heard;
        Q_EMIT test->latch.fired();
    };
    bool started = false;
    std::shared_ptr<AudioPlayer> player;
    try {
        player = oneOffPlayer(source);
        // The connections go with the latch: the player stays for the next one-off sound.
        QObject::connect(player.get(), &AudioPlayer::audible, &test->latch, [settle] { settle(true); });
        QObject::connect(m_platform.audio.get(), &AudioPlayerFactory::outputProblemChanged, &test->latch,
                         [settle, audio = m_platform.audio.get()] {
                             if (!audio->outputProblem().isEmpty())
                                 settle(false);
                         });
        QCoro::Task<bool> playing = player->play(std::move(source), false);
        started = co_await playing;
    } catch (...) {
        started = false;
    }
    // Waits only when playing started and nothing has settled yet; the limit timer lives in this
    // frame, so it is gone once the test returns.
    if (started && !test->done) {
        std::unique_ptr<ClockTimer> limit = m_platform.clock->createTimer();
        QObject::connect(limit.get(), &ClockTimer::timeout, &test->latch, [settle] { settle(false); });
        limit->start(testSoundLimit, true);
        auto fired = qCoro(&test->latch, &detail::Latch::fired);
        co_await fired;
    }
    if (!self)
        co_return QString();
    QString result;
    // A start that failed wins; otherwise the output's current problem explains silence better
    // than the generic text.
    if (!started)
        result = tr("O som escolhido não pôde ser reproduzido.");
    else if (!test->heard)
        result =
            !m_soundProblem.isEmpty() ? m_soundProblem : tr("A saída de som não reproduziu o som de teste.");
    // A player that was never heard is dropped from the cache rather than reused.
    if (!test->heard && player)
        releasePreview(player.get());
    co_return result;
}

QCoro::Task<QString> AlertService::prepareSound(QString filePath) {
    QString reason = co_await decode(std::move(filePath));
    co_return reason;
}

// An empty result means the file is ready; a refused file gets its refusal text without being
// tried.
QCoro::Task<QString> AlertService::decode(QString file) {
    if (m_decodeGuard->refused(file))
        co_return decodeRefusal(file);
    QPointer<AlertService> self(this);
    // Nothing to note when the factory answers from memory.
    const std::optional<quint64> noted =
        m_platform.audio->isDecoded(file) ? std::nullopt : std::optional(m_decodeGuard->begin(file));
    QString reason;
    try {
        // Only std::exception is turned into a reason; anything else leaves the coroutine.
        reason = co_await m_platform.audio->prepare(file);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    // The note is closed only if this service still exists.
    if (self && noted)
        m_decodeGuard->end(*noted);
    co_return reason;
}

// Empty when the file is not refused.
QString AlertService::decodeRefusal(const QString& filePath) const {
    if (!m_decodeGuard->refused(filePath))
        return QString();
    return tr("O som escolhido não foi carregado: o console foi encerrado enquanto o decodificava. "
              "Escolha-o de novo ou outro som.");
}

void AlertService::allowDecoding(const QString& filePath) {
    m_decodeGuard->allow(filePath);
}

void AlertService::keepDecodedOnly(const QStringList& filePaths) {
    try {
        m_platform.audio->keepDecodedOnly(filePaths);
    } catch (...) {
        qCInfo(lcAlert) << "releasing decoded sounds failed";
    }
}

// Cached by the built-in resource for the built-in sounds and by path for files, so each sound
// keeps one player.
std::shared_ptr<AudioPlayer> AlertService::oneOffPlayer(const AudioPlayer::Source& source) {
    applyAudioContext();
    const QString key = source.isBuiltIn() ? source.builtInResource() : source.filePath;
    std::shared_ptr<AudioPlayer> player = m_previews.value(key);
    if (!player) {
        // A handful of sounds at most (the siren, the loss tone, the chosen file): the oldest
        // player goes when a new sound comes.
        if (m_previews.size() >= kMaxOneOffPlayers)
            releasePreview(m_previews.begin()->get());
        player = newPlayer();
        m_previews.insert(key, player);
        // Ending only releases the device; the player stays cached for the next time its sound
        // plays.
        QObject::connect(
            player.get(), &AudioPlayer::finished, this,
            [raw = QPointer<AudioPlayer>(player.get())] {
                // Done playing: the device is freed, the player kept for the next time.
                if (raw)
                    raw->release();
            },
            Qt::QueuedConnection);
    }
    player->setVolume(1.0f);
    return player;
}

// A player that fails to play is dropped from the cache; every error here is only logged.
QCoro::Task<> AlertService::playOnce(AudioPlayer::Source source) {
    try {
        std::shared_ptr<AudioPlayer> player = oneOffPlayer(source);
        QPointer<AlertService> self(this);
        QCoro::Task<bool> playing = player->play(std::move(source), false);
        const bool ok = co_await playing;
        if (self && !ok)
            releasePreview(player.get());
    } catch (...) {
        qCInfo(lcAlert) << "a one-off sound failed";
    }
}

// Matches by pointer; an unknown player changes nothing. Disconnecting this object's connections
// removes the release-on-finish handler.
void AlertService::releasePreview(AudioPlayer* player) {
    for (auto it = m_previews.begin(); it != m_previews.end(); ++it) {
        if (it->get() != player)
            continue;
        // Held until return, so release runs on a live player even when the cache held the last
        // reference.
        std::shared_ptr<AudioPlayer> done = *it;
        m_previews.erase(it);
        QObject::disconnect(done.get(), nullptr, this, nullptr);
        try {
            done->release();
        } catch (...) {
        }
        return;
    }
}

QCoro::Task<> AlertService::alertaConexaoPerdida() {
    QPointer<AlertService> self(this);
    // Notifications are prepared first so the alert can be shown after the tone.
    if (!m_notificationsReady)
        co_await init();
    if (!self)
        co_return;
    // The tone plays before the notification and attention request, and both still follow a failed
    // tone.
    AudioPlayer::Source tone = AudioPlayer::Source::builtIn(AudioPlayer::connectionLostResource());
    QCoro::Task<> playing = playOnce(std::move(tone));
    co_await playing;
    if (!self)
        co_return;
    try {
        m_platform.notifier->requestAttention();
        if (m_notificationsReady)
            m_platform.notifier->show(
                conexaoPerdidaNotificationId, tr("Sem conexão com o servidor"),
                tr("Tentando reconectar. Novas ocorrências só chegam quando a conexão voltar."));
    } catch (...) {
        qCInfo(lcAlert) << "showing the connection loss alert failed";
    }
}

QCoro::Task<> AlertService::cancelConexaoPerdida() {
    try {
        if (m_notificationsReady)
            m_platform.notifier->cancel(conexaoPerdidaNotificationId);
    } catch (...) {
    }
    co_return;
}

void AlertService::heavyImpact() {
    try {
        m_platform.haptics->heavyImpact();
    } catch (...) {
    }
}

QCoro::Task<> AlertService::showAlarmNotification(std::optional<QString> path, bool loop, bool haptic,
                                                  std::optional<qint64> ocorrenciaId, NotificationText text) {
    co_await raiseAlarm(std::move(path), loop, haptic, ocorrenciaId, true, std::move(text));
}

// Sound without notification raises the alarm with the notification turned off: no file and no
// loop, so the built-in siren plays once unless a loop already sounds.
QCoro::Task<> AlertService::alertaCritico(bool haptic, bool notification, bool sound,
                                          std::optional<qint64> ocorrenciaId, NotificationText text) {
    if (notification || sound) {
        // The notification itself only when the operator wants notifications.
        co_await raiseAlarm(std::nullopt, false, haptic, ocorrenciaId, notification, std::move(text));
    } else if (haptic) {
        heavyImpact();
    }
}

QCoro::Task<> AlertService::raiseAlarm(std::optional<QString> path, bool loop, bool haptic,
                                       std::optional<qint64> ocorrenciaId, bool showNotification,
                                       NotificationText text) {
    QPointer<AlertService> self(this);
    if (!m_notificationsReady)
        co_await init();
    if (!self)
        co_return;
    // A one-off sound is skipped while the loop sounds, so it never plays over the siren.
    if (loop) {
        QCoro::Task<> starting = startOcorrenciaLoop(path);
        co_await starting;
    } else if (!m_loopActive) {
        QCoro::Task<> previewing = previewSound(path);
        co_await previewing;
    }
    if (!self)
        co_return;
    if (haptic)
        heavyImpact();
    // Attention is asked for only for an occurrence's alarm.
    if (ocorrenciaId) {
        try {
            m_platform.notifier->requestAttention();
        } catch (...) {
        }
    }
    if (!showNotification || !m_notificationsReady)
        co_return;

    // Without an occurrence: an id from the clock below 100000, so it never replaces an occurrence's.
    const int id = ocorrenciaId ? ocorrenciaNotificationId(*ocorrenciaId)
                                : int(m_platform.clock->now().toMSecsSinceEpoch() % 100000);
    // Journalled before the show is attempted, so a show that throws still has its line.
    if (ocorrenciaId)
        m_journal->notificationShown(*ocorrenciaId);
    QString title = text.title;
    QString body = text.body;
    if (title.isEmpty())
        title = ocorrenciaId ? tr("Ocorrência pendente") : tr("Alerta de alarme");
    if (body.isEmpty() && ocorrenciaId)
        body = tr("Ocorrência #%1 aguardando atendimento.").arg(*ocorrenciaId);
    try {
        m_platform.notifier->show(id, title, body);
    } catch (...) {
        qCInfo(lcAlert) << "showing a notification failed";
    }
}

QCoro::Task<> AlertService::cancelOcorrenciaNotification(qint64 ocorrenciaId) {
    QPointer<AlertService> self(this);
    if (!m_notificationsReady)
        co_await init();
    // Nothing to cancel when notifications could not be prepared.
    if (!self || !m_notificationsReady)
        co_return;
    try {
        m_platform.notifier->cancel(ocorrenciaNotificationId(ocorrenciaId));
    } catch (...) {
    }
}

// Maps any occurrence id into 100000 to 999999: 123 gives 100123, 1000000 gives 100000 + 100000 =
// 200000, and -5 gives 100005; ids 900000 apart share one notification.
int AlertService::ocorrenciaNotificationId(qint64 ocorrenciaId) {
    // The remainder first: |INT64_MIN| does not fit in 64 bits.
    const qint64 rest = ocorrenciaId % 900000;
    return int(rest < 0 ? -rest : rest) + 100000;
}

} // namespace korva
