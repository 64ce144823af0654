#include "models/timestamp_text.h"

#include <QDateTime>

namespace korva {

QString formatTimestamp(const QString& raw) {
    const QString trimmed = raw.trimmed();
    // A date alone or an hour alone says less than the text itself.
    if (trimmed.size() < 16 || (!trimmed.contains(u'T') && !trimmed.contains(u' ')))
        return raw;
    QString iso = trimmed;
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid())
        return raw;
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace korva
