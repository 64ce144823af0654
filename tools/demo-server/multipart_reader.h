#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korva::demo {

// Finds one file part in a multipart/form-data body.
class MultipartReader {
public:
    struct Arquivo {
        QString nome; // file name as sent, without any folder
        QByteArray conteudo;
    };

    // The part whose form field is `campo`, or nothing when the body is not multipart or has no such part.
    static std::optional<Arquivo> arquivo(const QByteArray& contentType, const QByteArray& body,
                                          const QByteArray& campo);

private:
    static QByteArray parametro(const QByteArray& header, const QByteArray& nome);
};

} // namespace korva::demo
