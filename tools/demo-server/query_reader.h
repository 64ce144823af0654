#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>
#include <optional>

namespace korva::demo {

// Reads query parameters and collects validation errors in the {"loc": ["query", key], "msg", "type"}
// form of BodyReader. An empty value counts as absent.
class QueryReader {
public:
    explicit QueryReader(const QUrlQuery& query);

    std::optional<QString> text(const char* key) const;
    std::optional<QString> choice(const char* key, const QStringList& allowed);
    // An integer from min to max; absent gives the fallback.
    std::optional<qint64> integer(const char* key, qint64 fallback, qint64 min, qint64 max);
    std::optional<QDate> date(const char* key); // yyyy-MM-dd

    bool ok() const { return m_errors.empty(); }
    const nlohmann::json& errors() const { return m_errors; }

private:
    void fail(const char* key, const QString& msg, const char* type);

    QUrlQuery m_query;
    nlohmann::json m_errors = nlohmann::json::array();
};

} // namespace korva::demo
