// The demo back end's multipart reader: any body and content type, no crash and no path in a name.
#include "multipart_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // First line: the Content-Type header; the rest: the body.
    const qsizetype eol = input.indexOf('\n');
    const QByteArray contentType = eol < 0 ? input : input.left(eol);
    const QByteArray body = eol < 0 ? QByteArray() : input.mid(eol + 1);
    const auto arquivo = korva::demo::MultipartReader::arquivo(contentType, body, "arquivo");
    if (arquivo) {
        if (arquivo->nome.contains(u'/') || arquivo->nome.contains(u'\\') || arquivo->conteudo.size() > body.size())
            std::abort();
    }
    return 0;
}
