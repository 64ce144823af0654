/*
 * Cleans a file name given by the server into one that can be saved here, tells whether a saved
 * file's kind may be opened directly, and on Windows tags a saved file as downloaded; the three
 * functions share no state.
 */
#include "services/saved_files.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace korva {

namespace {
constexpr qsizetype kMaxNameLength = 180;

// Refuses characters of the invisible or unassigned categories, line and paragraph separators, and
// the nine characters Windows forbids in names; ordinary spaces and letters pass.
bool refused(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned ||
           category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
           QStringLiteral("<>:\"/\\|?*").contains(c);
}
} // namespace

QString safeFileName(const QString& name, const QString& fallback) {
    // Only the last part of a path counts, whichever separator it uses.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString clean;
    // slash is -1 when neither separator occurs, so mid(0) keeps the whole name; for "a/b\c.pdf"
    // only "c.pdf" is read.
    for (const QChar c : QStringView(name).mid(slash + 1)) {
        if (!refused(c))
            clean += c;
    }
    clean = clean.trimmed();
    // Stripped one character at a time, so "nota. ." ends as "nota".
    while (clean.endsWith(u'.') || clean.endsWith(u' '))
        clean.chop(1);
    if (clean.size() > kMaxNameLength) {
        // The extension is kept: it decides how the file is opened.
        const QString suffix = QFileInfo(clean).suffix().left(16);
        // For a 200-character name ending in ".pdf" the suffix is 3 long, so 176 characters, a dot
        // and "pdf" make 180.
        clean = clean.left(kMaxNameLength - suffix.size() - 1).trimmed() + u'.' + suffix;
    }
    // An empty result gives the fallback, which is returned as it is, without cleaning.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return fallback;
    // Windows gives these names (with any extension) to devices, not files.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The whole base must equal a device name, so "nul.txt" becomes "_nul.txt" while "console.txt"
    // is left alone.
    if (device.match(clean).hasMatch())
        clean.prepend(u'_');
    return clean;
}

bool openableAfterSave(const QString& path) {
    static const QStringList kinds{QStringLiteral("pdf"),  QStringLiteral("png"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg"), QStringLiteral("txt"), QStringLiteral("csv")};
    // The suffix is lowercased first, so "Laudo.PDF" counts; a name without a dot has an empty
    // suffix and never counts.
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

// Writes the alternate stream named Zone.Identifier beside the file; if it cannot be opened
// nothing happens, and on other systems the path is not used.
void markAsDownloaded([[maybe_unused]] const QString& path) {
#ifdef Q_OS_WIN
    QFile zone(path + QStringLiteral(":Zone.Identifier"));
    if (zone.open(QIODevice::WriteOnly | QIODevice::Truncate))
        zone.write("[ZoneTransfer]\r\nZoneId=3\r\n");
#endif
}

} // namespace korva
