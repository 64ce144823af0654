/*
 * Runs a private pulseaudio process inside a temporary folder with null sinks, and records a
 * sink's monitor through parec, turning what it plays into 10 ms RMS windows on one shared
 * timeline. start() builds the folder and client config, launches the server, polls it with pactl
 * until it answers, then points this process's PULSE_SERVER and PULSE_CLIENTCONFIG at it. stop()
 * ends the recorder and the server and puts both variables back. record() starts parec and blocks
 * until samples arrive; parec's output signals feed onRecorderData(), which dates each recording
 * and appends windows. The queries scan every recording's windows in order, mapping milliseconds
 * since start() to window indices with firstIndexAtOrAfter().
 */
#include "pulse_server.h"

#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace korva::test {

namespace {

constexpr int kRecordRate = 16000;
// 16000 / 1000 * 10 = 160 samples per window; the division comes first and is exact at this rate.
constexpr int kSamplesPerWindow = kRecordRate / 1000 * PulseServer::kWindowMs;
// s16le mono takes 2 bytes per sample, so a window is 320 bytes.
constexpr int kBytesPerWindow = kSamplesPerWindow * 2;
constexpr int kStartTimeoutMs = 10000;
constexpr int kFirstDataTimeoutMs = 5000;

// Without norewinds the null sink renders 2 s ahead while idle, so a new recorder gets nothing for
// up to 2 s; with it the idle block is 50 ms and recording starts within a few tens of ms.
constexpr auto kNullSinkOptions = "norewinds=1";

// Names go into the space-separated module argument string in start() and are matched as a whole
// token in findSinkModule(), so spaces or other separators are rejected.
bool validSinkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return re.match(name).hasMatch();
}

// Tells "unset" apart from "set to empty", so restoreEnv() can unset a variable instead of leaving
// it empty.
std::optional<QByteArray> currentEnv(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restoreEnv(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// Keeps only the last 2000 bytes so error messages stay short; returns empty if the file cannot be
// opened.
QString readTail(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000)).trimmed();
}

} // namespace

// Rounds up to the first window whose start is at or after ms. Example: baseMs 103.4, ms 120 gives
// ceil(16.6 / 10) = 2, and window 2 starts at 123.4. Times before the base give 0, times past the
// end give rms.size(), and a recording with no data yet gives rms.size(), so callers' loops run
// zero times.
qsizetype PulseServer::Recording::firstIndexAtOrAfter(qint64 ms) const {
    if (!hasBase)
        return rms.size();
    const double i = std::ceil((double(ms) - baseMs) / kWindowMs);
    if (i <= 0)
        return 0;
    return i >= double(rms.size()) ? rms.size() : qsizetype(i);
}

PulseServer::PulseServer(QString firstSink)
    : m_firstSink(std::move(firstSink)) {}

PulseServer::~PulseServer() {
    stop();
}

bool PulseServer::available() {
    for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

// Every failure path ends here, so lastError() always holds the latest reason even when the caller
// passed no error pointer.
bool PulseServer::fail(QString message, QString* error) {
    m_lastError = std::move(message);
    if (error)
        *error = m_lastError;
    return false;
}

QString PulseServer::serverLog() const {
    return m_dir ? readTail(m_dir->filePath(QStringLiteral("server.log"))) : QString();
}

bool PulseServer::isRunning() const {
    return m_server && m_server->state() == QProcess::Running;
}

QString PulseServer::serverAddress() const {
    return m_dir ? QStringLiteral("unix:") + m_dir->filePath(QStringLiteral("runtime/native")) : QString();
}

// Reads m_dir, so it is meant for use after start() has created the folder.
QProcessEnvironment PulseServer::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir->filePath(QStringLiteral("client.conf")));
    return env;
}

bool PulseServer::start(QString* error) {
    // A second start() while running would replace the folder and process under a live server, so
    // it is refused.
    if (isRunning())
        return fail(QStringLiteral("PulseAudio test server already running"), error);
    if (!available())
        return fail(QStringLiteral("pulseaudio, pactl or parec not found on PATH"), error);
    if (!validSinkName(m_firstSink))
        return fail(QStringLiteral("invalid sink name '%1'").arg(m_firstSink), error);

    // Unix socket paths are limited to 108 bytes; a long TMPDIR would break the server silently.
    QString tmpl = QDir::tempPath() + QStringLiteral("/korva-pulse-XXXXXX");
    // The socket path adds "/runtime/native" (15 characters) to the folder path; the template's
    // XXXXXX keeps its length, so an 80-character template leaves at most 95, under the 108-byte
    // limit.
    if (tmpl.size() > 80)
        tmpl = QStringLiteral("/tmp/korva-pulse-XXXXXX");
    m_dir = std::make_unique<QTemporaryDir>(tmpl);
    if (!m_dir->isValid())
        return fail(QStringLiteral("cannot create temporary folder: %1").arg(m_dir->errorString()), error);

    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime folder is made owner-only (0700).
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Also keeps libpulse from writing a cookie into the real home of whoever runs the tests.
    QFile conf(m_dir->filePath(QStringLiteral("client.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot write %1").arg(conf.fileName()), error);
    // autospawn is off so a client never starts a server of its own, and default-server and
    // cookie-file keep clients on this server and inside the folder.
    conf.write(QStringLiteral("autospawn = no\n"
                              "enable-shm = no\n"
                              "default-server = %1\n"
                              "cookie-file = %2\n")
                   .arg(serverAddress(), m_dir->filePath(QStringLiteral("cookie")))
                   .toLocal8Bit());
    conf.close();

    // HOME, XDG and PULSE paths all point into the temporary folder, so the server's config, state
    // and runtime files stay inside it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir->filePath(QStringLiteral("state")));
    // The test process may already carry these from an earlier start(); the server itself must not
    // inherit them.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("PULSE_CLIENTCONFIG"));
    // With DISPLAY set, a missing session bus would be autolaunched; point at a socket that does
    // not exist so the lookup fails at once.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("no-bus")));

    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env);
    m_server->setWorkingDirectory(m_dir->path());
    // A file, not a pipe: nobody drains a pipe while tests run and a full one would stall the server.
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setStandardOutputFile(m_dir->filePath(QStringLiteral("server.log")));
    m_server->setStandardInputFile(QProcess::nullDevice());
    dieWithParent(*m_server);
    // -n skips the default startup script, so the server loads only the two modules given here:
    // the unix socket protocol with anonymous auth, and the first null sink.
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disallow-exit"), QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--realtime=no"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + runtime +
                         QStringLiteral("/native"),
                     QStringLiteral("--load=module-null-sink sink_name=%1 %2")
                         .arg(m_firstSink, QLatin1String(kNullSinkOptions))});
    if (!m_server->waitForStarted(kStartTimeoutMs)) {
        const QString why = m_server->errorString();
        // Reset before fail() so isRunning() reports false and a later start() is not refused.
        m_server.reset();
        return fail(QStringLiteral("cannot start pulseaudio: %1").arg(why), error);
    }

    QElapsedTimer waited;
    waited.start();
    bool ready = false;
    // Each pass waits 50 ms for the server to exit; if it exits, the loop breaks with ready still
    // false. A successful "pactl info" means it answers; failed polls overwrite m_lastError, but
    // the final fail() replaces that message.
    while (!ready && waited.elapsed() < kStartTimeoutMs) {
        // Doubles as the poll interval and notices a server that gave up.
        if (m_server->waitForFinished(50))
            break;
        ready = pactl({QStringLiteral("info")});
    }
    if (!ready) {
        const QString log = serverLog();
        stop();
        return fail(QStringLiteral("PulseAudio test server did not come up: %1").arg(log), error);
    }

    // Caching the first sink's module index lets unloadSink() skip listing modules.
    m_sinkModules.clear();
    if (const auto module = findSinkModule(m_firstSink))
        m_sinkModules.insert(m_firstSink, *module);

    // The previous values are saved before overwriting, and m_envApplied makes stop() restore them
    // only after a successful start().
    m_prevPulseServer = currentEnv("PULSE_SERVER");
    m_prevClientConfig = currentEnv("PULSE_CLIENTCONFIG");
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", m_dir->filePath(QStringLiteral("client.conf")).toLocal8Bit());
    m_envApplied = true;

    // The timeline's zero is here: earlier windows are dropped and now() counts from this point.
    m_recordings.clear();
    m_clock.start();
    return true;
}

void PulseServer::stop() {
    // The recorder goes first, so its last buffered samples are read while the server still
    // exists; m_recordings is kept so windows stay queryable after stop().
    stopRecording();
    endProcess(m_server);
    if (m_envApplied) {
        restoreEnv("PULSE_SERVER", m_prevPulseServer);
        restoreEnv("PULSE_CLIENTCONFIG", m_prevClientConfig);
        m_envApplied = false;
    }
    m_sinkModules.clear();
}

bool PulseServer::pactl(const QStringList& args, QString* output) {
    // Needs the folder for clientEnvironment(); after stop() the folder still exists, so pactl can
    // run against a dead server and fail there.
    if (!m_dir)
        return fail(QStringLiteral("PulseAudio test server not started"));
    QProcess p;
    p.setProcessEnvironment(clientEnvironment());
    dieWithParent(p);
    p.start(QStringLiteral("pactl"), args);
    // A hung pactl is killed after 5 s so a test cannot stall; output is filled only on success.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return fail(QStringLiteral("pactl %1 timed out").arg(args.join(u' ')));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return fail(QStringLiteral("pactl %1 failed: %2")
                        .arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

// Parses "pactl list short modules", whose tab-separated columns are index, module name and
// arguments. Example: "3\tmodule-null-sink\tsink_name=korva_test norewinds=1" returns 3. The name
// must equal a whole space-separated token, so "korva" does not match "sink_name=korva_test".
std::optional<int> PulseServer::findSinkModule(const QString& sink) {
    QString listing;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &listing))
        return std::nullopt;
    const QString wanted = QStringLiteral("sink_name=") + sink;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cols = line.split(u'\t');
        if (cols.size() < 3 || cols[1] != QLatin1String("module-null-sink"))
            continue;
        if (cols[2].split(u' ', Qt::SkipEmptyParts).contains(wanted))
            return cols[0].toInt();
    }
    return std::nullopt;
}

bool PulseServer::loadSink(const QString& name) {
    if (!isRunning())
        return fail(QStringLiteral("PulseAudio test server not running"));
    if (!validSinkName(name))
        return fail(QStringLiteral("invalid sink name '%1'").arg(name));
    QString out;
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                QStringLiteral("sink_name=") + name, QLatin1String(kNullSinkOptions)},
               &out))
        return false;
    bool ok = false;
    // load-module prints the new module's index, which unloadSink() later needs.
    const int module = out.trimmed().toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("unexpected reply from pactl load-module: %1").arg(out));
    m_sinkModules.insert(name, module);
    return pactl({QStringLiteral("set-default-sink"), name});
}

bool PulseServer::unloadSink(const QString& name) {
    if (!isRunning())
        return fail(QStringLiteral("PulseAudio test server not running"));
    std::optional<int> module;
    // Sinks loaded outside loadSink(), for example through pactl(), are found by listing modules.
    if (m_sinkModules.contains(name))
        module = m_sinkModules.value(name);
    else
        module = findSinkModule(name);
    if (!module)
        return fail(QStringLiteral("no null sink named '%1'").arg(name));
    // When a sink goes, the server moves its monitor's recorders to any other source that is left
    // (parec only dies if none is), and parec cannot opt out. End the recording here so its windows
    // never describe another sink.
    if (isRecording() && m_recordings.back().sink == name)
        stopRecording();
    if (!pactl({QStringLiteral("unload-module"), QString::number(*module)}))
        return false;
    m_sinkModules.remove(name);
    return true;
}

bool PulseServer::record(const QString& sink) {
    if (!isRunning())
        return fail(QStringLiteral("PulseAudio test server not running"));
    if (!validSinkName(sink))
        return fail(QStringLiteral("invalid sink name '%1'").arg(sink));
    stopRecording();

    // The index is captured in the lambdas below, so data always lands in the recording this call
    // created, even after m_recordings grows.
    const std::size_t index = m_recordings.size();
    m_recordings.push_back(Recording{});
    m_recordings.back().sink = sink;

    const QString log = m_dir->filePath(QStringLiteral("parec-%1.log").arg(index));
    m_recorder = std::make_unique<QProcess>();
    QProcess* proc = m_recorder.get();
    proc->setProcessEnvironment(clientEnvironment());
    proc->setStandardErrorFile(log);
    proc->setStandardInputFile(QProcess::nullDevice());
    dieWithParent(*proc);
    QObject::connect(proc, &QProcess::readyReadStandardOutput, proc,
                     [this, index] { onRecorderData(index); });
    QObject::connect(proc, &QProcess::finished, proc, [this, index] { onRecorderFinished(index); });
    // Raw signed 16-bit little-endian mono at 16 kHz, which is what onRecorderData() decodes; 10
    // ms latency keeps deliveries small.
    proc->start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=%1").arg(kRecordRate),
                                          QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10"),
                                          QStringLiteral("-d"), sink + QStringLiteral(".monitor")});
    if (!proc->waitForStarted(5000)) {
        m_recordings.back().alive = false;
        return fail(QStringLiteral("cannot start parec: %1").arg(proc->errorString()));
    }

    // Blocking read, not an event loop: record() should not run the code under test behind its back.
    QElapsedTimer waited;
    waited.start();
    // Waits for at least one whole sample (2 bytes); waitForReadyRead() emits
    // readyReadStandardOutput, so onRecorderData() runs inside this loop and counts the bytes.
    while (m_recordings[index].bytes < 2 && proc->state() == QProcess::Running &&
           waited.elapsed() < kFirstDataTimeoutMs)
        proc->waitForReadyRead(int(kFirstDataTimeoutMs - waited.elapsed()));

    if (m_recordings[index].bytes < 2) {
        // A recorder that delivered nothing within 5 s is ended, and the tail of its stderr log
        // goes into the error.
        stopRecording();
        return fail(QStringLiteral("no audio from %1.monitor: %2").arg(sink, readTail(log)));
    }
    return true;
}

void PulseServer::stopRecording() {
    if (!m_recorder)
        return;
    // Still connected while it dies: waitForFinished() hands over what sat in the pipe, which is
    // everything recorded since the event loop last ran.
    if (m_recorder->state() != QProcess::NotRunning) {
        m_recorder->kill();
        m_recorder->waitForFinished(3000);
    }
    // Disconnecting before reset() keeps the destroyed process from calling back into this object.
    QObject::disconnect(m_recorder.get(), nullptr, nullptr, nullptr);
    m_recorder.reset();
    // Only the last recording can be live, since record() always stops the previous one first.
    if (!m_recordings.empty())
        m_recordings.back().alive = false;
}

bool PulseServer::isRecording() const {
    return m_recorder && m_recorder->state() == QProcess::Running && !m_recordings.empty() &&
           m_recordings.back().alive;
}

void PulseServer::onRecorderData(std::size_t index) {
    // Reads m_recorder, the current process; record() ends the previous recorder first, so it
    // belongs to this index.
    const QByteArray data = m_recorder->readAllStandardOutput();
    if (data.isEmpty())
        return;
    const double arrivalMs = double(m_clock.nsecsElapsed()) / 1e6;
    Recording& rec = m_recordings[index];

    // The last sample read was rendered no later than now, and the server clocks samples out at
    // exactly kRecordRate, so arrival minus everything received bounds when the first one was rendered.
    // The smallest bound seen is the best estimate: late reads (a busy event loop, a backlog
    // parec buffered meanwhile) only make the bound looser. What is left is the server rendering
    // ahead of its clock plus the promptest delivery, ~10-20 ms.
    rec.bytes += data.size();
    // Example: data arriving at 500 ms with 3200 bytes received in total (1600 samples, 100 ms)
    // gives 400. A later read at 515 ms with 3520 bytes (110 ms) gives 405, which is larger, so
    // the base stays 400.
    const double bound = arrivalMs - double(rec.bytes / 2) * 1000.0 / kRecordRate;
    if (!rec.hasBase || bound < rec.baseMs) {
        rec.baseMs = bound;
        rec.hasBase = true;
    }

    rec.pending.append(data);
    qsizetype used = 0;
    // Only whole 320-byte windows are consumed; a partial tail stays in pending. Example: 700
    // pending bytes make 2 windows and leave 60.
    while (rec.pending.size() - used >= kBytesPerWindow) {
        const char* bytes = rec.pending.constData() + used;
        double sum = 0;
        for (int i = 0; i < kSamplesPerWindow; ++i) {
            const double v = qFromLittleEndian<qint16>(bytes + 2 * i);
            sum += v * v;
        }
        // Dividing by 32768 makes full scale 1.0, the scale kAudibleRms is measured on.
        rec.rms.append(float(std::sqrt(sum / kSamplesPerWindow) / 32768.0));
        used += kBytesPerWindow;
    }
    rec.pending.remove(0, used);
}

void PulseServer::onRecorderFinished(std::size_t index) {
    // Bytes still in the pipe when parec exits are turned into windows before the recording is
    // marked dead.
    if (m_recorder && m_recorder->bytesAvailable() > 0)
        onRecorderData(index);
    m_recordings[index].alive = false;
}

qint64 PulseServer::now() const {
    // Returns 0 before the first start().
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

std::optional<qint64> PulseServer::firstAudible(qint64 fromMs) const {
    // Recordings are scanned in creation order, so the earliest recording with a match wins; the
    // window start is rounded to whole ms.
    for (const Recording& rec : m_recordings) {
        for (qsizetype i = rec.firstIndexAtOrAfter(fromMs); i < rec.rms.size(); ++i) {
            if (rec.rms[i] > kAudibleRms)
                return qRound64(rec.windowStart(i));
        }
    }
    return std::nullopt;
}

std::optional<qint64> PulseServer::firstSilentStretch(qint64 fromMs, qint64 lengthMs) const {
    for (const Recording& rec : m_recordings) {
        // runStart is reset for each recording, so a silent run never crosses into the next one.
        // Example: lengthMs 50 needs 5 silent windows; at i = runStart + 4, 5 * 10 >= 50.
        qsizetype runStart = -1;
        for (qsizetype i = rec.firstIndexAtOrAfter(fromMs); i < rec.rms.size(); ++i) {
            if (rec.rms[i] > kAudibleRms) {
                runStart = -1;
                continue;
            }
            if (runStart < 0)
                runStart = i;
            if ((i - runStart + 1) * kWindowMs >= lengthMs)
                return qRound64(rec.windowStart(runStart));
        }
    }
    return std::nullopt;
}

int PulseServer::windowCount(qint64 fromMs, qint64 toMs) const {
    qsizetype count = 0;
    for (const Recording& rec : m_recordings)
        count += qMax<qsizetype>(0, rec.firstIndexAtOrAfter(toMs) - rec.firstIndexAtOrAfter(fromMs));
    return int(count);
}

double PulseServer::audibleFraction(qint64 fromMs, qint64 toMs) const {
    qsizetype total = 0;
    qsizetype audible = 0;
    for (const Recording& rec : m_recordings) {
        const qsizetype end = rec.firstIndexAtOrAfter(toMs);
        for (qsizetype i = rec.firstIndexAtOrAfter(fromMs); i < end; ++i) {
            ++total;
            if (rec.rms[i] > kAudibleRms)
                ++audible;
        }
    }
    // No windows in range yields 0, not a division by zero.
    return total == 0 ? 0.0 : double(audible) / double(total);
}

bool PulseServer::waitAudible(qint64 fromMs, int timeoutMs) {
    // qWaitFor spins the event loop, which lets parec's output reach onRecorderData() while
    // waiting.
    return QTest::qWaitFor([&] { return firstAudible(fromMs).has_value(); }, timeoutMs);
}

bool PulseServer::waitSilent(qint64 fromMs, qint64 lengthMs, int timeoutMs) {
    return QTest::qWaitFor([&] { return firstSilentStretch(fromMs, lengthMs).has_value(); }, timeoutMs);
}

} // namespace korva::test
