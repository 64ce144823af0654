#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korva::demo {

// Finds one file part in a multipart/form-data body. A pure function of its input: it holds no state
// and reads only inside the body it is given, whatever the body holds.
class MultipartReader {
public:
    struct Arquivo {
        QString nome; // file name as sent
        QByteArray conteudo;
    };

    enum class Falha {
        Nenhuma,
        NaoMultipart, // the content type is not multipart/form-data
        SemBoundary,  // no usable boundary parameter
        Malformado,   // a delimiter, a header block or a part that is missing or cut short
        SemCampo,     // well formed, but no part with that form field
        NomeInvalido, // the file part's name is empty or could name another folder
    };

    struct Leitura {
        std::optional<Arquivo> arquivo; // set when falha is Nenhuma
        Falha falha = Falha::Nenhuma;
        QString detalhe; // why, in Portuguese, for the answer
    };

    // The first part whose form field is `campo`. The whole body must be well formed.
    static Leitura ler(const QByteArray& contentType, const QByteArray& body, const QByteArray& campo);

    // A name the attachment can be stored and offered under: not empty, no folder separator ('/',
    // '\\'), no drive or stream (':'), no control character, not only dots, at most 255 characters.
    // A path is refused, not cut down to its last part: the console sends the file's own name, so a
    // path comes only from a broken or hostile client.
    static bool nomeSeguro(const QString& nome);

private:
    static QByteArray parametro(const QByteArray& header, const QByteArray& nome);
};

} // namespace korva::demo
