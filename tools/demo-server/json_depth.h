#pragma once

#include <QByteArrayView>

namespace korva::demo {

// How deep a request body may nest arrays and objects. A deeper one is refused before any parser
// or walk recurses into it: one request of a few megabytes of "[" must not stall the server.
inline constexpr int kMaxBodyDepth = 64;

// Whether the JSON text nests no deeper than `limit`, counted without parsing it (brackets inside
// strings do not count); stops at the first level past the limit.
bool jsonDepthWithin(QByteArrayView text, int limit = kMaxBodyDepth);

} // namespace korva::demo
