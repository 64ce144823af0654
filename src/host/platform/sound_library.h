#pragma once

#include "pcm_sound.h"
#include "platform/audio_player.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace korva {

// Every sound the console plays, as PCM in memory: the built-in WAVs read once, a chosen file
// decoded once (QAudioDecoder) and decoded again only when the file on disk changes. A siren
// then starts without any decoding or media pipeline in its way. Some 11 MB a decoded minute: only
// the files kept (the chosen sound) and the one decoded last (a preview, an import) are held.
class SoundLibrary : public QObject {
    Q_OBJECT
public:
    struct Loaded {
        std::shared_ptr<const PcmSound> sound; // null when it cannot be played
        QString problem;                       // why not, for the operator
    };

    using QObject::QObject;

    QCoro::Task<Loaded> load(AudioPlayer::Source source);
    // load() of this file would answer at once: it was decoded (or refused) and has not changed.
    bool isKnown(const QString& filePath) const;
    // Decoded files are held for these only, besides the last one decoded; the others go now.
    void keepOnly(const QStringList& filePaths);
    qsizetype decodedFiles() const { return m_files.size(); }

    // A decoded file longer than this keeps only its start: an alarm loop needs no more.
    static constexpr std::chrono::seconds maxLength{60};
    // Decoding a file that takes longer than this counts as a failure.
    static constexpr std::chrono::seconds decodeLimit{15};

private:
    struct FileEntry {
        qint64 size = -1;
        QDateTime modified;
        Loaded loaded;
    };
    Loaded builtIn(const QString& resource);
    void dropUnkept();
    QCoro::Task<Loaded> decodeFile(QString path);

    QHash<QString, std::shared_ptr<const PcmSound>> m_builtIns;
    QHash<QString, FileEntry> m_files;
    QSet<QString> m_kept; // absolute paths
};

} // namespace korva
