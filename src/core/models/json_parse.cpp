#include "models/json_parse.h"

#include "errors.h"
#include "models/json_dom.h"

#include <algorithm>
#include <string>

namespace korva {

namespace {

// A thread keeps the buffers of texts up to this size (a list of 10,000 connections is about 3 MB,
// of 100,000 about 31 MB); after a larger text they go back to the system. A worker thread and its
// buffers end when the pool has left it idle for a while.
constexpr size_t kKeptParserCapacity = 32 * 1024 * 1024;

struct ThreadParser {
    std::unique_ptr<simdjson::dom::parser> parser;
    bool busy = false;
};

ThreadParser& threadParser() {
    thread_local ThreadParser mine;
    return mine;
}

} // namespace

DomParse::DomParse(QByteArrayView text) {
    ThreadParser& mine = threadParser();
    if (!mine.busy) {
        if (!mine.parser)
            mine.parser = std::make_unique<simdjson::dom::parser>();
        mine.busy = true;
        m_threadParser = true;
        m_parser = mine.parser.get();
    } else {
        m_own = std::make_unique<simdjson::dom::parser>();
        m_parser = m_own.get();
    }
    const size_t size = size_t(text.size());
    simdjson::error_code error = simdjson::SUCCESS;
    if (m_parser->capacity() < size || m_parser->max_depth() != kMaxJsonDepth)
        error = m_parser->allocate(std::max<size_t>(size, 64), kMaxJsonDepth);
    // An empty view may have no data at all; the parser copies from it even then.
    const char* data = text.isEmpty() ? "" : text.data();
    if (error == simdjson::SUCCESS)
        error = m_parser->parse(data, size, true).get(m_root);
    if (error != simdjson::SUCCESS) {
        release();
        throw DecodeError(QStringLiteral("Resposta do servidor não é JSON válido (") +
                          QString::fromLatin1(simdjson::error_message(error)) + u')');
    }
}

DomParse::~DomParse() {
    release();
}

void DomParse::release() noexcept {
    if (!m_threadParser)
        return;
    m_threadParser = false;
    ThreadParser& mine = threadParser();
    mine.busy = false;
    if (mine.parser->capacity() > kKeptParserCapacity)
        mine.parser.reset();
}

nlohmann::json toJson(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        nlohmann::json list = nlohmann::json::array();
        auto& items = list.get_ref<nlohmann::json::array_t&>();
        const simdjson::dom::array array = element.get_array().value_unsafe();
        items.reserve(array.size());
        for (const simdjson::dom::element item : array)
            items.push_back(toJson(item));
        return list;
    }
    case Type::OBJECT: {
        nlohmann::json object = nlohmann::json::object();
        auto& members = object.get_ref<nlohmann::json::object_t&>();
        const simdjson::dom::object fields = element.get_object().value_unsafe();
        // A repeated key keeps its last value, as nlohmann's parser does.
        for (const simdjson::dom::key_value_pair field : fields)
            members.insert_or_assign(std::string(field.key), toJson(field.value));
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

nlohmann::json parseJson(QByteArrayView text) {
    const DomParse parsed(text);
    return toJson(parsed.root());
}

std::optional<nlohmann::json> tryParseJson(QByteArrayView text) {
    try {
        return parseJson(text);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace korva
