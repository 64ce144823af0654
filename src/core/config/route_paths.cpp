/*
 * Builds route locations that carry query parameters from the path constants. Each parameter value
 * is percent-encoded first, so characters such as '&' or '=' in an id or status cannot split the
 * query.
 */
#include "config/route_paths.h"

#include <QUrl>

namespace korva::routes {

namespace {
QString encoded(const QString& value) {
    // Only unreserved characters stay as they are: "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString withId(const QString& path, const QString& id) {
    return path + QStringLiteral("?id=") + encoded(id);
}
} // namespace

QString ocorrenciaDetalhe(qint64 id) {
    return withId(ocorrenciaDetalhePath, QString::number(id));
}

QString liveClienteDetalhe(const QString& id) {
    return withId(liveClienteDetalhePath, id);
}

QString liveClienteDetalhe(qint64 id) {
    return liveClienteDetalhe(QString::number(id));
}

QString liveOrdemDetalhe(qint64 id) {
    return withId(liveOrdemDetalhePath, QString::number(id));
}

QString liveConexoes(const QString& status) {
    // An empty status gives the bare path, with no empty "?status=".
    return status.isEmpty() ? liveConexoesPath
                            : liveConexoesPath + QStringLiteral("?status=") + encoded(status);
}

} // namespace korva::routes
