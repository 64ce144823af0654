#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace korva {

// The console's own record of what it did with each alarm, kept on this machine so the centre can
// show it after the fact. Append-only text, UTF-8, one fact per line:
//
//   2026-12-17T09:48:55.123-03:00 ocorrencia_recebida id=123 tipo=alarme
//   2026-12-17T09:49:02.004-03:00 sirene_audivel som="sirene padrão"
//
// The time is the one `now` gives, in its own offset, with milliseconds. Then the fact's name and
// its fields as key=value, separated by one space. A value is written bare when it is not empty and
// has no whitespace, control or format character, '"', '\\' or '='; otherwise it is written as a
// JSON string: in double quotes, with \" \\ \n \r \t and \uXXXX for any other control, format or
// line/paragraph separator character and for a lone surrogate. So a value from outside can never
// start a new line or pass for another field. Fact names and keys are ours; any character in them
// other than A-Z a-z 0-9 _ . - is written as '_'.
//
// Nothing secret goes here: the class takes no tokens or passwords, and callers pass only ids,
// kinds, sound names, operator names and short reason texts.
//
// The file is <folder>/alarmes.log. When the next line would make it larger than maxBytes it becomes
// alarmes.1.log (the older ones move up by one) and keepFiles files are kept in all, current one
// included (at least one; maxBytes 0 or less never rotates). A line is never split across files; a
// line longer than maxBytes gets a file of its own.
// Each line reaches the operating system before record() returns; an existing journal is appended
// to. The folder is created on the first write. If it cannot be created or written, that is logged
// once and the fact is lost: the journal never throws and never stops the console.
//
// Use it from one thread.
class AlarmJournal {
public:
    using Fields = QList<QPair<QString, QString>>;

    // `now` defaults to QDateTime::currentDateTime().
    explicit AlarmJournal(QString folder, std::function<QDateTime()> now = {}, qint64 maxBytes = 1024 * 1024,
                          int keepFiles = 5);
    ~AlarmJournal();

    AlarmJournal(const AlarmJournal&) = delete;
    AlarmJournal& operator=(const AlarmJournal&) = delete;

    // <AppLocalDataLocation>/registro-alarmes
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString currentFile() const;

    void occurrenceReceived(qint64 id, const QString& kind);
    // The sound actually heard: its file name, or "sirene padrão".
    void sirenAudible(const QString& sound);
    void sirenSilent();
    void notificationShown(qint64 id);
    void promptShown(qint64 id);
    // `how` is the way the operator answered it (the button, the notification, ...).
    void acknowledged(std::optional<qint64> id, const QString& operatorName, const QString& how);
    void soundFailed(const QString& reason);
    void soundRestored();
    void channelLost(const QString& reason);
    void channelRestored();
    // This run is a console started again after the previous one failed at `crashedAt`.
    void consoleRestarted(const QDateTime& crashedAt);

    void record(const QString& fact, const Fields& fields);

private:
    bool ensureOpen();
    void rotate();
    void warnOnce(const QString& what);

    QString m_folder;
    std::function<QDateTime()> m_now;
    qint64 m_maxBytes;
    int m_keepFiles;
    QFile m_file;
    qint64 m_size = 0;
    // The file ends in a torn line (a crash in the middle of a write): end it before the next one.
    bool m_needsNewline = false;
    bool m_warned = false;
};

} // namespace korva
