/*
 * Escapes one CSV field in two passes: a "'" before any formula trigger that starts a cell, then
 * quotes around the field if needed, with inner quotes doubled.
 */
#include "csv_field.h"

#include <algorithm>

namespace korva::demo {

namespace {
bool startsFormula(QChar c) {
    return QStringLiteral("=+-@\t\r").contains(c);
}
bool splitsCells(QChar c) {
    return c == u';' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r';
}
} // namespace

QString csvField(QString text) {
    QString guarded;
    guarded.reserve(text.size() + 2);
    bool cellStart = true;
    for (const QChar c : std::as_const(text)) {
        if (cellStart && startsFormula(c))
            guarded += u'\'';
        guarded += c;
        // Any separator starts a new cell, so "a;=b" becomes "a;'=b". The ";" then makes the whole
        // field quoted.
        cellStart = splitsCells(c);
    }
    const bool quote =
        std::any_of(guarded.cbegin(), guarded.cend(), [](QChar c) { return splitsCells(c) || c == u'"'; });
    if (!quote)
        return guarded;
    return u'"' + guarded.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace korva::demo
