#pragma once

#include "errors.h"
#include "fake_clock.h"
#include "platform/audio_player.h"
#include "platform/autostart.h"
#include "platform/haptics.h"
#include "platform/notifier.h"
#include "platform/output_level.h"
#include "platform/platform.h"
#include "platform/system_beep.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korva::test {

class FakeAudio;

// A player that records what it is asked to do; its FakeAudio decides what fails or hangs.
class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    FakeAudioPlayer(FakeAudio& audio, int number)
        : m_audio(audio)
        , m_number(number) {}
    ~FakeAudioPlayer() override;

    void setVolume(float volume) override { m_volume = volume; }
    QCoro::Task<bool> play(Source source, bool loop) override;
    QCoro::Task<> stop() override;
    void release() override { ++m_releases; }

    // Ends playback as a device would: a single play completes, a loop dies.
    void end();

    int number() const { return m_number; } // 1 for the first player the factory made
    bool playing() const { return m_playing; }
    bool looping() const { return m_looping; }
    float volume() const { return m_volume; }
    int stops() const { return m_stops; }
    int releases() const { return m_releases; }
    const Source& source() const { return m_source; }

Q_SIGNALS:
    void unblocked(); // internal: lets held plays and hanging stops go on

private:
    friend class FakeAudio;
    FakeAudio& m_audio;
    int m_number;
    Source m_source;
    float m_volume = -1;
    bool m_playing = false;
    bool m_looping = false;
    int m_stops = 0;
    int m_releases = 0;
};

// The audio factory of the fake platform.
class FakeAudio : public AudioPlayerFactory {
    Q_OBJECT
public:
    struct Play {
        int player;
        QString source; // file path, "builtin" (the siren), or another built-in's resource path
        bool loop;
    };

    std::unique_ptr<AudioPlayer> create() override;
    QCoro::Task<QString> prepare(QString filePath) override;
    bool isDecoded(const QString& filePath) const override { return !undecoded.contains(filePath); }
    void keepDecodedOnly(const QStringList& filePaths) override { kept = filePaths; }
    QString outputProblem() const override { return m_outputProblem; }
    // What the output says is wrong (empty: sound works); tells the listeners when it changes.
    void setOutputProblem(const QString& problem);

    // --- behaviour ---
    QSet<QString> unplayable;                      // sources (paths, or "builtin") whose play() returns false
    QHash<QByteArray, QString> undecodable;        // file contents whose prepare() gives this reason
    QSet<QString> undecoded;                       // paths that need a prepare() (which takes them out)
    bool silentOutput = false;                     // plays start but never report audible()
    bool holdPlays = false;                        // play() waits until releaseHeld()
    bool hangStops = false;                        // stop() waits until releaseHeld()
    std::function<void(const Play&)> onPlay;       // called as each play is requested
    std::function<void(const QString&)> onPrepare; // called as each prepare() begins decoding
    void releaseHeld();

    // --- observation ---
    QList<Play> plays;    // every play requested, in order
    QStringList prepared; // every file prepare() was asked to decode, in order
    QStringList kept;     // the files last named by keepDecodedOnly()
    int created = 0;
    // Players still alive (a given-up or released one disappears once deleted).
    QList<FakeAudioPlayer*> alive() const;
    // Players currently sounding.
    QList<FakeAudioPlayer*> sounding() const;
    // A looping sound is playing: the occurrence siren.
    bool sirenLooping() const;
    FakeAudioPlayer* lastPlayer() const;

private:
    friend class FakeAudioPlayer;
    QList<QPointer<FakeAudioPlayer>> m_players;
    QString m_outputProblem;
};

class FakeBeep : public SystemBeep {
public:
    void beep() override { ++count; }
    int count = 0;
};

class FakeHaptics : public Haptics {
public:
    void heavyImpact() override { ++impacts; }
    bool available() const override { return present; }
    int impacts = 0;
    bool present = true;
};

class FakeNotifier : public Notifier {
public:
    struct Entry {
        QString op; // "show" or "cancel"
        int id;
        QString title;
        QString body;
    };

    bool available = true;
    QList<Entry> log;
    int initializeCalls = 0;
    int attentionRequests = 0;

    bool initialize() override {
        ++initializeCalls;
        return available;
    }
    void show(int id, const QString& title, const QString& body) override {
        log.append({QStringLiteral("show"), id, title, body});
    }
    void cancel(int id) override { log.append({QStringLiteral("cancel"), id, {}, {}}); }
    void requestAttention() override { ++attentionRequests; }

    // The last notification shown with this id, if any.
    std::optional<Entry> shown(int id) const {
        for (auto it = log.crbegin(); it != log.crend(); ++it) {
            if (it->op == QLatin1String("show") && it->id == id)
                return *it;
        }
        return std::nullopt;
    }
};

// The system's autostart setting as a flag; `failure`, when set, is why every change fails.
class FakeAutostart : public Autostart {
public:
    bool isEnabled() const override {
        ++reads;
        return enabled;
    }
    void setEnabled(bool on) override {
        if (!failure.isEmpty())
            throw KorvaError(failure);
        enabled = on;
    }

    bool enabled = false;
    QString failure;
    mutable int reads = 0;
};

// The output's mute and volume as a test sets them; unknown until it does.
class FakeOutputLevel : public OutputLevel {
    Q_OBJECT
public:
    State state() const override { return m_state; }
    void set(State state) {
        if (state == m_state)
            return;
        m_state = state;
        Q_EMIT changed();
    }

private:
    State m_state;
};

// Every platform service as a fake, with a FakeClock.
struct FakePlatform {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::shared_ptr<FakeBeep> beep = std::make_shared<FakeBeep>();
    std::shared_ptr<FakeHaptics> haptics = std::make_shared<FakeHaptics>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();

    std::shared_ptr<FakeOutputLevel> outputLevel = std::make_shared<FakeOutputLevel>();

    Platform platform() const { return Platform{clock, audio, beep, haptics, notifier, outputLevel}; }
};

} // namespace korva::test
