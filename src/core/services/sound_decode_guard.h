#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace korva {

// Decoding a sound file runs inside the media framework's own code, and a file that crashes it
// would crash the console at every start (the chosen sound is decoded at start). So each decoding
// is noted on disk before it begins and the note removed when it ends; a note left by a run that
// died refuses that file (same path, size and modification time) until the operator chooses it
// again. Never a reason to stay silent: the built-in siren plays instead.
class SoundDecodeGuard {
public:
    // The note in `file` (a small JSON file), read now: decodings a dead run left are refused.
    explicit SoundDecodeGuard(QString file = defaultFile());
    // A normal end: what was still being decoded did not crash anything.
    ~SoundDecodeGuard();
    SoundDecodeGuard(const SoundDecodeGuard&) = delete;
    SoundDecodeGuard& operator=(const SoundDecodeGuard&) = delete;

    static QString defaultFile();

    bool refused(const QString& path) const;
    // The operator chose the file again: it is decoded once more.
    void allow(const QString& path);
    // Noted on disk before the decoding starts; the id ends it.
    quint64 begin(const QString& path);
    void end(quint64 id);
    // The console closes normally while decodings run: they are not refused next time.
    void forgetRunning();

    // The same file as noted: its path, size and modification time.
    struct Entry {
        QString path;
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Entry&) const = default;
    };
    static Entry entryOf(const QString& path);

    // Refused files remembered at most (the newest kept).
    static constexpr qsizetype maxRefused = 8;

private:
    void write() const;

    QString m_file;
    QList<Entry> m_refused;
    QMap<quint64, Entry> m_running;
    quint64 m_nextId = 1;
};

} // namespace korva
