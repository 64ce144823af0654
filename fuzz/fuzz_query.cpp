// The query builder: every value is encoded so that it decodes back to itself and cannot add a pair.
#include "fuzz_text_rules.h"
#include "models/query_string.h"

#include <QUrl>

using korva::fuzz::require;

namespace {

// Only these characters may stay unencoded, and '&', '=' and '%' are not among them, which is what
// stops a value from opening a new pair.
bool unreserved(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"-_.!~*'()").contains(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = korva::fuzz::inputText(data, size);
    const QString encoded = korva::encodeUriComponent(text);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == u'%') {
            // The check i + 2 < size keeps both hex digits inside the string; i += 2 below then
            // skips over them.
            require(i + 2 < encoded.size() && isxdigit(encoded[i + 1].toLatin1()) &&
                        isxdigit(encoded[i + 2].toLatin1()),
                    "% is always followed by two hexadecimal digits", text);
            i += 2;
        } else {
            require(unreserved(encoded[i]), "only unreserved characters stay as they are", text);
        }
    }
    // Reading the encoded text as Latin-1 is enough, since every character in it is ASCII.
    require(QUrl::fromPercentEncoding(encoded.toLatin1()) == text, "the value decodes back to itself", text);

    korva::QueryString query;
    query.add(QStringLiteral("busca"), text)
        .addIfNotEmpty(QStringLiteral("status"), text)
        .add(QStringLiteral("limit"), 50);
    const QStringList pairs = query.toString().split(u'&');
    // For empty text, addIfNotEmpty drops "status", leaving the busca pair and "limit=50" (2
    // pairs); any other text gives 3.
    require(pairs.size() == (text.isEmpty() ? 2 : 3), "one pair per value, whatever the value holds", text);
    require(pairs.last() == QStringLiteral("limit=50"), "a value cannot change the pairs after it", text);
    return 0;
}
