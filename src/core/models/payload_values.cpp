/*
 * Lenient reading of payload members without a typed reader: a non-object or a missing member
 * reads as null, and texts and ids are taken from whatever form the server sent.
 */
#include "models/payload_values.h"

namespace korva::payload {

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    // A static null, so the returned reference stays valid whatever object the caller passed.
    static const nlohmann::json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString textForm(const nlohmann::json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Other values become compact JSON text, with invalid UTF-8 replaced instead of throwing: 110
    // gives "110", true gives "true".
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<QString> optionalText(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

QString text(const nlohmann::json& object, const char* key) {
    return optionalText(object, key).value_or(QString());
}

std::optional<qint64> idFrom(const nlohmann::json& value) {
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        // " 42 " gives 42 after trimming; "4a" or an empty text fails and gives nothing.
        const qint64 id = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return id;
    }
    return std::nullopt;
}

} // namespace korva::payload
