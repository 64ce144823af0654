#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <optional>

namespace korva {

// Every JSON text that comes from the server (answers and real-time frames) is parsed here.
// simdjson reads the bytes: three to four times faster than nlohmann's own parser on the big lists,
// and it refuses nesting deeper than kMaxJsonDepth levels instead of recursing off the stack.
// nlohmann holds the values that the payload readers and the request bodies use; the big lists go
// from simdjson's DOM to their records directly (decodeRecordList, models/json_dom.h).
//
// Throws DecodeError when `text` is not one well-formed JSON value in UTF-8.
nlohmann::json parseJson(QByteArrayView text);
// The same, with nothing instead of the error (for texts whose form is only a bonus).
std::optional<nlohmann::json> tryParseJson(QByteArrayView text);

inline constexpr size_t kMaxJsonDepth = 512;

} // namespace korva
