#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>

namespace korva {

// Typed reading of one JSON object for the records. Absent and null are the same; a value of another
// JSON type throws DecodeError naming the record and key ("OcorrenciaModel.id: esperado inteiro").
// The reader keeps a reference to the object: use it only while the object lives.
class JsonRead {
public:
    enum class Kind { Int, Num, String, Bool, List, Object };

    // Throws DecodeError when `object` is not a JSON object.
    JsonRead(const nlohmann::json& object, const char* record);

    // The member's value, or nullptr when it is absent or null.
    const nlohmann::json* find(const char* key) const;

    // int: a JSON integer in the signed 64-bit range; 3.0 is refused.
    qint64 requiredInt(const char* key) const;
    std::optional<qint64> optionalInt(const char* key) const;
    qint64 intOr(const char* key, qint64 fallback) const;

    // num: any JSON number, as a double.
    double requiredNum(const char* key) const;
    std::optional<double> optionalNum(const char* key) const;
    double numOr(const char* key, double fallback) const;

    QString requiredString(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;
    QString stringOr(const char* key, const QString& fallback) const;

    bool requiredBool(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;
    bool boolOr(const char* key, bool fallback) const;

    // Lists and objects come back as JSON values; an absent list reads as an empty array.
    nlohmann::json requiredList(const char* key) const;
    std::optional<nlohmann::json> optionalList(const char* key) const;
    nlohmann::json listOr(const char* key) const;
    // A list kept as texts: text elements as they are, any other element as its JSON text ("3").
    QStringList textsOr(const char* key) const;

    nlohmann::json requiredObject(const char* key) const;
    std::optional<nlohmann::json> optionalObject(const char* key) const;

    // A key the console checks but does not keep: a wrong type fails, absence only when required.
    void check(const char* key, Kind kind, bool required = false) const;

    // Predicates shared with code that reads JSON outside a record.
    static bool isInt(const nlohmann::json& value);
    static bool isKind(const nlohmann::json& value, Kind kind);
    static QString kindName(Kind kind);
    static QString toQString(const nlohmann::json& stringValue);
    // The errors of every reader: "Record: what" and "Record.key: what".
    [[noreturn]] static void failRecord(const char* record, const QString& what);
    [[noreturn]] static void failField(const char* record, const char* key, const QString& what);

private:
    // The present, type-checked value, or nullptr when absent (throws when required and absent).
    const nlohmann::json* take(const char* key, Kind kind, bool required) const;

    const nlohmann::json& m_object;
    const char* m_record;
};

} // namespace korva
