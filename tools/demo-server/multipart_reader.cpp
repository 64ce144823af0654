#include "multipart_reader.h"

#include <QList>
#include <QUrl>

namespace korva::demo {

QByteArray MultipartReader::parametro(const QByteArray& header, const QByteArray& nome) {
    // Parameters are separated by ';'; a quoted value may hold ';' itself.
    qsizetype i = 0;
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ';' || header[i] == ' ' || header[i] == '\t'))
            ++i;
        const qsizetype eq = header.indexOf('=', i);
        const qsizetype semi = header.indexOf(';', i);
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
                if (header[j] == '\\' && j + 1 < header.size())
                    ++j;
                value += header[j++];
            }
            ++j; // closing quote
        } else {
            const qsizetype end = header.indexOf(';', j);
            value = header.mid(j, end < 0 ? -1 : end - j).trimmed();
            j = end < 0 ? header.size() : end;
        }
        if (key == nome)
            return value;
        i = j;
    }
    return {};
}

std::optional<MultipartReader::Arquivo>
MultipartReader::arquivo(const QByteArray& contentType, const QByteArray& body, const QByteArray& campo) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray boundary = parametro(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos = body.indexOf("\r\n", pos);
        if (pos < 0)
            break;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;

        QByteArray disposition;
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-disposition")
                disposition = line.mid(colon + 1).trimmed();
        }
        if (parametro(disposition, "name") == campo) {
            QString nome;
            const QByteArray estendido = parametro(disposition, "filename*");
            if (estendido.toLower().startsWith("utf-8''"))
                nome = QUrl::fromPercentEncoding(estendido.mid(7));
            else
                nome = QString::fromUtf8(parametro(disposition, "filename"));
            // Only the name: a client may send a path.
            nome = nome.mid(qMax(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\')) + 1);
            return Arquivo{nome, body.mid(headersEnd + 4, next - headersEnd - 4)};
        }
        pos = next + 2;
    }
    return std::nullopt;
}

} // namespace korva::demo
