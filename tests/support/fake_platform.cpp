/*
 * Fakes audio for tests. FakeAudio creates numbered FakeAudioPlayers and keeps them by QPointer,
 * and its public flags decide how each play, stop and prepare behaves. The players write what
 * happened back into its lists. releaseHeld() clears the hold flags and wakes players waiting in
 * play() or stop() through their unblocked signal. The queries go through the pointer list, so
 * deleted players drop out of them.
 */
#include "fake_platform.h"

#include <QCoroSignal>
#include <QFile>
#include <algorithm>

namespace korva::test {

FakeAudioPlayer::~FakeAudioPlayer() = default;

QCoro::Task<bool> FakeAudioPlayer::play(Source source, bool loop) {
    // The siren is recorded as "builtin", another built-in by its resource path and a file by its
    // path; unplayable is matched against this name.
    const QString name = source.isBuiltInSiren() ? QStringLiteral("builtin")
                         : source.isBuiltIn()    ? source.resource
                                                 : source.filePath;
    m_source = std::move(source);
    const FakeAudio::Play requested{m_number, name, loop};
    // A play is recorded before any hold, so plays lists it even when it then waits or turns out
    // unplayable.
    m_audio.plays.append(requested);
    if (m_audio.onPlay)
        m_audio.onPlay(requested);
    if (m_audio.holdPlays) {
        // Like a slow device, it starts playing afterwards whatever happened meanwhile.
        auto go = qCoro(this, &FakeAudioPlayer::unblocked);
        co_await go;
    }
    if (m_audio.unplayable.contains(name))
        co_return false;
    m_playing = true;
    m_looping = loop;
    if (!m_audio.silentOutput && m_audio.m_outputProblem.isEmpty()) {
        // A real output reports its first consumed samples a moment after the start.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_playing)
                    Q_EMIT audible();
            },
            Qt::QueuedConnection);
    }
    co_return true;
}

QCoro::Task<> FakeAudioPlayer::stop() {
    // Counted before any hang, so stops() includes a stop that has not finished yet.
    ++m_stops;
    if (m_audio.hangStops) {
        auto go = qCoro(this, &FakeAudioPlayer::unblocked);
        co_await go;
    }
    m_playing = false;
}

void FakeAudioPlayer::end() {
    m_playing = false;
    Q_EMIT finished();
}

std::unique_ptr<AudioPlayer> FakeAudio::create() {
    auto player = std::make_unique<FakeAudioPlayer>(*this, ++created);
    m_players.append(player.get());
    return player;
}

QCoro::Task<QString> FakeAudio::prepare(QString filePath) {
    prepared.append(filePath);
    if (onPrepare)
        onPrepare(filePath);
    undecoded.remove(filePath);
    // By content: an import decodes its copy, under a name of its own.
    QFile file(filePath);
    // Looked up by the file's bytes. An unreadable file, or content not in undecodable, gives an
    // empty reason.
    co_return file.open(QIODevice::ReadOnly) ? undecodable.value(file.readAll()) : QString();
}

void FakeAudio::setOutputProblem(const QString& problem) {
    if (problem == m_outputProblem)
        return;
    m_outputProblem = problem;
    Q_EMIT outputProblemChanged();
}

void FakeAudio::releaseHeld() {
    holdPlays = false;
    hangStops = false;
    for (FakeAudioPlayer* player : alive())
        Q_EMIT player->unblocked();
}

QList<FakeAudioPlayer*> FakeAudio::alive() const {
    QList<FakeAudioPlayer*> players;
    for (const QPointer<FakeAudioPlayer>& player : m_players) {
        if (player)
            players.append(player);
    }
    return players;
}

QList<FakeAudioPlayer*> FakeAudio::sounding() const {
    QList<FakeAudioPlayer*> players;
    for (FakeAudioPlayer* player : alive()) {
        if (player->playing())
            players.append(player);
    }
    return players;
}

bool FakeAudio::sirenLooping() const {
    const QList<FakeAudioPlayer*> players = sounding();
    return std::any_of(players.cbegin(), players.cend(),
                       [](FakeAudioPlayer* player) { return player->looping(); });
}

FakeAudioPlayer* FakeAudio::lastPlayer() const {
    const QList<FakeAudioPlayer*> players = alive();
    return players.isEmpty() ? nullptr : players.last();
}

} // namespace korva::test
