#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <memory>

namespace korva {

// One JSON text parsed into simdjson's DOM by this thread's parser, whose buffers are reused from
// text to text (a worker decoding list after list allocates nothing for the parse). The root and
// every element taken from it live as long as this object. A nested parse on the same thread gets a
// parser of its own. Throws DecodeError as parseJson does (same texts, same messages).
class DomParse {
public:
    explicit DomParse(QByteArrayView text);
    ~DomParse();
    DomParse(const DomParse&) = delete;
    DomParse& operator=(const DomParse&) = delete;

    simdjson::dom::element root() const { return m_root; }

private:
    void release() noexcept;

    simdjson::dom::parser* m_parser = nullptr;
    bool m_threadParser = false;
    std::unique_ptr<simdjson::dom::parser> m_own;
    simdjson::dom::element m_root;
};

// The nlohmann value of a DOM element: integers, unsigned and floating numbers keep their kinds, and
// a repeated key keeps its last value (as nlohmann's own parser does).
nlohmann::json toJson(simdjson::dom::element element);

} // namespace korva
