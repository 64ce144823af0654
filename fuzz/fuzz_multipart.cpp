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
    using korva::demo::MultipartReader;
    const MultipartReader::Leitura leitura = MultipartReader::ler(contentType, body, "arquivo");
    // Either a file with a safe name and content from inside the body, or a reason.
    if (leitura.falha == MultipartReader::Falha::Nenhuma) {
        if (!leitura.arquivo || !MultipartReader::nomeSeguro(leitura.arquivo->nome) ||
            leitura.arquivo->conteudo.size() > body.size() || !body.contains(leitura.arquivo->conteudo))
            std::abort();
    } else if (leitura.arquivo || leitura.detalhe.isEmpty()) {
        std::abort();
    }
    return 0;
}
