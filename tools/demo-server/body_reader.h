#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>

namespace korva::demo {

// Reads a JSON request body field by field and collects validation errors in the
// {"loc": ["body", field], "msg", "type"} form that the console shows as a list `detail`.
class BodyReader {
public:
    explicit BodyReader(const QByteArray& body);

    // Absent and null are the same.
    bool has(const char* key) const;
    // The key is in the object, null included (a PATCH clears a field with null).
    bool present(const char* key) const;
    std::optional<QString> text(const char* key, bool required = true);
    std::optional<qint64> integer(const char* key, bool required = true);
    std::optional<bool> boolean(const char* key, bool required = true);

    // Absent: nothing; null: an empty text; otherwise the text as sent.
    std::optional<QString> textOrNull(const char* key);
    // A trimmed text that must not be blank.
    std::optional<QString> nonBlank(const char* key, bool required = true);
    // A text that must be one of `allowed`.
    std::optional<QString> choice(const char* key, const QStringList& allowed, bool required = true);
    // An integer from min to max.
    std::optional<qint64> integerInRange(const char* key, qint64 min, qint64 max, bool required = true);

    void fail(const char* key, const QString& msg, const char* type);
    bool ok() const { return m_errors.empty(); }
    const nlohmann::json& errors() const { return m_errors; }
    const nlohmann::json& value() const { return m_value; }

private:
    const nlohmann::json* field(const char* key, bool required);

    nlohmann::json m_value;
    nlohmann::json m_errors = nlohmann::json::array();
    bool m_parsed = false;
};

} // namespace korva::demo
