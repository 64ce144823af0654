/*
 * Drives one SinkWorker on the audio thread through queued calls and judges its reports with
 * PlayWatch. play() loads the sound, then open() queues a start tagged with a fresh play number.
 * halt() advances that number and queues a stop, so onReport() ignores reports from any earlier
 * start. The 250 ms watchdog and the output's device changes lead to reopening, failing or
 * dropping the sound. Once the output closes, shutDown() disposes of the worker and nothing plays
 * again.
 */
#include "pcm_audio_player.h"

#include "audio_output.h"
#include "sound_library.h"

#include <QLoggingCategory>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcPlayer, "korva.audio")

// What Qt's sink writes at a time.
constexpr qint64 kPeriodUs = 20'000;

QString errorText(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError:
        return PcmAudioPlayer::tr("A saída de som não pôde ser aberta.");
    case QAudio::IOError:
        return PcmAudioPlayer::tr("A saída de som falhou ao receber o som.");
    case QAudio::FatalError:
        return PcmAudioPlayer::tr("O servidor de som não está disponível.");
    default:
        return {};
    }
}
} // namespace

PcmAudioPlayer::PcmAudioPlayer(AudioOutput& output)
    : m_output(&output)
    , m_worker(nullptr)
    , m_watch(SinkWorker::bufferUs + kPeriodUs) {
    m_clock.start();
    // With a closed output no worker is made, and play() then returns false at once.
    if (!output.closed())
        makeWorker();
    connect(&output, &AudioOutput::devicesChanged, this, &PcmAudioPlayer::onDevicesChanged);
    connect(&output, &AudioOutput::closing, this, &PcmAudioPlayer::shutDown);
    m_watchdog.setInterval(250);
    connect(&m_watchdog, &QTimer::timeout, this, &PcmAudioPlayer::onWatchdog);
}

PcmAudioPlayer::~PcmAudioPlayer() {
    // The sink is closed on its own thread; a hung one never blocks this one.
    if (m_worker)
        SinkWorker::dispose(m_worker);
}

void PcmAudioPlayer::shutDown() {
    m_wanted = false;
    halt();
    // Clearing m_worker first leaves the destructor, open() and halt() with no worker to touch.
    if (SinkWorker* worker = std::exchange(m_worker, nullptr))
        SinkWorker::dispose(worker);
}

void PcmAudioPlayer::makeWorker() {
    if (m_worker)
        SinkWorker::dispose(m_worker);
    m_worker = new SinkWorker;
    m_worker->moveToThread(m_output->audioThread());
    connect(m_worker, &SinkWorker::report, this, &PcmAudioPlayer::onReport);
    // A fresh worker has no start outstanding, so the stuck-thread check in open() starts over.
    m_startPending = false;
}

QCoro::Task<bool> PcmAudioPlayer::play(Source source, bool loop) {
    // The earlier play is stopped and unwanted before the load, so reports arriving during the
    // await are ignored.
    halt();
    m_wanted = false;
    if (!m_output || m_output->closed())
        co_return false;
    // The load may finish after this player is gone; the checks below catch that, and m_worker is
    // null if the output closed meanwhile.
    QPointer<PcmAudioPlayer> self(this);
    const SoundLibrary::Loaded loaded = co_await m_output->library().load(std::move(source));
    if (!self || !m_output || !m_worker)
        co_return false;
    if (!loaded.sound)
        co_return false;
    m_sound = loaded.sound;
    m_loop = loop;
    m_position = 0;
    m_wanted = true;
    m_audible = false;
    m_failing = false;
    m_watch.requested(nowMs(), loop);
    open();
    co_return true;
}

QCoro::Task<> PcmAudioPlayer::stop() {
    m_wanted = false;
    halt();
    co_return;
}

void PcmAudioPlayer::release() {
    m_wanted = false;
    halt();
    m_sound.reset();
}

void PcmAudioPlayer::open() {
    if (!m_worker || !m_output)
        return;
    // A one-off sound asked for 10 s or more ago is not started again; drop() ends it with
    // finished().
    if (m_watch.expired(nowMs())) {
        drop();
        return;
    }
    ++m_play;
    // The time left from the saved position: a 3 s sound reopened after 1 s of data leaves
    // 2,000,000 µs, so a short one-off need not prove more than it has.
    const qint64 remainingUs =
        m_sound ? m_sound->durationUs() - m_sound->format.durationForBytes(qint32(m_position)) : 0;
    m_watch.opened(nowMs(), remainingUs);
    m_sinceOpen.start();
    m_watchdog.start();
    const QAudioDevice device = m_output ? m_output->defaultDevice() : QAudioDevice();
    m_device = device.id();
    if (device.isNull()) {
        // The output reports the missing device itself; a device that comes back restarts this.
        m_failing = true;
        return;
    }
    // A start left unanswered for 1.5 s on the current audio thread means that thread is stuck and
    // gets replaced; if it cannot be replaced, the player fails.
    if (m_startPending && m_sinceStart.elapsed() >= startAnswerMs && m_output &&
        m_worker->thread() == m_output->audioThread()) {
        if (!m_output->replaceAudioThread()) {
            fail(tr("A saída de som travou e não responde mais."));
            return;
        }
    }
    if (m_worker->thread() != m_output->audioThread())
        makeWorker();
    m_startPending = true;
    m_sinceStart.start();
    // The lambda captures values, so the worker gets the player's state as it was when the start
    // was queued.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, play = m_play, sound = m_sound, loop = m_loop, offset = m_position, device] {
            worker->start(play, sound, loop, offset, device);
        },
        Qt::QueuedConnection);
}

void PcmAudioPlayer::drop() {
    qCInfo(lcPlayer) << "a one-off sound not heard within 10 s is dropped";
    m_wanted = false;
    halt();
    Q_EMIT finished();
}

void PcmAudioPlayer::halt() {
    ++m_play;
    m_watchdog.stop();
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->stop(); }, Qt::QueuedConnection);
}

void PcmAudioPlayer::onReport(const SinkWorker::Report& report) {
    if (report.play != m_play || !m_wanted)
        return;
    m_startPending = false;
    m_position = report.position;
    if (const QString problem = errorText(report.error); !problem.isEmpty()) {
        fail(problem);
        return;
    }
    // processedUs > 0 keeps an idle sink that has taken nothing yet from counting as the end.
    if (!m_loop && report.state == QAudio::IdleState && report.error == QAudio::NoError &&
        report.processedUs > 0) {
        // The single play has been handed over to its end.
        m_wanted = false;
        halt();
        Q_EMIT finished();
        return;
    }
    // Only the first proof since an open goes further; a plain advance has already reset the
    // watch's stall timer.
    if (m_watch.report(report.processedUs, nowMs()) != PlayWatch::Progress::Proven)
        return;
    if (m_failing) {
        m_failing = false;
        qCInfo(lcPlayer) << "the sound output consumes samples again";
    }
    if (m_loop && m_output)
        m_output->reportWorking();
    if (!m_audible) {
        m_audible = true;
        Q_EMIT audible();
    }
}

void PcmAudioPlayer::onWatchdog() {
    if (!m_wanted)
        return;
    // While failing, a retry comes every 2 s if a default device exists, and a one-off sound that
    // has expired is dropped instead.
    if (m_failing) {
        if (m_watch.expired(nowMs()))
            drop();
        else if (m_sinceOpen.elapsed() >= retryEveryMs && m_output && !m_output->defaultDevice().isNull())
            open();
        return;
    }
    if (m_watch.stalled(nowMs()))
        fail(tr("A saída de som parou de reproduzir (nenhuma amostra consumida há mais de 1 s)."));
}

void PcmAudioPlayer::onDevicesChanged() {
    if (!m_wanted || !m_output)
        return;
    // Moves to the new default, or tries again on a device that came back.
    if (m_failing || m_output->defaultDevice().id() != m_device)
        open();
}

void PcmAudioPlayer::fail(const QString& reason) {
    // Only the first failure of a run is logged, but each failure restarts the 2 s retry delay.
    if (!m_failing)
        qCWarning(lcPlayer).noquote() << "sound output failure:" << reason;
    m_failing = true;
    m_sinceOpen.restart();
    if (m_loop && m_output)
        m_output->reportFailure(reason);
}

} // namespace korva
