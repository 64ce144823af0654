#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace korva::fuzz {

// The input as text, the way a field or a setting would hold it.
inline QString inputText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken rule is a finding: libFuzzer keeps the input that reached it.
inline void require(bool rule, const char* what, const QString& input) {
    if (rule)
        return;
    std::fprintf(stderr, "rule broken: %s\ninput: %s\n", what, input.toUtf8().constData());
    std::abort();
}

} // namespace korva::fuzz
