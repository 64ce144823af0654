/*
 * Maps paths of the console's previous generation to current routes. A fixed table covers paths
 * that always lead to the same screen, and one path whose target depends on its query is handled
 * before the table. An unknown path gives no value, so the caller can tell an old path from a
 * current one.
 */
#include "config/legacy_routes.h"

#include "config/route_paths.h"

#include <QHash>
#include <QUrl>

namespace korva {

std::optional<QString> resolveLegacyRedirect(const QString& path, const QUrlQuery& query) {
    // Built once, on the first call, and then shared by every later call. Several old paths lead
    // to the same screen, so values repeat while keys do not.
    static const QHash<QString, QString> table = {
        {QStringLiteral("/telaLoginLoginPage"), routes::login},
        {QStringLiteral("/homePage"), routes::dashboard},
        {QStringLiteral("/centralDeOcorrPage"), routes::dashboard},
        {QStringLiteral("/telaMonitoramentoReceberPage"), routes::dashboard},
        {QStringLiteral("/layoutMaterial3Page"), routes::dashboard},
        {QStringLiteral("/websocketAtualizaOPage"), routes::dashboard},
        {QStringLiteral("/telaControleDePage"), routes::operadores},
        {QStringLiteral("/filaDeAtendimentoPage"), routes::liveFila},
        {QStringLiteral("/ocorrNciasListaPage"), routes::liveFila},
        {QStringLiteral("/aberturaDeOPage"), routes::liveOrdens},
        {QStringLiteral("/conexEsMostrarPage"), routes::liveConexoesPath},
        {QStringLiteral("/comandoRemotoPermitirPage"), routes::liveClientes},
        {QStringLiteral("/eventosListaEmPage"), routes::liveEventos},
        {QStringLiteral("/clientesPesquisarPorPage"), routes::liveClientes},
        {QStringLiteral("/cMerasRtspPage"), routes::liveCameras},
        {QStringLiteral("/notificaEsPushPage"), routes::liveNotificacoes},
        {QStringLiteral("/logsRegistrarLoginPage"), routes::liveLogs},
        {QStringLiteral("/seguranAHttpsPage"), routes::liveConfig},
        {QStringLiteral("/apiRestCriarPage"), routes::liveConfig},
        {QStringLiteral("/configuraEsServidorPage"), routes::liveConfig},
    };
    // Checked before the table because its target depends on the query: "?id=12" leads to
    // "/liveClienteDetalhe?id=12", while a missing or empty id leads to the client list.
    if (path == QLatin1String("/clientesCadastroCompletoPage")) {
        // The id is fully decoded here and percent-encoded again by liveClienteDetalhe, so "a%20b"
        // arrives as "a b" and leaves as "a%20b" rather than being encoded twice.
        const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (!id.isEmpty())
            return routes::liveClienteDetalhe(id);
        return routes::liveClientes;
    }
    // Exact, case-sensitive match: "/homePage/" or "/HomePage" is not an old path.
    if (const auto it = table.constFind(path); it != table.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace korva
