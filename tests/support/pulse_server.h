#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QProcessEnvironment;

namespace korva::test {

// A private PulseAudio server with null sinks, and a recorder that measures what a sink really
// plays. Start it in initTestCase(), before anything in the process opens Qt audio, so that Qt's
// PulseAudio connection goes to this server and never to the user's.
//
// Loudness is kept as one RMS value per 10 ms window, each window stamped with the time its
// samples were rendered by the server (to within ~10-20 ms), in ms since start(). All recordings
// share that timeline: when a recorded sink is unloaded its windows just stop, and the next
// record() carries on.
class PulseServer {
public:
    // RMS of a window, as a fraction of full scale, above which it counts as audible (-40 dBFS).
    // A full-scale tone reads ~0.7; silence from a null sink reads 0 (below 0.001 right after a tone).
    static constexpr double kAudibleRms = 0.01;
    static constexpr int kWindowMs = 10;

    explicit PulseServer(QString firstSink = QStringLiteral("korva_test"));
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Whether pulseaudio, pactl and parec are on PATH.
    static bool available();

    // Starts the server with the first sink as default and points PULSE_SERVER of this process at
    // it (with PULSE_CLIENTCONFIG turning autospawn off). Blocks until it answers, at most ~10 s.
    bool start(QString* error = nullptr);
    // Kills the recorder and the server and restores both variables. Windows stay queryable.
    void stop();
    bool isRunning() const;
    // "unix:/path/native", for child processes that should play into this server.
    QString serverAddress() const;
    // The environment of a child process that plays into this server (and never autospawns one).
    QProcessEnvironment clientEnvironment() const;
    const QString& firstSink() const { return m_firstSink; }
    // Why the last call that returned false failed.
    QString lastError() const { return m_lastError; }

    // Loads another null sink and makes it the default.
    bool loadSink(const QString& name);
    // Unloads a sink loaded by start() or loadSink(). A recording of it ends first.
    bool unloadSink(const QString& name);

    // Runs pactl against this server (set-sink-mute, set-sink-volume, suspend-sink, ...); with
    // `output`, its standard output.
    bool pactl(const QStringList& args, QString* output = nullptr);

    // Records the monitor of `sink`, replacing any current recording. Returns once the first
    // samples have arrived, so the timeline is covered from here on.
    bool record(const QString& sink);
    void stopRecording();
    bool isRecording() const;

    // Milliseconds since start().
    qint64 now() const;
    // Start of the first audible window starting at or after fromMs.
    std::optional<qint64> firstAudible(qint64 fromMs) const;
    // Start of the first run of silent windows, starting at or after fromMs, that covers at least
    // lengthMs. A run never spans two recordings: time nobody recorded is not known to be silent.
    std::optional<qint64> firstSilentStretch(qint64 fromMs, qint64 lengthMs) const;
    // Share of audible windows among those starting in [fromMs, toMs); 0 when there are none.
    // Gaps in the recording are not counted, so check windowCount() when coverage matters.
    double audibleFraction(qint64 fromMs, qint64 toMs) const;
    // Windows starting in [fromMs, toMs).
    int windowCount(qint64 fromMs, qint64 toMs) const;

    // Spin the event loop until the condition holds or timeoutMs passes.
    bool waitAudible(qint64 fromMs, int timeoutMs);
    bool waitSilent(qint64 fromMs, qint64 lengthMs, int timeoutMs);

private:
    struct Recording {
        QString sink;
        double baseMs = 0; // estimated render time of the first sample
        bool hasBase = false;
        qint64 bytes = 0;
        QByteArray pending; // bytes of the window not yet complete
        QList<float> rms;
        bool alive = true;

        double windowStart(qsizetype i) const { return baseMs + double(i) * kWindowMs; }
        qsizetype firstIndexAtOrAfter(qint64 ms) const;
    };

    std::optional<int> findSinkModule(const QString& sink);
    void onRecorderData(std::size_t index);
    void onRecorderFinished(std::size_t index);
    QString serverLog() const;
    bool fail(QString message, QString* error = nullptr);

    QString m_firstSink;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_recorder;
    QElapsedTimer m_clock;
    QHash<QString, int> m_sinkModules;
    std::vector<Recording> m_recordings;
    QString m_lastError;

    bool m_envApplied = false;
    std::optional<QByteArray> m_prevPulseServer;
    std::optional<QByteArray> m_prevClientConfig;
};

} // namespace korva::test
