/*
 * Serializes JSON by appending tokens to one QByteArray as the caller calls them. m_needComma is
 * the only state: opening a container or writing a key clears it, and every value or closing
 * bracket sets it, so separate() puts commas only between siblings. The writer does not check
 * structure, so callers must balance begin/end calls and write keys only inside objects.
 */
#include "json_writer.h"

#include <cmath>

namespace korva::demo {

JsonWriter::JsonWriter(qsizetype reserve) {
    m_out.reserve(reserve);
}

// Called before every key and value. The first item after '{', '[' or a key finds the flag cleared
// and gets no comma; every later item gets one.
void JsonWriter::separate() {
    if (m_needComma)
        m_out += ',';
    m_needComma = true;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    m_out += '{';
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    m_out += '}';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    m_out += '[';
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    m_out += ']';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendEscaped(name);
    m_out += ':';
    m_needComma = false; // the value follows without a comma
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value) {
    separate();
    m_out += QByteArray::number(value);
    return *this;
}

// JSON has no NaN or infinity, so those become null. Finite values keep 15 significant digits in
// the shortest 'g' form, so 0.1 prints as "0.1" and 1e20 as "1e+20".
JsonWriter& JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value))
        m_out += "null";
    else
        m_out += QByteArray::number(value, 'g', 15);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    m_out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::text(const QString& value) {
    separate();
    const QByteArray utf8 = value.toUtf8();
    appendEscaped(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view utf8) {
    separate();
    appendEscaped(utf8);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    m_out += "null";
    return *this;
}

// The bytes are inserted unchecked; only the comma before them is handled, as for any value.
JsonWriter& JsonWriter::raw(const QByteArray& json) {
    separate();
    m_out += json;
    return *this;
}

JsonWriter& JsonWriter::textOrNull(std::string_view name, const QString& value) {
    key(name);
    return value.isEmpty() ? null() : text(value);
}

JsonWriter& JsonWriter::idOrNull(std::string_view name, qint64 id) {
    key(name);
    // Negative ids are written as null as well, not only 0.
    return id > 0 ? integer(id) : null();
}

JsonWriter& JsonWriter::numberOrNull(std::string_view name, std::optional<double> value) {
    key(name);
    return value ? number(*value) : null();
}

void JsonWriter::appendEscaped(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    m_out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (u < 0x20) {
                m_out += "\\u00";
                m_out += kHex[u >> 4];
                m_out += kHex[u & 0xf];
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}

} // namespace korva::demo
