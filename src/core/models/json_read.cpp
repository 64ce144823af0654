/*
 * Every typed getter goes through take. take finds the member (absent and null alike give
 * nullptr), enforces presence when required, checks the JSON type against Kind, and then the
 * getter converts the value. Failures throw DecodeError through failRecord or failField, prefixed
 * with the record name and, for fields, the key. The predicates and message helpers are public, so
 * other readers share the same type rules and texts.
 */
#include "models/json_read.h"

#include "errors.h"

#include <limits>

namespace korva {

JsonRead::JsonRead(const nlohmann::json& object, const char* record)
    : m_object(object)
    , m_record(record) {
    // Checked once at construction, so every later find works on an object; only the record name
    // is reported, with no key.
    if (!m_object.is_object())
        failRecord(m_record, QStringLiteral("esperado objeto"));
}

const nlohmann::json* JsonRead::find(const char* key) const {
    const auto it = m_object.find(key);
    // Null counts as absent: with {"id": null}, optional getters give nothing and required ones
    // fail as missing.
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonRead::isInt(const nlohmann::json& value) {
    // An unsigned value counts only up to INT64_MAX, so 9223372036854775808 is refused instead of
    // wrapping to a negative qint64. A floating value such as 3.0 is neither unsigned nor integer
    // and fails.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    return value.is_number_integer();
}

bool JsonRead::isKind(const nlohmann::json& value, Kind kind) {
    switch (kind) {
    case Kind::Int:
        return isInt(value);
    case Kind::Num:
        return value.is_number();
    case Kind::String:
        return value.is_string();
    case Kind::Bool:
        return value.is_boolean();
    case Kind::List:
        return value.is_array();
    case Kind::Object:
        return value.is_object();
    }
    return false;
}

QString JsonRead::kindName(Kind kind) {
    switch (kind) {
    case Kind::Int:
        return QStringLiteral("inteiro");
    case Kind::Num:
        return QStringLiteral("número");
    case Kind::String:
        return QStringLiteral("texto");
    case Kind::Bool:
        return QStringLiteral("booleano");
    case Kind::List:
        return QStringLiteral("lista");
    case Kind::Object:
        return QStringLiteral("objeto");
    }
    return {};
}

QString JsonRead::toQString(const nlohmann::json& stringValue) {
    // The value must be a string: get_ref throws nlohmann's type_error otherwise. Callers check
    // Kind::String first.
    const auto& s = stringValue.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void JsonRead::failRecord(const char* record, const QString& what) {
    throw DecodeError(QString::fromUtf8(record) + QStringLiteral(": ") + what);
}

void JsonRead::failField(const char* record, const char* key, const QString& what) {
    throw DecodeError(QString::fromUtf8(record) + u'.' + QString::fromUtf8(key) + QStringLiteral(": ") +
                      what);
}

const nlohmann::json* JsonRead::take(const char* key, Kind kind, bool required) const {
    const nlohmann::json* value = find(key);
    if (!value) {
        // Presence is tested before type, so a missing required field reports "campo obrigatório
        // ausente" rather than a kind.
        if (required)
            failField(m_record, key, QStringLiteral("campo obrigatório ausente"));
        return nullptr;
    }
    // A present value of the wrong type fails even in optional reads, so an optional getter never
    // silently drops a mistyped member.
    if (!isKind(*value, kind))
        failField(m_record, key, QStringLiteral("esperado ") + kindName(kind));
    return value;
}

qint64 JsonRead::requiredInt(const char* key) const {
    // With required set, take throws instead of returning nullptr, which this dereference relies
    // on.
    return take(key, Kind::Int, true)->get<qint64>();
}

std::optional<qint64> JsonRead::optionalInt(const char* key) const {
    if (const auto* v = take(key, Kind::Int, false))
        return v->get<qint64>();
    return std::nullopt;
}

qint64 JsonRead::intOr(const char* key, qint64 fallback) const {
    return optionalInt(key).value_or(fallback);
}

double JsonRead::requiredNum(const char* key) const {
    return take(key, Kind::Num, true)->get<double>();
}

std::optional<double> JsonRead::optionalNum(const char* key) const {
    if (const auto* v = take(key, Kind::Num, false))
        return v->get<double>();
    return std::nullopt;
}

double JsonRead::numOr(const char* key, double fallback) const {
    return optionalNum(key).value_or(fallback);
}

QString JsonRead::requiredString(const char* key) const {
    return toQString(*take(key, Kind::String, true));
}

std::optional<QString> JsonRead::optionalString(const char* key) const {
    if (const auto* v = take(key, Kind::String, false))
        return toQString(*v);
    return std::nullopt;
}

QString JsonRead::stringOr(const char* key, const QString& fallback) const {
    return optionalString(key).value_or(fallback);
}

bool JsonRead::requiredBool(const char* key) const {
    return take(key, Kind::Bool, true)->get<bool>();
}

std::optional<bool> JsonRead::optionalBool(const char* key) const {
    if (const auto* v = take(key, Kind::Bool, false))
        return v->get<bool>();
    return std::nullopt;
}

bool JsonRead::boolOr(const char* key, bool fallback) const {
    return optionalBool(key).value_or(fallback);
}

nlohmann::json JsonRead::requiredList(const char* key) const {
    return *take(key, Kind::List, true);
}

std::optional<nlohmann::json> JsonRead::optionalList(const char* key) const {
    if (const auto* v = take(key, Kind::List, false))
        return *v;
    return std::nullopt;
}

// Unlike optionalList, absence gives an empty array, so callers can iterate without a check.
nlohmann::json JsonRead::listOr(const char* key) const {
    if (const auto* v = take(key, Kind::List, false))
        return *v;
    return nlohmann::json::array();
}

QStringList JsonRead::textsOr(const char* key) const {
    QStringList texts;
    if (const auto* v = take(key, Kind::List, false)) {
        // Elements of any type are kept: ["a", 3, null] gives "a", "3" and "null".
        for (const auto& element : *v)
            texts.append(element.is_string() ? toQString(element) : QString::fromStdString(element.dump()));
    }
    return texts;
}

nlohmann::json JsonRead::requiredObject(const char* key) const {
    return *take(key, Kind::Object, true);
}

std::optional<nlohmann::json> JsonRead::optionalObject(const char* key) const {
    if (const auto* v = take(key, Kind::Object, false))
        return *v;
    return std::nullopt;
}

void JsonRead::check(const char* key, Kind kind, bool required) const {
    // Only the validation is wanted; the pointer take returns is dropped.
    take(key, kind, required);
}

} // namespace korva
