#include "services/alarm_journal.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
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

QString journalValue(const QString& value) {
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

} // namespace

AlarmJournal::AlarmJournal(QString folder, std::function<QDateTime()> now, qint64 maxBytes, int keepFiles)
    : m_folder(std::move(folder))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
    , m_maxBytes(maxBytes)
    , m_keepFiles(std::max(1, keepFiles)) {}

AlarmJournal::~AlarmJournal() = default;

QString AlarmJournal::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/registro-alarmes");
}

QString AlarmJournal::currentFile() const {
    return QDir(m_folder).filePath(QStringLiteral("alarmes.log"));
}

void AlarmJournal::occurrenceReceived(qint64 id, const QString& kind) {
    record(QStringLiteral("ocorrencia_recebida"),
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

void AlarmJournal::record(const QString& fact, const Fields& fields) {
    QDateTime time = m_now();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    QString text = journalTimestamp(time) + u' ' + journalName(fact);
    for (const auto& [key, value] : fields)
        text += u' ' + journalName(key) + u'=' + journalValue(value);
    text += u'\n';
    const QByteArray line = text.toUtf8();

    if (!ensureOpen())
        return;
    if (m_maxBytes > 0 && m_size > 0 && m_size + line.size() + (m_needsNewline ? 1 : 0) > m_maxBytes) {
        rotate();
        if (!ensureOpen())
            return;
    }
    const QByteArray bytes = m_needsNewline ? '\n' + line : line;
    // Unbuffered: write() is the system call, so the line is with the OS when it returns.
    const qint64 written = m_file.write(bytes);
    if (written != bytes.size()) {
        warnOnce(m_file.errorString());
        // Reopening checks the end of the file, so a partly written line is ended before the next.
        m_file.close();
        return;
    }
    m_size += written;
    m_needsNewline = false;
}

bool AlarmJournal::ensureOpen() {
    if (m_file.isOpen())
        return true;
    if (!QDir().mkpath(m_folder)) {
        warnOnce(QStringLiteral("the folder cannot be created"));
        return false;
    }
    m_file.setFileName(currentFile());
    m_needsNewline = false;
    QFile existing(currentFile());
    if (existing.size() > 0 && existing.open(QIODevice::ReadOnly) && existing.seek(existing.size() - 1)) {
        char last = '\n';
        m_needsNewline = existing.getChar(&last) && last != '\n';
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        warnOnce(m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    return true;
}

void AlarmJournal::rotate() {
    m_file.close();
    const QDir dir(m_folder);
    const auto old = [&dir](int n) { return dir.filePath(QStringLiteral("alarmes.%1.log").arg(n)); };
    // Also drops the ones a larger keepFiles left behind.
    for (int n = std::max(1, m_keepFiles - 1); QFile::exists(old(n)); ++n)
        QFile::remove(old(n));
    for (int n = m_keepFiles - 2; n >= 1; --n) {
        if (QFile::exists(old(n)))
            QFile::rename(old(n), old(n + 1));
    }
    const bool moved = m_keepFiles == 1 ? QFile::remove(currentFile()) : QFile::rename(currentFile(), old(1));
    if (!moved)
        warnOnce(QStringLiteral("the full file cannot be rotated"));
}

void AlarmJournal::warnOnce(const QString& what) {
    if (m_warned)
        return;
    m_warned = true;
    qCWarning(lcJournal).noquote() << "alarm journal in" << m_folder + u':' << what
                                   << "(further problems are not logged)";
}

} // namespace korva
