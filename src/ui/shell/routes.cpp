#include "shell/routes.h"

#include "pages/dashboard_page/dashboard_page.h"
#include "pages/empresas_page/empresas_page.h"
#include "pages/live_espera_page/live_espera_page.h"
#include "pages/live_fila_page/live_fila_page.h"
#include "pages/login_usu_rio_page/login_usu_rio_page.h"
#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"
#include "pages/signup_page/signup_page.h"
#include "pages/telas_splash_logo_page/telas_splash_logo_page.h"

namespace korva {

namespace {
template <class P> std::function<Page*(UiContext&, const RouteParams&)> builder() {
    return [](UiContext& context, const RouteParams& params) -> Page* { return new P(context, params); };
}
} // namespace

QList<RouteEntry> appRoutes() {
    return {
        {QStringLiteral("_initialize"), QStringLiteral("/"), builder<TelasSplashLogoPage>(), false},
        {QStringLiteral("TelasSplashLogoPage"), QStringLiteral("/telasSplashLogoPage"),
         builder<TelasSplashLogoPage>(), false},
        {QStringLiteral("LoginUsuRioPage"), QStringLiteral("/loginUsuRioPage"), builder<LoginUsuRioPage>(),
         false},
        {QStringLiteral("SignupPage"), QStringLiteral("/signup"), builder<SignupPage>(), false},
        {QStringLiteral("EmpresasPage"), QStringLiteral("/empresas"), builder<EmpresasPage>(), true},
        {QStringLiteral("DashboardPage"), QStringLiteral("/dashboard"), builder<DashboardPage>(), true},
        {QStringLiteral("OcorrenciaDetalhePage"), QStringLiteral("/ocorrenciaDetalhe"),
         builder<OcorrenciaDetalhePage>(), true},
        {QStringLiteral("LiveFilaPage"), QStringLiteral("/liveFila"), builder<LiveFilaPage>(), true},
        {QStringLiteral("LiveEsperaPage"), QStringLiteral("/liveEspera"), builder<LiveEsperaPage>(), true},
    };
}

} // namespace korva
