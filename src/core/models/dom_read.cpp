#include "models/dom_read.h"

#include "errors.h"
#include "models/json_dom.h"

#include <cstring>
#include <limits>

namespace korva {

namespace {

using Type = simdjson::dom::element_type;

std::uint64_t keyBit(std::string_view key) {
    const std::size_t size = key.size();
    if (size == 0)
        return 1;
    const unsigned hash = unsigned(size) * 7u + unsigned(uchar(key[0])) * 3u +
                          unsigned(uchar(key[size - 1])) + unsigned(uchar(key[size / 2])) * 5u;
    return std::uint64_t(1) << (hash & 63u);
}

bool isKind(simdjson::dom::element value, JsonRead::Kind kind) {
    const Type type = value.type();
    switch (kind) {
    case JsonRead::Kind::Int:
        // simdjson gives UINT64 only above INT64_MAX; checked as JsonRead checks nlohmann's unsigned.
        return type == Type::INT64 ||
               (type == Type::UINT64 &&
                value.get_uint64().value_unsafe() <= std::uint64_t(std::numeric_limits<qint64>::max()));
    case JsonRead::Kind::Num:
        return type == Type::INT64 || type == Type::UINT64 || type == Type::DOUBLE;
    case JsonRead::Kind::String:
        return type == Type::STRING;
    case JsonRead::Kind::Bool:
        return type == Type::BOOL;
    case JsonRead::Kind::List:
        return type == Type::ARRAY;
    case JsonRead::Kind::Object:
        return type == Type::OBJECT;
    }
    return false;
}

qint64 intOf(simdjson::dom::element value) {
    if (value.type() == Type::UINT64)
        return qint64(value.get_uint64().value_unsafe());
    return value.get_int64().value_unsafe();
}

double numOf(simdjson::dom::element value) {
    switch (value.type()) {
    case Type::INT64:
        return double(value.get_int64().value_unsafe());
    case Type::UINT64:
        return double(value.get_uint64().value_unsafe());
    default:
        return value.get_double().value_unsafe();
    }
}

QString textOf(simdjson::dom::element value) {
    const std::string_view text = value.get_string().value_unsafe();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

DomRead::DomRead(simdjson::dom::element element, const char* record, Hints* hints)
    : m_hints(hints)
    , m_record(record) {
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        JsonRead::failRecord(m_record, QStringLiteral("esperado objeto"));
    for (const simdjson::dom::key_value_pair field : object) {
        const std::uint64_t bit = keyBit(field.key);
        if ((m_keyBits & bit) && !m_repeatedKey) {
            for (const Field& earlier : m_fields) {
                if (earlier.key == field.key) {
                    m_repeatedKey = true;
                    break;
                }
            }
        }
        m_keyBits |= bit;
        m_fields.append(Field{field.key, field.value});
    }
}

const simdjson::dom::element* DomRead::find(const char* key) const {
    const std::string_view wanted(key);
    const unsigned lookup = m_lookups++;
    if (!(m_keyBits & keyBit(wanted)))
        return nullptr;
    const qsizetype count = m_fields.size();
    qsizetype at = -1;
    if (m_repeatedKey) {
        // The last of the repeated keys counts.
        for (qsizetype i = count - 1; i >= 0; --i) {
            if (m_fields[i].key == wanted) {
                at = i;
                break;
            }
        }
    } else {
        const bool hinted = m_hints && lookup < Hints::kLookups;
        const qsizetype hint = hinted ? qsizetype(m_hints->at[lookup]) : 0;
        if (hint < count && m_fields[hint].key == wanted) {
            at = hint;
        } else {
            for (qsizetype i = 0; i < count; ++i) {
                if (m_fields[i].key == wanted) {
                    at = i;
                    break;
                }
            }
            if (hinted && at >= 0 && at <= 0xFF)
                m_hints->at[lookup] = std::uint8_t(at);
        }
    }
    if (at < 0 || m_fields[at].value.is_null())
        return nullptr;
    return &m_fields[at].value;
}

QString DomRead::text(simdjson::dom::element value) const {
    const unsigned lookup = m_lookups - 1; // the lookup that found `value`
    if (!m_hints || lookup >= Hints::kLookups)
        return textOf(value);
    const std::string_view bytes = value.get_string().value_unsafe();
    Hints::Recent& recent = m_hints->recent[lookup];
    // A null data() marks an entry never filled (an empty text has data).
    for (std::size_t i = 0; i < 2; ++i) {
        if (recent.bytes[i].data() != nullptr && recent.bytes[i] == bytes)
            return recent.texts[i];
    }
    const std::size_t slot = recent.older;
    recent.older = std::uint8_t(1 - slot);
    recent.bytes[slot] = bytes;
    recent.texts[slot] = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return recent.texts[slot];
}

const simdjson::dom::element* DomRead::take(const char* key, Kind kind, bool required) const {
    const simdjson::dom::element* value = find(key);
    if (!value) {
        if (required)
            JsonRead::failField(m_record, key, QStringLiteral("campo obrigatório ausente"));
        return nullptr;
    }
    if (!isKind(*value, kind))
        JsonRead::failField(m_record, key, QStringLiteral("esperado ") + JsonRead::kindName(kind));
    return value;
}

qint64 DomRead::requiredInt(const char* key) const {
    return intOf(*take(key, Kind::Int, true));
}

std::optional<qint64> DomRead::optionalInt(const char* key) const {
    if (const auto* v = take(key, Kind::Int, false))
        return intOf(*v);
    return std::nullopt;
}

double DomRead::requiredNum(const char* key) const {
    return numOf(*take(key, Kind::Num, true));
}

std::optional<double> DomRead::optionalNum(const char* key) const {
    if (const auto* v = take(key, Kind::Num, false))
        return numOf(*v);
    return std::nullopt;
}

QString DomRead::requiredString(const char* key) const {
    return text(*take(key, Kind::String, true));
}

std::optional<QString> DomRead::optionalString(const char* key) const {
    if (const auto* v = take(key, Kind::String, false))
        return text(*v);
    return std::nullopt;
}

QString DomRead::stringOr(const char* key, const QString& fallback) const {
    if (const auto* v = take(key, Kind::String, false))
        return text(*v);
    return fallback;
}

bool DomRead::requiredBool(const char* key) const {
    return take(key, Kind::Bool, true)->get_bool().value_unsafe();
}

std::optional<bool> DomRead::optionalBool(const char* key) const {
    if (const auto* v = take(key, Kind::Bool, false))
        return v->get_bool().value_unsafe();
    return std::nullopt;
}

nlohmann::json DomRead::requiredList(const char* key) const {
    return toJson(*take(key, Kind::List, true));
}

std::optional<nlohmann::json> DomRead::optionalList(const char* key) const {
    if (const auto* v = take(key, Kind::List, false))
        return toJson(*v);
    return std::nullopt;
}

nlohmann::json DomRead::listOr(const char* key) const {
    if (const auto* v = take(key, Kind::List, false))
        return toJson(*v);
    return nlohmann::json::array();
}

QStringList DomRead::textsOr(const char* key) const {
    QStringList texts;
    if (const auto* v = take(key, Kind::List, false)) {
        const simdjson::dom::array items = v->get_array().value_unsafe();
        for (const simdjson::dom::element element : items) {
            if (element.type() == Type::STRING)
                texts.append(textOf(element));
            else
                texts.append(QString::fromStdString(toJson(element).dump()));
        }
    }
    return texts;
}

nlohmann::json DomRead::requiredObject(const char* key) const {
    return toJson(*take(key, Kind::Object, true));
}

std::optional<nlohmann::json> DomRead::optionalObject(const char* key) const {
    if (const auto* v = take(key, Kind::Object, false))
        return toJson(*v);
    return std::nullopt;
}

void DomRead::check(const char* key, Kind kind, bool required) const {
    take(key, kind, required);
}

} // namespace korva
