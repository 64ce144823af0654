#pragma once

#include <QString>

namespace korva {

// A URI component: letters, digits and - _ . ! ~ * ' ( ) as they are, everything else as %XX of its
// UTF-8 bytes (a space as %20).
QString encodeUriComponent(const QString& value);

// key=value pairs joined with "&", values encoded as URI components, keys written as they are.
class QueryString {
public:
    QueryString& add(const QString& key, const QString& value);
    QueryString& add(const QString& key, qint64 value);
    // Only when `value` is not empty.
    QueryString& addIfNotEmpty(const QString& key, const QString& value);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& toString() const { return m_text; }
    // "?" + the query, or nothing when there is no pair.
    QString withQuestionMark() const { return m_text.isEmpty() ? QString() : QLatin1Char('?') + m_text; }

private:
    QString m_text;
};

} // namespace korva
