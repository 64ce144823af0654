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

    // Throws DecodeError when `element` is not an object.
    DomRead(simdjson::dom::element element, const char* record, Hints* hints = nullptr);

    qint64 requiredInt(const char* key) const;
    std::optional<qint64> optionalInt(const char* key) const;
    qint64 intOr(const char* key, qint64 fallback) const { return optionalInt(key).value_or(fallback); }

    double requiredNum(const char* key) const;
    std::optional<double> optionalNum(const char* key) const;
    double numOr(const char* key, double fallback) const { return optionalNum(key).value_or(fallback); }

    QString requiredString(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;
    QString stringOr(const char* key, const QString& fallback) const;

    bool requiredBool(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;
    bool boolOr(const char* key, bool fallback) const { return optionalBool(key).value_or(fallback); }

    nlohmann::json requiredList(const char* key) const;
    std::optional<nlohmann::json> optionalList(const char* key) const;
    nlohmann::json listOr(const char* key) const;
    QStringList textsOr(const char* key) const;

    nlohmann::json requiredObject(const char* key) const;
    std::optional<nlohmann::json> optionalObject(const char* key) const;

    void check(const char* key, Kind kind, bool required = false) const;

private:
    struct Field {
        std::string_view key;
        simdjson::dom::element value;
    };

    // The member's value when present and not null.
    const simdjson::dom::element* find(const char* key) const;
    const simdjson::dom::element* take(const char* key, Kind kind, bool required) const;
    QString text(simdjson::dom::element value) const;

    QVarLengthArray<Field, 32> m_fields;
    // One bit per key hash: a key whose bit is clear is absent without a search.
    std::uint64_t m_keyBits = 0;
    bool m_repeatedKey = false;
    Hints* m_hints;
    mutable unsigned m_lookups = 0;
    const char* m_record;
};

} // namespace korva
