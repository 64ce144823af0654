/*
 * Reads optional typed values from a URL query. Each failure is recorded as an error with loc
 * ["query", key], a message and a type, and that read returns nullopt. Callers such as
 * OrdensApi::listar check ok() and send errors() before using any value.
 */
#include "query_reader.h"

namespace korva::demo {

QueryReader::QueryReader(const QUrlQuery& query)
    : m_query(query) {}

std::optional<QString> QueryReader::text(const char* key) const {
    const QString name = QString::fromLatin1(key);
    if (!m_query.hasQueryItem(name))
        return std::nullopt;
    const QString value = m_query.queryItemValue(name, QUrl::FullyDecoded);
    // A key that is present but empty counts as absent, so "?status=" does not filter.
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> QueryReader::choice(const char* key, const QStringList& allowed) {
    const auto value = text(key);
    if (value && !allowed.contains(*value)) {
        fail(key, QStringLiteral("deve ser um de: %1").arg(allowed.join(QStringLiteral(", "))),
             "literal_error");
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> QueryReader::integer(const char* key, qint64 fallback, qint64 min, qint64 max) {
    const auto value = text(key);
    // An absent or empty value returns the fallback without checking min or max.
    if (!value)
        return fallback;
    bool ok = false;
    const qint64 n = value->toLongLong(&ok);
    if (!ok) {
        fail(key, QStringLiteral("deve ser um número inteiro"), "int_parsing");
        return std::nullopt;
    }
    // With min 1 and max 100, "500" fails with "deve estar entre 1 e 100".
    if (n < min || n > max) {
        fail(key, QStringLiteral("deve estar entre %1 e %2").arg(min).arg(max), "value_error");
        return std::nullopt;
    }
    return n;
}

std::optional<QDate> QueryReader::date(const char* key) {
    const auto value = text(key);
    if (!value)
        return std::nullopt;
    // The format is exact: unlike order body dates, a trailing time part fails here.
    const QDate d = QDate::fromString(*value, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        fail(key, QStringLiteral("use uma data no formato AAAA-MM-DD"), "date_parsing");
        return std::nullopt;
    }
    return d;
}

void QueryReader::fail(const char* key, const QString& msg, const char* type) {
    m_errors.push_back({{"loc", {"query", key}}, {"msg", msg.toStdString()}, {"type", type}});
}

} // namespace korva::demo
