#include "body_reader.h"

namespace korva::demo {

BodyReader::BodyReader(const QByteArray& body) {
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
    return it != m_value.end() && !it->is_null();
}

const nlohmann::json* BodyReader::field(const char* key, bool required) {
    if (!m_parsed)
        return nullptr;
    if (!has(key)) {
        if (required)
            fail(key, QStringLiteral("campo obrigatório"), "missing");
        return nullptr;
    }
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

void BodyReader::fail(const char* key, const QString& msg, const char* type) {
    m_errors.push_back({{"loc", {"body", key}}, {"msg", msg.toStdString()}, {"type", type}});
}

} // namespace korva::demo
