#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace korva::demo {

// Writes JSON text straight into one buffer. The long lists (10,000 connections, tens of thousands
// of events) are written this way instead of building a document tree first.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype reserve = 256);

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    // Bare values, for array elements or after key().
    JsonWriter& integer(qint64 value);
    JsonWriter& number(double value); // non-finite values are written as null
    JsonWriter& boolean(bool value);
    JsonWriter& text(const QString& value);
    JsonWriter& text(std::string_view utf8);
    JsonWriter& null();
    // Already written JSON, taken as it is.
    JsonWriter& raw(const QByteArray& json);

    // key + value.
    JsonWriter& field(std::string_view name, qint64 value) { return key(name).integer(value); }
    JsonWriter& field(std::string_view name, int value) { return key(name).integer(value); }
    JsonWriter& field(std::string_view name, bool value) { return key(name).boolean(value); }
    JsonWriter& field(std::string_view name, const QString& value) { return key(name).text(value); }
    JsonWriter& field(std::string_view name, const char* utf8) {
        return key(name).text(std::string_view(utf8));
    }
    JsonWriter& numberField(std::string_view name, double value) { return key(name).number(value); }
    // null when the text is empty.
    JsonWriter& textOrNull(std::string_view name, const QString& value);
    // null when there is no value (ids: 0 counts as none).
    JsonWriter& idOrNull(std::string_view name, qint64 id);
    JsonWriter& numberOrNull(std::string_view name, std::optional<double> value);

    const QByteArray& buffer() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

private:
    void separate();
    void appendEscaped(std::string_view utf8);

    QByteArray m_out;
    bool m_needComma = false;
};

} // namespace korva::demo
