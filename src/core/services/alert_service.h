#pragma once

#include "platform/audio_player.h"
#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace korva {

class AlarmJournal;
class ClockTimer;
class SoundDecodeGuard;

// The console's alarm output: the occurrence siren in a loop until told to stop (custom file, else
// the built-in siren, else the system beep every 1.6 s; a file not yet decoded takes over from the
// built-in siren once it is), one-off sounds, haptic feedback, system
// notifications with per-occurrence ids. It knows nothing about
// occurrences; AppServices decides when to start and stop.
//
// One instance per process (install()/I()); tests build their own with fake platform services.
class AlertService : public QObject {
    Q_OBJECT
public:
    // Title and text of a notification; empty members get a generic text.
    struct NotificationText {
        QString title;
        QString body;
    };

    explicit AlertService(Platform platform, QObject* parent = nullptr);
    ~AlertService() override;

    bool hapticsAvailable() const;

    // Creates the process-wide instance on the first call; later calls return it unchanged.
    static AlertService& install(Platform platform);
    // The process-wide instance; throws KorvaError before install().
    static AlertService& I();

    // Prepares notifications (once they work, later calls return at once) and the audio context.
    QCoro::Task<> init();

    // Starts the looping siren unless a loop is already active. The loop counts as active as soon as
    // this is called (before anything is waited for), so two starts in a row give one loop.
    QCoro::Task<> startOcorrenciaLoop(std::optional<QString> path);
    // Silences the loop and the beep fallback. A player that does not stop within 2 s is given up.
    QCoro::Task<> stopOcorrenciaLoop();
    // Plays the sound once (independent of the loop); failures are silent. Each sound has one
    // one-off player, reused: a burst of alerts restarts it instead of opening players without end.
    QCoro::Task<> previewSound(std::optional<QString> path);
    // Plays the sound once and waits until the output has really consumed it: empty when it was
    // heard, else why not (for the operator). Never throws.
    QCoro::Task<QString> testSound(std::optional<QString> path);
    // Decodes a sound file ahead of its use: empty when it can be played, else the reason.
    QCoro::Task<QString> prepareSound(QString filePath);
    // Why this file is not decoded (a run ended while decoding it, see SoundDecodeGuard), for the
    // operator; empty when it may be. Such a file never plays: the built-in siren does.
    QString decodeRefusal(const QString& filePath) const;
    // The operator chose the file again: it is decoded once more.
    void allowDecoding(const QString& filePath);
    // Decoded sounds are kept for these files only (and the built-in ones); the others' memory goes.
    void keepDecodedOnly(const QStringList& filePaths);

    // Why the siren would not be heard, for the operator (empty while sound works):
    // soundProblemChanged() on change, and one journal line for each change and for the recovery.
    // While it lasts and an occurrence loop is wanted, the console beeps, flashes its window and
    // shows the notification "O alarme sonoro não está funcionando".
    QString soundProblem() const;
    // What kind of problem that is: no working output ("Sem som"), a muted output ("Som mudo"), or
    // a volume below lowVolume ("Volume baixo").
    enum class SoundIssue { None, NoOutput, Muted, LowVolume };
    SoundIssue soundIssue() const { return m_soundIssue; }
    static constexpr double lowVolume = 0.2;
    // The local record of what the console did with each alarm (lives as long as this service).
    AlarmJournal& journal() const { return *m_journal; }

    // Sound (the loop, or once when no loop plays), haptic impulse and a system notification, whose
    // id is the occurrence's when one is given. An occurrence also flashes the console's window.
    QCoro::Task<> showAlarmNotification(std::optional<QString> path, bool loop, bool haptic = true,
                                        std::optional<qint64> ocorrenciaId = std::nullopt,
                                        NotificationText text = {});
    // One-off alert for a critical event or a new occurrence, per the operator's three preferences.
    QCoro::Task<> alertaCritico(bool haptic, bool notification, bool sound,
                                std::optional<qint64> ocorrenciaId = std::nullopt,
                                NotificationText text = {});
    QCoro::Task<> cancelOcorrenciaNotification(qint64 ocorrenciaId);
    // The server has been out of reach for a while: its own tone (never the siren), the window
    // flashed in the taskbar and the notification "Sem conexão com o servidor".
    QCoro::Task<> alertaConexaoPerdida();
    // The channel is back: the loss notification goes away.
    QCoro::Task<> cancelConexaoPerdida();
    // The notification id of the loss alert (outside the occurrences' 100000..999999).
    static constexpr int conexaoPerdidaNotificationId = 1000000;
    // The notification id of a silent siren.
    static constexpr int somFalhouNotificationId = 1000001;
    // How long "Testar som" waits for the output to consume the test sound.
    static constexpr std::chrono::milliseconds testSoundLimit{3000};

    // Stable notification id of an occurrence: |id| mod 900000 + 100000, always in 100000..999999.
    static int ocorrenciaNotificationId(qint64 ocorrenciaId);

    // An occurrence loop is playing or being started.
    bool loopActive() const { return m_loopActive; }
    // The loop has fallen back to the system beep (no sound could be played, or the output fails).
    bool beeping() const;
    bool notificationsReady() const { return m_notificationsReady; }

    static constexpr std::chrono::milliseconds beepInterval{1600};
    static constexpr std::chrono::milliseconds stopGiveUp{2000};

Q_SIGNALS:
    void soundProblemChanged();

private:
    enum class LoopStart { Playing, Failed, Superseded };

    void applyAudioContext();
    // Makes the notifier ready once it can be; whether it is.
    bool prepareNotifications();
    QCoro::Task<LoopStart> playLoop(AudioPlayer::Source source, quint64 generation);
    // The built-in siren on the loop player, or the system beep when it cannot be played.
    QCoro::Task<> startBuiltInSiren(quint64 generation);
    // Decodes the chosen file while the built-in siren sounds, then plays it instead.
    QCoro::Task<> replaceWhenDecoded(QString file, quint64 generation);
    void startBeepLoop();
    void beepOnce();
    // Beeps, notifies and flashes while the wanted siren cannot be heard; undoes it when it can.
    void updateSilentSirenAlarm();
    // The output's health, mute or volume changed.
    void onSoundChanged();
    void onLoopAudible(AudioPlayer* player);
    QCoro::Task<> stopLoopPlayer();
    void onLoopPlayerEnded(AudioPlayer* player);
    QCoro::Task<> playOnce(AudioPlayer::Source source);
    // The one-off player of a sound, made on first use.
    std::shared_ptr<AudioPlayer> oneOffPlayer(const AudioPlayer::Source& source);
    void releasePreview(AudioPlayer* player);
    // showAlarmNotification, with the notification itself optional (alertaCritico without it).
    QCoro::Task<> raiseAlarm(std::optional<QString> path, bool loop, bool haptic,
                             std::optional<qint64> ocorrenciaId, bool showNotification,
                             NotificationText text);
    void heavyImpact();
    std::shared_ptr<AudioPlayer> newPlayer();
    // prepare() of the factory, noted by the guard while it runs; a refused file is not decoded.
    QCoro::Task<QString> decode(QString file);
    // What a one-off play of `path` plays: the file, decoded first; the built-in siren without a
    // file or for a refused one.
    QCoro::Task<AudioPlayer::Source> oneOffSource(std::optional<QString> path);

    Platform m_platform;
    bool m_notificationsReady = false;
    bool m_audioContextSet = false;
    bool m_loopActive = false;
    bool m_loopPlaying = false;  // the loop player has confirmed playback
    bool m_loopAudible = false;  // the loop's output has consumed samples since it started
    QString m_loopSound;         // what the loop plays, for the journal
    bool m_beepFallback = false; // no sound could be played at all: beep instead
    bool m_silentSirenShown = false;
    QString m_soundProblem; // the last problem told (each change logged once)
    SoundIssue m_soundIssue = SoundIssue::None;
    quint64 m_loopGeneration = 0; // moves on at every start and stop of the loop
    std::shared_ptr<AudioPlayer> m_loopPlayer;
    std::unique_ptr<ClockTimer> m_beepTimer;
    std::unique_ptr<AlarmJournal> m_journal;
    std::unique_ptr<SoundDecodeGuard> m_decodeGuard;
    // One-off players by sound (file path, or the built-in resource).
    QHash<QString, std::shared_ptr<AudioPlayer>> m_previews;
};

} // namespace korva
