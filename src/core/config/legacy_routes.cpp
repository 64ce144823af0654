#include "config/legacy_routes.h"

#include <QHash>
#include <QUrl>

namespace korva {

std::optional<QString> resolveLegacyRedirect(const QString& path, const QUrlQuery& query) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("/telaLoginLoginPage"), QStringLiteral("/loginUsuRioPage")},
        {QStringLiteral("/homePage"), QStringLiteral("/dashboard")},
        {QStringLiteral("/centralDeOcorrPage"), QStringLiteral("/dashboard")},
        {QStringLiteral("/telaMonitoramentoReceberPage"), QStringLiteral("/dashboard")},
        {QStringLiteral("/layoutMaterial3Page"), QStringLiteral("/dashboard")},
        {QStringLiteral("/websocketAtualizaOPage"), QStringLiteral("/dashboard")},
        {QStringLiteral("/telaControleDePage"), QStringLiteral("/operadores")},
        {QStringLiteral("/filaDeAtendimentoPage"), QStringLiteral("/liveFila")},
        {QStringLiteral("/ocorrNciasListaPage"), QStringLiteral("/liveFila")},
        {QStringLiteral("/aberturaDeOPage"), QStringLiteral("/liveOrdens")},
        {QStringLiteral("/conexEsMostrarPage"), QStringLiteral("/liveConexoes")},
        {QStringLiteral("/comandoRemotoPermitirPage"), QStringLiteral("/liveClientes")},
        {QStringLiteral("/eventosListaEmPage"), QStringLiteral("/liveEventos")},
        {QStringLiteral("/clientesPesquisarPorPage"), QStringLiteral("/liveClientes")},
        {QStringLiteral("/cMerasRtspPage"), QStringLiteral("/liveCameras")},
        {QStringLiteral("/notificaEsPushPage"), QStringLiteral("/liveNotificacoes")},
        {QStringLiteral("/logsRegistrarLoginPage"), QStringLiteral("/liveLogs")},
        {QStringLiteral("/seguranAHttpsPage"), QStringLiteral("/liveConfig")},
        {QStringLiteral("/apiRestCriarPage"), QStringLiteral("/liveConfig")},
        {QStringLiteral("/configuraEsServidorPage"), QStringLiteral("/liveConfig")},
    };
    if (path == QLatin1String("/clientesCadastroCompletoPage")) {
        const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (!id.isEmpty())
            return QStringLiteral("/liveClienteDetalhe?id=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(id));
        return QStringLiteral("/liveClientes");
    }
    if (const auto it = table.constFind(path); it != table.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace korva
