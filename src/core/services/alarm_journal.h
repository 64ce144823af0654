#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>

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
// A value longer than maxValueChars is cut and ends in "…", so no value from outside can push the
// history out of the kept files.
//
// The file is <folder>/alarmes.log. When the next line would make it larger than maxBytes it becomes
// alarmes.1.log (the older ones move up by one) and keepFiles files are kept in all, current one
// included (at least one; maxBytes 0 or less never rotates). A line is never split across files; a
// line longer than maxBytes gets a file of its own. A kept file goes only when the rename that takes
// its place succeeded; when the full file cannot be moved, the line is lost (logged once) rather than
// grow the file past its limit. The size is the file's own, read before every line, so two consoles
// of one user writing here keep to the same limits.
// The folder is only its owner's (0700) and so is the file (0600). Each line reaches the operating
// system before record() returns, and the file is closed again (another console may rotate it). An
// existing journal is appended to. If the folder cannot be created or written, that is logged once
// and the fact is lost: the journal never throws and never stops the console.
// occurrenceReceived() sits on the way from the server's message to the siren: its line, and any
// recorded after it in the same event-loop turn, are written on the next turn (or when the journal
// is destroyed), so the siren is asked for first.
//
// Use it from one thread.
class AlarmJournal {
public:
    using Fields = QList<QPair<QString, QString>>;
    // Renames `from` to `to`, replacing `to` if it exists; false when nothing moved.
    using Rename = std::function<bool(const QString& from, const QString& to)>;

    static constexpr qsizetype maxValueChars = 200;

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

    // For tests: a rename that can fail as a file held open elsewhere makes it fail.
    void setRename(Rename rename) { m_rename = std::move(rename); }

private:
    QByteArray line(const QString& fact, const Fields& fields) const;
    void recordLater(const QString& fact, const Fields& fields);
    void flush();
    void write(const QByteArray& line);
    bool prepareFolder();
    bool rotate();
    void warnOnce(const QString& what);

    QString m_folder;
    std::function<QDateTime()> m_now;
    qint64 m_maxBytes;
    int m_keepFiles;
    Rename m_rename;
    // Lines waiting for the next event-loop turn, in order.
    QList<QByteArray> m_pending;
    QTimer m_flushTimer;
    bool m_folderReady = false;
    bool m_warned = false;
};

} // namespace korva
