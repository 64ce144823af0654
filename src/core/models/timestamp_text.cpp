#include "models/timestamp_text.h"

#include <QDateTime>
#include <QHash>

namespace korva {

namespace {
QString format(const QString& raw) {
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
} // namespace

QString formatTimestamp(const QString& raw) {
    // Lists redraw the same timestamps on every reload: parsed once (the UI thread only).
    static QHash<QString, QString> cache;
    if (const auto it = cache.constFind(raw); it != cache.constEnd())
        return *it;
    if (cache.size() >= 4096)
        cache.clear();
    const QString shown = format(raw);
    cache.insert(raw, shown);
    return shown;
}

} // namespace korva
