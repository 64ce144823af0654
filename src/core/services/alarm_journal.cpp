#include "services/alarm_journal.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

Q_LOGGING_CATEGORY(lcJournal, "korva.journal")

namespace korva {

namespace {

// The offset is written even for UTC: a line has to say which clock it was read from.
QString journalTimestamp(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString journalName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("_");
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'_' || u == u'.' || u == u'-';
        if (!plain)
            c = u'_';
    }
    return out;
}

// Characters a reader could take for a line break or could not see.
bool journalInvisible(char32_t code) {
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

void appendUnicodeEscape(QString& out, char16_t unit) {
    out += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QChar(u'0'));
}

// Cut before escaping, so the written form is bounded too; a surrogate pair is never split.
QString cappedValue(const QString& value) {
    if (value.size() <= AlarmJournal::maxValueChars)
        return value;
    qsizetype keep = AlarmJournal::maxValueChars - 1;
    if (value.at(keep - 1).isHighSurrogate())
        --keep;
    return value.left(keep) + QChar(u'\u2026');
}

QString journalValue(const QString& uncapped) {
    const QString value = cappedValue(uncapped);
    bool bare = !value.isEmpty();
    for (qsizetype i = 0; bare && i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            bare = !journalInvisible(QChar::surrogateToUcs4(c, value.at(i + 1)));
            ++i;
            continue;
        }
        bare = !(c.isSpace() || c.isSurrogate() || journalInvisible(c.unicode()) || c == u'"' || c == u'\\' ||
                 c == u'=');
    }
    if (bare)
        return value;

    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            const QChar low = value.at(i + 1);
            if (journalInvisible(QChar::surrogateToUcs4(c, low))) {
                appendUnicodeEscape(out, c.unicode());
                appendUnicodeEscape(out, low.unicode());
            } else {
                out += c;
                out += low;
            }
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // A lone surrogate would turn into U+FFFD in UTF-8; the escape keeps what was given.
            if (c.isSurrogate() || journalInvisible(c.unicode()))
                appendUnicodeEscape(out, c.unicode());
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// QFile::rename never replaces an existing file; this one does (rename(2), MoveFileEx), so the
// file it replaces is gone only if the move happened.
bool replacingRename(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

} // namespace

AlarmJournal::AlarmJournal(QString folder, std::function<QDateTime()> now, qint64 maxBytes, int keepFiles)
    : m_folder(std::move(folder))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
    , m_maxBytes(maxBytes)
    , m_keepFiles(std::max(1, keepFiles))
    , m_rename(replacingRename) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_flushTimer, [this] { flush(); });
}

AlarmJournal::~AlarmJournal() {
    flush();
}

QString AlarmJournal::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/registro-alarmes");
}

QString AlarmJournal::currentFile() const {
    return QDir(m_folder).filePath(QStringLiteral("alarmes.log"));
}

void AlarmJournal::occurrenceReceived(qint64 id, const QString& kind) {
    recordLater(QStringLiteral("ocorrencia_recebida"),
                {{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("tipo"), kind}});
}

void AlarmJournal::sirenAudible(const QString& sound) {
    record(QStringLiteral("sirene_audivel"), {{QStringLiteral("som"), sound}});
}

void AlarmJournal::sirenSilent() {
    record(QStringLiteral("sirene_silenciada"), {});
}

void AlarmJournal::notificationShown(qint64 id) {
    record(QStringLiteral("notificacao_exibida"), {{QStringLiteral("id"), QString::number(id)}});
}

void AlarmJournal::promptShown(qint64 id) {
    record(QStringLiteral("aviso_exibido"), {{QStringLiteral("id"), QString::number(id)}});
}

void AlarmJournal::acknowledged(std::optional<qint64> id, const QString& operatorName, const QString& how) {
    Fields fields;
    if (id)
        fields.append({QStringLiteral("id"), QString::number(*id)});
    fields.append({QStringLiteral("operador"), operatorName});
    fields.append({QStringLiteral("como"), how});
    record(QStringLiteral("atendida"), fields);
}

void AlarmJournal::soundFailed(const QString& reason) {
    record(QStringLiteral("som_falhou"), {{QStringLiteral("motivo"), reason}});
}

void AlarmJournal::soundRestored() {
    record(QStringLiteral("som_restabelecido"), {});
}

void AlarmJournal::channelLost(const QString& reason) {
    record(QStringLiteral("canal_perdido"), {{QStringLiteral("motivo"), reason}});
}

void AlarmJournal::channelRestored() {
    record(QStringLiteral("canal_restabelecido"), {});
}

void AlarmJournal::consoleRestarted(const QDateTime& crashedAt) {
    record(QStringLiteral("console_reiniciado"), {{QStringLiteral("falha_em"), journalTimestamp(crashedAt)}});
}

QByteArray AlarmJournal::line(const QString& fact, const Fields& fields) const {
    QDateTime time = m_now();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    QString text = journalTimestamp(time) + u' ' + journalName(fact);
    for (const auto& [key, value] : fields)
        text += u' ' + journalName(key) + u'=' + journalValue(value);
    text += u'\n';
    return text.toUtf8();
}

void AlarmJournal::record(const QString& fact, const Fields& fields) {
    // Behind a line still waiting, so the file keeps the order of the facts.
    if (!m_pending.isEmpty()) {
        recordLater(fact, fields);
        return;
    }
    write(line(fact, fields));
}

void AlarmJournal::recordLater(const QString& fact, const Fields& fields) {
    m_pending.append(line(fact, fields));
    m_flushTimer.start();
}

void AlarmJournal::flush() {
    m_flushTimer.stop();
    const QList<QByteArray> lines = std::exchange(m_pending, {});
    for (const QByteArray& text : lines)
        write(text);
}

bool AlarmJournal::prepareFolder() {
    if (m_folderReady)
        return true;
    if (!QDir().mkpath(m_folder)) {
        warnOnce(QStringLiteral("the folder cannot be created"));
        return false;
    }
    // Also for a folder an earlier version created with the umask. Only the POSIX modes matter.
    QFile::setPermissions(m_folder, ownerOnlyFolder);
    m_folderReady = true;
    return true;
}

void AlarmJournal::write(const QByteArray& text) {
    if (!prepareFolder())
        return;
    // Opened for each line and closed again: the size is the file's own, whoever wrote last, and
    // no handle of ours stops another console from rotating it.
    QFile file(currentFile());
    const auto open = [this, &file] {
        if (file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, ownerOnlyFile))
            return true;
        warnOnce(file.errorString());
        // The folder may have gone: it is made again for the next line.
        m_folderReady = false;
        return false;
    };
    if (!open())
        return;
    file.setPermissions(ownerOnlyFile);
    // A torn last line (a crash in the middle of a write) is ended before the next one.
    const auto endsTorn = [&file] {
        char last = '\n';
        return file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n';
    };
    const auto overLimit = [this, &file, &text](bool torn) {
        return m_maxBytes > 0 && file.size() > 0 && file.size() + text.size() + (torn ? 1 : 0) > m_maxBytes;
    };
    bool torn = endsTorn();
    if (overLimit(torn)) {
        file.close();
        if (!rotate())
            warnOnce(QStringLiteral("the full file cannot be rotated"));
        // Another console may have rotated it meanwhile; if it is still full, the line is lost.
        if (!open())
            return;
        torn = endsTorn();
        if (overLimit(torn))
            return;
    }
    const QByteArray bytes = torn ? '\n' + text : text;
    // Unbuffered: write() is the system call, so the line is with the OS when it returns.
    if (file.write(bytes) != bytes.size())
        warnOnce(file.errorString()); // the next line ends a partly written one
}

bool AlarmJournal::rotate() {
    const QDir dir(m_folder);
    const auto old = [&dir](int n) { return dir.filePath(QStringLiteral("alarmes.%1.log").arg(n)); };
    // Left behind by a larger keepFiles; not kept.
    for (int n = m_keepFiles; QFile::exists(old(n)); ++n)
        QFile::remove(old(n));
    if (m_keepFiles == 1)
        return QFile::remove(currentFile());
    // A missing kept file (a rotation that stopped halfway) is filled first; with none missing, the
    // oldest is the one replaced. Each move replaces its target only by succeeding, and a failure
    // stops the chain before a lower file would replace one that did not move.
    int gap = 1;
    while (gap < m_keepFiles - 1 && QFile::exists(old(gap)))
        ++gap;
    for (int n = gap - 1; n >= 1; --n) {
        if (!m_rename(old(n), old(n + 1)))
            return false;
    }
    return m_rename(currentFile(), old(1));
}

void AlarmJournal::warnOnce(const QString& what) {
    if (m_warned)
        return;
    m_warned = true;
    qCWarning(lcJournal).noquote() << "alarm journal in" << m_folder + u':' << what
                                   << "(further problems are not logged)";
}

} // namespace korva
