/*
 * Parses a multipart/form-data body to pull out one file field. ler checks the content type and
 * the boundary, then walks the body one delimiter at a time and checks each part's header block.
 * It keeps the first part whose form field matches, once nomeSeguro accepts its file name.
 * parametro reads one parameter out of a header value; it serves the Content-Type boundary and the
 * Content-Disposition name and file names. Every failure comes back as a Leitura with a Falha kind
 * and a Portuguese detail.
 */
#include "multipart_reader.h"

#include <QList>
#include <QUrl>

#include <algorithm>

namespace korva::demo {

namespace {

// RFC 2046: a boundary has 1 to 70 characters.
constexpr qsizetype kMaxBoundary = 70;
// Longest accepted file name, counted by nomeSeguro in QChar (UTF-16) units.
constexpr qsizetype kMaxNome = 255;

// Builds a failed Leitura with no file, the given failure kind and the detail for the answer.
MultipartReader::Leitura falha(MultipartReader::Falha tipo, const QString& detalhe) {
    return {std::nullopt, tipo, detalhe};
}

MultipartReader::Leitura malformado(const QString& detalhe) {
    return falha(MultipartReader::Falha::Malformado, detalhe);
}

} // namespace

// Scans a header value for the parameter nome and returns its value, unquoted and unescaped, or an
// empty array when it is absent. Keys are lowercased and then compared exactly, so nome must be
// lowercase, and "filename" never matches a "filename*" key.
QByteArray MultipartReader::parametro(const QByteArray& header, const QByteArray& nome) {
    // Parameters are separated by ';'; a quoted value may hold ';' itself.
    qsizetype i = 0;
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ';' || header[i] == ' ' || header[i] == '\t'))
            ++i;
        const qsizetype eq = header.indexOf('=', i);
        const qsizetype semi = header.indexOf(';', i);
        // A segment with no '=' before the next ';' is skipped whole, so in form-data; name="f"
        // the leading form-data is passed over.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi < 0 ? header.size() : semi + 1;
            continue;
        }
        const QByteArray key = header.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QByteArray value;
        if (j < header.size() && header[j] == '"') {
            ++j;
            while (j < header.size() && header[j] != '"') {
                // Inside quotes, a backslash makes the next byte literal, so an escaped quote does
                // not end the value.
                if (header[j] == '\\' && j + 1 < header.size())
                    ++j;
                value += header[j++];
            }
            ++j; // closing quote
        } else {
            const qsizetype end = header.indexOf(';', j);
            // An unquoted value ends at the next ';' or at the end of the header, and is trimmed.
            value = header.mid(j, end < 0 ? -1 : end - j).trimmed();
            j = end < 0 ? header.size() : end;
        }
        if (key == nome)
            return value;
        i = j;
    }
    return {};
}

bool MultipartReader::nomeSeguro(const QString& nome) {
    if (nome.trimmed().isEmpty() || nome.size() > kMaxNome)
        return false;
    if (std::all_of(nome.begin(), nome.end(), [](QChar c) { return c == u'.'; }))
        return false; // "." and ".." name folders
    return std::none_of(nome.begin(), nome.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
    });
}

MultipartReader::Leitura MultipartReader::ler(const QByteArray& contentType, const QByteArray& body,
                                              const QByteArray& campo) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return falha(Falha::NaoMultipart, QStringLiteral("Envie o arquivo como multipart/form-data."));
    const QByteArray boundary = parametro(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > kMaxBoundary)
        return falha(Falha::SemBoundary, QStringLiteral("Corpo multipart sem boundary válido."));
    // With boundary b, the opening line is --b and each later delimiter is CRLF --b. The CRLF
    // before a delimiter belongs to the delimiter, not to the content of the part before it.
    const QByteArray delimitador = "--" + boundary;
    const QByteArray separador = "\r\n" + delimitador;

    // A preamble before the first delimiter is allowed and ignored.
    qsizetype pos = body.startsWith(delimitador) ? 0 : body.indexOf(separador);
    if (pos < 0)
        return malformado(QStringLiteral("Corpo multipart sem o delimitador do boundary."));
    // After a preamble, pos points at the CRLF of the first delimiter. Stepping past it puts pos
    // on the dashes, as when the body starts with the delimiter.
    if (pos > 0)
        pos += 2;

    std::optional<Arquivo> achado;
    bool nomeRecusado = false;
    // Trace for boundary b: pos moves past --b, and a following -- ends the loop. Otherwise a CRLF
    // must follow, then the headers up to the blank line, then the content up to the next CRLF
    // --b, where pos lands on the dashes again.
    for (;;) {
        pos += delimitador.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter; what follows is an epilogue
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos; // transport padding
        if (body.mid(pos, 2) != "\r\n")
            return malformado(QStringLiteral("Delimitador multipart sem fim de linha."));
        pos += 2;
        // Each form-data part carries at least its Content-Disposition header.
        const qsizetype fimCabecalhos = body.indexOf("\r\n\r\n", pos);
        // A CRLF right after the delimiter line would mean an empty header block.
        if (body.mid(pos, 2) == "\r\n" || fimCabecalhos < 0)
            return malformado(QStringLiteral("Parte multipart sem cabeçalhos."));
        const qsizetype proximo = body.indexOf(separador, fimCabecalhos + 4);
        if (proximo < 0)
            return malformado(QStringLiteral("Parte multipart sem o delimitador final."));

        QByteArray disposicao;
        // Splitting on LF leaves a CR at the end of each line, and the trims drop it. Headers
        // other than Content-Disposition are accepted and ignored.
        for (const QByteArray& linha : body.mid(pos, fimCabecalhos - pos).split('\n')) {
            const qsizetype doisPontos = linha.indexOf(':');
            // A line with no colon, or one that starts with a colon, makes the whole body
            // malformed.
            if (doisPontos <= 0)
                return malformado(QStringLiteral("Cabeçalho de parte multipart inválido."));
            if (linha.left(doisPontos).trimmed().toLower() == "content-disposition")
                disposicao = linha.mid(doisPontos + 1).trimmed();
        }
        const QByteArray nomeCampo = parametro(disposicao, "name");
        if (disposicao.split(';').first().trimmed().toLower() != "form-data" || nomeCampo.isEmpty())
            return malformado(QStringLiteral("Parte multipart sem Content-Disposition form-data com nome."));

        // Only the first part with the wanted field is taken. Later parts with that field are
        // still checked for form but ignored, and once a name is refused no later part is tried.
        if (nomeCampo == campo && !achado && !nomeRecusado) {
            QString nome;
            const QByteArray estendido = parametro(disposicao, "filename*");
            // The extended file name is used only with UTF-8; mid(7) drops the utf-8'' prefix. Any
            // other charset falls back to the plain filename parameter.
            if (estendido.toLower().startsWith("utf-8''"))
                nome = QUrl::fromPercentEncoding(estendido.mid(7));
            else
                nome = QString::fromUtf8(parametro(disposicao, "filename"));
            if (nomeSeguro(nome))
                achado = Arquivo{nome, body.mid(fimCabecalhos + 4, proximo - fimCabecalhos - 4)};
            else
                nomeRecusado = true;
        }
        // Skipping the CRLF puts pos on the next delimiter's dashes, which is where the loop
        // expects it.
        pos = proximo + 2;
    }

    // nomeRecusado and achado are never both set, so a refused name is reported ahead of a missing
    // field.
    if (nomeRecusado)
        return falha(Falha::NomeInvalido, QStringLiteral("Nome de arquivo inválido."));
    if (!achado)
        return falha(Falha::SemCampo,
                     QStringLiteral("Envie o arquivo no campo \"%1\".").arg(QString::fromLatin1(campo)));
    return {achado, Falha::Nenhuma, {}};
}

} // namespace korva::demo
