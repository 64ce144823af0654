/*
 * Builds the route table the Router searches in order. Each row pairs a route name, a path, a
 * factory and whether a session is required. The name becomes the page's "routeName" property and
 * Router::routeName. The root path and the splash path both build the splash screen under
 * different names. The rows without login are root, splash, login and signup, which are also the
 * router's public paths. For every other row the global redirect already sends a signed-out user
 * to login before the per-route flag is checked. The statistics row passes buildStatisticsPage
 * itself instead of a builder.
 */
#include "shell/routes.h"
#include "config/route_paths.h"

#include "pages/centrais_armadas_page/centrais_armadas_page.h"
#include "pages/dashboard_page/dashboard_page.h"
#include "pages/empresas_page/empresas_page.h"
#include "pages/live_cameras_page/live_cameras_page.h"
#include "pages/live_cliente_detalhe_page/live_cliente_detalhe_page.h"
#include "pages/live_clientes_page/live_clientes_page.h"
#include "pages/live_conexoes_page/live_conexoes_page.h"
#include "pages/live_config_page/live_config_page.h"
#include "pages/live_espera_page/live_espera_page.h"
#include "pages/live_estatisticas_page/statistics_module.h"
#include "pages/live_eventos_page/live_eventos_page.h"
#include "pages/live_fila_page/live_fila_page.h"
#include "pages/live_logs_page/live_logs_page.h"
#include "pages/live_mapa_page/live_mapa_page.h"
#include "pages/live_notificacoes_page/live_notificacoes_page.h"
#include "pages/live_ordem_detalhe_page/live_ordem_detalhe_page.h"
#include "pages/live_ordens_page/live_ordens_page.h"
#include "pages/login_usu_rio_page/login_usu_rio_page.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"
#include "pages/operadores_page/operadores_page.h"
#include "pages/relatorios_page/relatorios_page.h"
#include "pages/signup_page/signup_page.h"
#include "pages/telas_splash_logo_page/telas_splash_logo_page.h"

namespace korva {

namespace {
// Wraps the page's (UiContext&, const RouteParams&) constructor in the factory signature a row
// needs. Each call creates a new parentless page; the main window reparents it into its host when
// the router signals pageChanged.
template <class P> std::function<Page*(UiContext&, const RouteParams&)> builder() {
    return [](UiContext& context, const RouteParams& params) -> Page* { return new P(context, params); };
}
} // namespace

// Row order matters only where two rows share a path, since match returns the first. The dashboard
// row must stay, because unknown paths fall back to it.
QList<RouteEntry> appRoutes() {
    return {
        {QStringLiteral("_initialize"), routes::root, builder<TelasSplashLogoPage>(), false},
        {QStringLiteral("TelasSplashLogoPage"), routes::splash, builder<TelasSplashLogoPage>(), false},
        {QStringLiteral("LoginUsuRioPage"), routes::login, builder<LoginUsuRioPage>(), false},
        {QStringLiteral("SignupPage"), routes::signup, builder<SignupPage>(), false},
        {QStringLiteral("EmpresasPage"), routes::empresas, builder<EmpresasPage>(), true},
        {QStringLiteral("DashboardPage"), routes::dashboard, builder<DashboardPage>(), true},
        {QStringLiteral("OcorrenciaDetalhePage"), routes::ocorrenciaDetalhePath,
         builder<OcorrenciaDetalhePage>(), true},
        {QStringLiteral("LiveFilaPage"), routes::liveFila, builder<LiveFilaPage>(), true},
        {QStringLiteral("LiveEsperaPage"), routes::liveEspera, builder<LiveEsperaPage>(), true},
        {QStringLiteral("LiveClientesPage"), routes::liveClientes, builder<LiveClientesPage>(), true},
        {QStringLiteral("LiveClienteDetalhePage"), routes::liveClienteDetalhePath,
         builder<LiveClienteDetalhePage>(), true},
        {QStringLiteral("CentraisArmadasPage"), routes::centraisArmadas, builder<CentraisArmadasPage>(),
         true},
        {QStringLiteral("LiveEventosPage"), routes::liveEventos, builder<LiveEventosPage>(), true},
        {QStringLiteral("LiveCamerasPage"), routes::liveCameras, builder<LiveCamerasPage>(), true},
        {QStringLiteral("LiveMapaPage"), routes::liveMapa, builder<LiveMapaPage>(), true},
        {QStringLiteral("LiveConexoesPage"), routes::liveConexoesPath, builder<LiveConexoesPage>(), true},
        {QStringLiteral("LiveEstatisticasPage"), routes::liveEstatisticas, buildStatisticsPage, true},
        {QStringLiteral("LiveLogsPage"), routes::liveLogs, builder<LiveLogsPage>(), true},
        {QStringLiteral("RelatoriosPage"), routes::relatorios, builder<RelatoriosPage>(), true},
        {QStringLiteral("LiveOrdensPage"), routes::liveOrdens, builder<LiveOrdensPage>(), true},
        {QStringLiteral("LiveConfigPage"), routes::liveConfig, builder<LiveConfigPage>(), true},
        {QStringLiteral("LiveNotificacoesPage"), routes::liveNotificacoes, builder<LiveNotificacoesPage>(),
         true},
        {QStringLiteral("LiveOrdemDetalhePage"), routes::liveOrdemDetalhePath,
         builder<LiveOrdemDetalhePage>(), true},
        {QStringLiteral("OperadoresPage"), routes::operadores, builder<OperadoresPage>(), true},
    };
}

} // namespace korva
