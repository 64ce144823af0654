/*
 * Parses a request body once into a JSON object and then answers typed, per-field reads. A failed
 * read appends an error in the {"loc","msg","type"} form instead of throwing. Callers read every
 * field they need and only then check ok(), so one reply can list all field errors together. The
 * typed helpers are built on field(), text() and integer(). fail() is public so callers can add
 * their own checks to the same list.
 */
#include "body_reader.h"

#include "json_depth.h"

namespace korva::demo {

BodyReader::BodyReader(const QByteArray& body) {
    // The depth check runs before parsing, so an over-nested body is refused without being parsed.
    // m_parsed stays false, so later reads return nothing and add no "missing" errors on top of
    // this single error.
    if (!jsonDepthWithin(body)) {
        m_errors.push_back(
            {{"loc", {"body"}},
             {"msg", "o corpo JSON tem níveis demais (no máximo " + std::to_string(kMaxBodyDepth) + ")"},
             {"type", "json_invalid"}});
        m_value = nlohmann::json::object();
        return;
    }
    // With exceptions off, malformed input yields a discarded value instead of throwing. A valid
    // body that is not an object, such as [1] or "x", is refused the same way.
    m_value = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (m_value.is_discarded() || !m_value.is_object()) {
        m_errors.push_back(
            {{"loc", {"body"}}, {"msg", "o corpo deve ser um objeto JSON"}, {"type", "json_invalid"}});
        m_value = nlohmann::json::object();
        return;
    }
    m_parsed = true;
}

bool BodyReader::has(const char* key) const {
    const auto it = m_value.find(key);
    // A key sent as null counts as absent here. So a required field sent as null is reported as
    // "missing", and an optional one is simply skipped.
    return it != m_value.end() && !it->is_null();
}

bool BodyReader::present(const char* key) const {
    return m_value.contains(key);
}

const nlohmann::json* BodyReader::field(const char* key, bool required) {
    if (!m_parsed)
        return nullptr;
    if (!has(key)) {
        if (required)
            fail(key, QStringLiteral("campo obrigatório"), "missing");
        return nullptr;
    }
    // has() has just confirmed the key, so at() cannot throw here.
    return &m_value.at(key);
}

std::optional<QString> BodyReader::text(const char* key, bool required) {
    const nlohmann::json* v = field(key, required);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        fail(key, QStringLiteral("deve ser um texto"), "string_type");
        return std::nullopt;
    }
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> BodyReader::integer(const char* key, bool required) {
    const nlohmann::json* v = field(key, required);
    if (!v)
        return std::nullopt;
    // nlohmann keeps 3.0 as a floating-point number, so it fails this check even though its value
    // is whole.
    if (!v->is_number_integer()) {
        fail(key, QStringLiteral("deve ser um número inteiro"), "int_type");
        return std::nullopt;
    }
    return v->get<qint64>();
}

std::optional<bool> BodyReader::boolean(const char* key, bool required) {
    const nlohmann::json* v = field(key, required);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean()) {
        fail(key, QStringLiteral("deve ser verdadeiro ou falso"), "bool_type");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<QString> BodyReader::textOrNull(const char* key) {
    if (!m_parsed || !present(key))
        return std::nullopt;
    if (m_value.at(key).is_null())
        return QString();
    return text(key, false);
}

std::optional<QString> BodyReader::nonBlank(const char* key, bool required) {
    const auto value = text(key, required);
    if (!value)
        return std::nullopt;
    // Example: "  Ana " returns "Ana", while "   " fails with string_too_short.
    if (value->trimmed().isEmpty()) {
        fail(key, QStringLiteral("não pode ficar em branco"), "string_too_short");
        return std::nullopt;
    }
    return value->trimmed();
}

std::optional<QString> BodyReader::choice(const char* key, const QStringList& allowed, bool required) {
    const auto value = text(key, required);
    // An absent optional field returns no value and no error, so the allowed list is checked only
    // when a text actually came back.
    if (value && !allowed.contains(*value)) {
        fail(key, QStringLiteral("deve ser um de: %1").arg(allowed.join(QStringLiteral(", "))),
             "literal_error");
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> BodyReader::integerInRange(const char* key, qint64 min, qint64 max, bool required) {
    const auto value = integer(key, required);
    // Both bounds are inclusive. Example: 0 with the range 1..999 fails with "deve estar entre 1 e
    // 999".
    if (value && (*value < min || *value > max)) {
        fail(key, QStringLiteral("deve estar entre %1 e %2").arg(min).arg(max), "value_error");
        return std::nullopt;
    }
    return value;
}

void BodyReader::fail(const char* key, const QString& msg, const char* type) {
    // Errors for a field carry loc ["body", key]; the parse errors in the constructor carry only
    // ["body"].
    m_errors.push_back({{"loc", {"body", key}}, {"msg", msg.toStdString()}, {"type", type}});
}

} // namespace korva::demo
