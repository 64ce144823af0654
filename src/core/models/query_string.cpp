/*
 * Builds a query string by appending key=value pairs to one text, percent-encoding each value;
 * every add returns the object so calls chain.
 */
#include "models/query_string.h"

#include <QUrl>

namespace korva {

QString encodeUriComponent(const QString& value) {
    // QUrl already leaves letters, digits and - . _ ~ alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

QueryString& QueryString::add(const QString& key, const QString& value) {
    // The separator goes only between pairs: add("a", 1).add("b", "x y") gives a=1&b=x%20y.
    if (!m_text.isEmpty())
        m_text += QLatin1Char('&');
    m_text += key + QLatin1Char('=') + encodeUriComponent(value);
    return *this;
}

QueryString& QueryString::add(const QString& key, qint64 value) {
    return add(key, QString::number(value));
}

QueryString& QueryString::addIfNotEmpty(const QString& key, const QString& value) {
    return value.isEmpty() ? *this : add(key, value);
}

} // namespace korva
