/*
 * Turns report parameters into the request path: format and limit always, date range and account
 * when set, then the filters that belong to the report kind.
 */
#include "models/relatorio_params.h"

#include "models/query_string.h"

namespace korva {

namespace {
// An unset option is skipped, but a set empty text still adds "key=".
void addPresent(QueryString& query, const QString& key, const std::optional<QString>& value) {
    if (value)
        query.add(key, *value);
}
} // namespace

QString RelatorioParams::toQuery() const {
    QueryString query;
    query.add(QStringLiteral("formato"), formato).add(QStringLiteral("limit"), limit);
    addPresent(query, QStringLiteral("de"), de);
    addPresent(query, QStringLiteral("ate"), ate);
    addPresent(query, QStringLiteral("codigo_conta"), codigo_conta);
    // Any other kind, such as eventos, takes the fabricante and codigo_cid filters instead.
    if (tipo == QLatin1String("ocorrencias") || tipo == QLatin1String("tma")) {
        addPresent(query, QStringLiteral("status"), status);
        addPresent(query, QStringLiteral("tipo"), tipo_ocorrencia);
    } else {
        addPresent(query, QStringLiteral("fabricante"), fabricante);
        addPresent(query, QStringLiteral("codigo_cid"), codigo_cid);
    }
    return query.toString();
}

QString RelatorioParams::path() const {
    return QStringLiteral("/relatorios/") + tipo + QLatin1Char('?') + toQuery();
}

} // namespace korva
