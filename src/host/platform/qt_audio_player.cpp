/*
 * Plays one sound at a time through a QMediaPlayer and turns its asynchronous start into a
 * coroutine answer. play() points the player at the source, arms a time limit and awaits a Start
 * record. Any of these then resolves it through settle(): the player's state, status and error
 * signals, the timer, stop(), release(), the destructor or a newer play(). settle() takes m_start
 * away, so each record is resolved at most once. After a good start, m_sounding marks a sound in
 * progress, so the end of the media or a later error emits finished() once.
 */
#include "qt_audio_player.h"

#include "services/async.h"

#include <QAudioOutput>
#include <QCoroSignal>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace korva {

namespace {
Q_LOGGING_CATEGORY(lcAudio, "korva.audio")
} // namespace

// One play() waiting for the player to start sounding, to fail, or to run out of time.
struct QtAudioPlayer::Start {
    detail::Latch latch;
    // Armed by play(); on timeout it stops the player and settles the record with false.
    QTimer limit;
    // Lets play() skip the wait when settle() already ran before it could await, as from the call
    // to onStateOrStatus() in play().
    bool settled = false;
    // What play() returns once the record is settled.
    bool playing = false;
};

QtAudioPlayer::QtAudioPlayer(QObject* parent)
    : AudioPlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::onStateOrStatus);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onStateOrStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtAudioPlayer::onError);
}

QtAudioPlayer::~QtAudioPlayer() {
    settle(false);
}

void QtAudioPlayer::setVolume(float volume) {
    m_output->setVolume(volume);
}

QCoro::Task<bool> QtAudioPlayer::play(Source source, bool loop) {
    // A previous play() still waiting is answered false before m_start is replaced.
    settle(false); // a new play replaces one still starting
    // Cleared so an EndOfMedia of the previous source cannot emit finished() for this one.
    m_sounding = false;
    const QUrl url = source.isBuiltIn() ? QUrl(QStringLiteral("qrc") + source.builtInResource())
                                        : QUrl::fromLocalFile(source.filePath);
    m_player->setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    m_player->setSource(url);

    // Shared so the record outlives the member pointer: settle() clears m_start, and the coroutine
    // still reads the record after resuming.
    auto start = std::make_shared<Start>();
    m_start = start;
    start->limit.setSingleShot(true);
    connect(&start->limit, &QTimer::timeout, this, [this] {
        qCWarning(lcAudio) << "a sound did not start in time";
        m_player->stop();
        settle(false);
    });
    start->limit.start(startLimit);
    m_player->play();
    onStateOrStatus(); // a backend may already be playing

    if (!start->settled) {
        // Only `start` is used after the wait: the player may be gone by then (it settles on deletion).
        auto settled = qCoro(&start->latch, &detail::Latch::fired);
        co_await settled;
    }
    co_return start->playing;
}

void QtAudioPlayer::onStateOrStatus() {
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        onError();
        return;
    }
    // finished() only follows a sound that started; an end reached during the start falls through
    // to the checks below.
    if (status == QMediaPlayer::EndOfMedia && m_sounding) {
        m_sounding = false;
        Q_EMIT finished();
        return;
    }
    // Sounding once the media is loaded and the player runs.
    const bool running = m_player->playbackState() == QMediaPlayer::PlayingState &&
                         (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::LoadedMedia);
    // Only a play() still waiting is settled; later running states change nothing here.
    if (running && m_start)
        settle(true);
}

void QtAudioPlayer::onError() {
    // An error during the start becomes play()'s false answer and emits no finished(); only after
    // a good start does it end the sound.
    if (m_start) {
        qCInfo(lcAudio) << "a sound cannot be played:" << m_player->error();
        settle(false);
    } else if (m_sounding) {
        qCWarning(lcAudio) << "playback failed:" << m_player->error();
        m_sounding = false;
        Q_EMIT finished();
    }
}

void QtAudioPlayer::settle(bool playing) {
    // Taken out first, so a second call, from the timer or another signal, finds nothing and
    // returns.
    std::shared_ptr<Start> start = std::exchange(m_start, nullptr);
    if (!start)
        return;
    start->limit.stop();
    start->settled = true;
    start->playing = playing;
    // m_sounding becomes true only through a successful settle from onStateOrStatus().
    m_sounding = playing;
    Q_EMIT start->latch.fired();
}

QCoro::Task<> QtAudioPlayer::stop() {
    m_player->stop();
    m_sounding = false;
    settle(false);
    co_return;
}

void QtAudioPlayer::release() {
    settle(false);
    m_sounding = false;
    m_player->stop();
    m_player->setSource(QUrl());
}

} // namespace korva
