#include "models/json_parse.h"

#include "errors.h"

#include <simdjson.h>

#include <algorithm>
#include <string>

namespace korva {

namespace {

nlohmann::json convert(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        nlohmann::json list = nlohmann::json::array();
        auto& items = list.get_ref<nlohmann::json::array_t&>();
        const simdjson::dom::array array = element.get_array().value_unsafe();
        items.reserve(array.size());
        for (const simdjson::dom::element item : array)
            items.push_back(convert(item));
        return list;
    }
    case Type::OBJECT: {
        nlohmann::json object = nlohmann::json::object();
        auto& members = object.get_ref<nlohmann::json::object_t&>();
        const simdjson::dom::object fields = element.get_object().value_unsafe();
        // A repeated key keeps its last value, as nlohmann's parser does.
        for (const simdjson::dom::key_value_pair field : fields)
            members.insert_or_assign(std::string(field.key), convert(field.value));
        return object;
    }
    case Type::INT64:
        return element.get_int64().value_unsafe();
    case Type::UINT64:
        return element.get_uint64().value_unsafe();
    case Type::DOUBLE:
        return element.get_double().value_unsafe();
    case Type::STRING:
        return std::string(element.get_string().value_unsafe());
    case Type::BOOL:
        return element.get_bool().value_unsafe();
    case Type::NULL_VALUE:
        break;
    }
    return nullptr;
}

} // namespace

nlohmann::json parseJson(QByteArrayView text) {
    // One parser per call: a worker thread may parse while the UI thread does, and a parser keeps
    // buffers as large as the largest text it has read.
    simdjson::dom::parser parser;
    simdjson::error_code error = parser.allocate(std::max<size_t>(size_t(text.size()), 64), kMaxJsonDepth);
    simdjson::dom::element root;
    // An empty view may have no data at all; the parser copies from it even then.
    const char* data = text.isEmpty() ? "" : text.data();
    if (error == simdjson::SUCCESS)
        error = parser.parse(data, size_t(text.size()), true).get(root);
    if (error != simdjson::SUCCESS)
        throw DecodeError(QStringLiteral("Resposta do servidor não é JSON válido (") +
                          QString::fromLatin1(simdjson::error_message(error)) + u')');
    return convert(root);
}

std::optional<nlohmann::json> tryParseJson(QByteArrayView text) {
    try {
        return parseJson(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace korva
