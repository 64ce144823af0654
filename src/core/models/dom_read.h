#pragma once

#include "models/json_read.h"

#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace korva {

// JsonRead's rules over one object of simdjson's DOM, for the big lists: the same accepted values,
// the same results and the same DecodeError texts, without building nlohmann values (only list and
// object members are converted, for that member alone). A repeated key reads as its last value, as
// it does once nlohmann holds the object. The elements belong to a DomParse: use the reader only
// while that lives.
class DomRead {
public:
    using Kind = JsonRead::Kind;

    // What the records of one list have in common, kept from object to object. The records send their
    // keys in the same order, so a lookup first tries where the same lookup found its key in the
    // previous object (one comparison). And many values repeat (a manufacturer, a status, a time):
    // the last two texts read by each lookup are shared instead of allocated again.
    struct Hints {
        static constexpr std::size_t kLookups = 64;
        struct Recent {
            std::array<std::string_view, 2> bytes{};
            std::array<QString, 2> texts{};
            std::uint8_t older = 0;
        };
        std::array<std::uint8_t, kLookups> at{};
        std::array<Recent, kLookups> recent{};
    };

    // One bit per key hash: a key whose bit is clear is absent from an object without a search.
    static constexpr std::uint64_t keyBit(const char* key, std::size_t size) {
        if (size == 0)
            return 1;
        const unsigned hash = unsigned(size) * 7u + unsigned(static_cast<unsigned char>(key[0])) * 3u +
                              unsigned(static_cast<unsigned char>(key[size - 1])) +
                              unsigned(static_cast<unsigned char>(key[size / 2])) * 5u;
        return std::uint64_t(1) << (hash & 63u);
    }

    // A member's name: a literal, whose length and bit are worked out when compiling.
    struct Key {
        // NOLINTNEXTLINE(google-explicit-constructor): every call passes a literal
        consteval Key(const char* name) noexcept
            : text(name)
            , size(std::char_traits<char>::length(name))
            , bit(keyBit(name, size)) {}
        std::string_view view() const { return {text, size}; }
        const char* text;
        std::size_t size;
        std::uint64_t bit;
    };

    // Throws DecodeError when `element` is not an object.
    DomRead(simdjson::dom::element element, const char* record, Hints* hints = nullptr);

    qint64 requiredInt(const Key& key) const;
    std::optional<qint64> optionalInt(const Key& key) const;
    qint64 intOr(const Key& key, qint64 fallback) const { return optionalInt(key).value_or(fallback); }

    double requiredNum(const Key& key) const;
    std::optional<double> optionalNum(const Key& key) const;
    double numOr(const Key& key, double fallback) const { return optionalNum(key).value_or(fallback); }

    QString requiredString(const Key& key) const;
    std::optional<QString> optionalString(const Key& key) const;
    QString stringOr(const Key& key, const QString& fallback) const;

    bool requiredBool(const Key& key) const;
    std::optional<bool> optionalBool(const Key& key) const;
    bool boolOr(const Key& key, bool fallback) const { return optionalBool(key).value_or(fallback); }

    nlohmann::json requiredList(const Key& key) const;
    std::optional<nlohmann::json> optionalList(const Key& key) const;
    nlohmann::json listOr(const Key& key) const;
    QStringList textsOr(const Key& key) const;

    nlohmann::json requiredObject(const Key& key) const;
    std::optional<nlohmann::json> optionalObject(const Key& key) const;

    void check(const Key& key, Kind kind, bool required = false) const;

private:
    struct Field {
        std::string_view key;
        simdjson::dom::element value;
    };

    // The member's value when present and not null. Inline, so that each read knows its key's
    // length when comparing: most lookups end at the member where the previous record had it.
    const simdjson::dom::element* find(const Key& key) const;
    const simdjson::dom::element* findSlow(const Key& key, unsigned lookup) const;
    Q_ALWAYS_INLINE const simdjson::dom::element* present(qsizetype at) const {
        return m_fields[at].value.is_null() ? nullptr : &m_fields[at].value;
    }
    const simdjson::dom::element* take(const Key& key, Kind kind, bool required) const;
    [[noreturn]] void failTake(const Key& key, Kind kind, bool absent) const;
    static bool isKind(simdjson::dom::element value, Kind kind);
    static qint64 intOf(simdjson::dom::element value);
    QString text(simdjson::dom::element value) const;

    QVarLengthArray<Field, 32> m_fields;
    std::uint64_t m_keyBits = 0; // keyBit of every member

    bool m_repeatedKey = false;
    Hints* m_hints;
    mutable unsigned m_lookups = 0;
    const char* m_record;
};

// Equal texts; the short ones (keys, most values) compared without a call.
Q_ALWAYS_INLINE bool sameBytes(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    const auto differs = [&](auto word, std::size_t at) {
        decltype(word) p;
        decltype(word) q;
        std::memcpy(&p, x + at, sizeof(p));
        std::memcpy(&q, y + at, sizeof(q));
        return p ^ q;
    };
    if (size >= 8 && size <= 16)
        return (differs(std::uint64_t(), 0) | differs(std::uint64_t(), size - 8)) == 0;
    if (size > 16 && size <= 32) {
        return (differs(std::uint64_t(), 0) | differs(std::uint64_t(), 8) |
                differs(std::uint64_t(), size - 16) | differs(std::uint64_t(), size - 8)) == 0;
    }
    if (size >= 4 && size < 8)
        return (differs(std::uint32_t(), 0) | differs(std::uint32_t(), size - 4)) == 0;
    if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    }
    return std::memcmp(x, y, size) == 0;
}

Q_ALWAYS_INLINE const simdjson::dom::element* DomRead::find(const Key& key) const {
    const unsigned lookup = m_lookups++;
    if (!(m_keyBits & key.bit))
        return nullptr;
    if (m_hints && !m_repeatedKey && lookup < Hints::kLookups) {
        const qsizetype hint = m_hints->at[lookup];
        if (hint < m_fields.size() && sameBytes(m_fields[hint].key, key.view()))
            return present(hint);
    }
    return findSlow(key, lookup);
}

Q_ALWAYS_INLINE const simdjson::dom::element* DomRead::take(const Key& key, Kind kind, bool required) const {
    const simdjson::dom::element* value = find(key);
    if (!value) {
        if (required)
            failTake(key, kind, true);
        return nullptr;
    }
    if (!isKind(*value, kind))
        failTake(key, kind, false);
    return value;
}

Q_ALWAYS_INLINE bool DomRead::isKind(simdjson::dom::element value, Kind kind) {
    using Type = simdjson::dom::element_type;
    const Type type = value.type();
    switch (kind) {
    case Kind::Int:
        // simdjson gives UINT64 only above INT64_MAX; checked as JsonRead checks nlohmann's unsigned.
        return type == Type::INT64 ||
               (type == Type::UINT64 &&
                value.get_uint64().value_unsafe() <= std::uint64_t(std::numeric_limits<qint64>::max()));
    case Kind::Num:
        return type == Type::INT64 || type == Type::UINT64 || type == Type::DOUBLE;
    case Kind::String:
        return type == Type::STRING;
    case Kind::Bool:
        return type == Type::BOOL;
    case Kind::List:
        return type == Type::ARRAY;
    case Kind::Object:
        return type == Type::OBJECT;
    }
    return false;
}

// Flattened: simdjson's own reading of the number is not inlined otherwise.
#if defined(__GNUC__)
#define KORVA_DOM_FLATTEN [[gnu::flatten]]
#else
#define KORVA_DOM_FLATTEN
#endif

KORVA_DOM_FLATTEN inline qint64 DomRead::intOf(simdjson::dom::element value) {
    if (value.type() == simdjson::dom::element_type::UINT64)
        return qint64(value.get_uint64().value_unsafe());
    return value.get_int64().value_unsafe();
}

inline qint64 DomRead::requiredInt(const Key& key) const {
    return intOf(*take(key, Kind::Int, true));
}

inline std::optional<qint64> DomRead::optionalInt(const Key& key) const {
    if (const auto* v = take(key, Kind::Int, false))
        return intOf(*v);
    return std::nullopt;
}

inline QString DomRead::requiredString(const Key& key) const {
    return text(*take(key, Kind::String, true));
}

inline std::optional<QString> DomRead::optionalString(const Key& key) const {
    if (const auto* v = take(key, Kind::String, false))
        return text(*v);
    return std::nullopt;
}

inline QString DomRead::stringOr(const Key& key, const QString& fallback) const {
    if (const auto* v = take(key, Kind::String, false))
        return text(*v);
    return fallback;
}

inline bool DomRead::requiredBool(const Key& key) const {
    return take(key, Kind::Bool, true)->get_bool().value_unsafe();
}

inline std::optional<bool> DomRead::optionalBool(const Key& key) const {
    if (const auto* v = take(key, Kind::Bool, false))
        return v->get_bool().value_unsafe();
    return std::nullopt;
}

inline void DomRead::check(const Key& key, Kind kind, bool required) const {
    take(key, kind, required);
}

} // namespace korva
