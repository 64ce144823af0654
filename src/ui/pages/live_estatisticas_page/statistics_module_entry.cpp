/*
 * Exports the C-linkage function, found by name, that builds the statistics page.
 */
#include "pages/live_estatisticas_page/live_estatisticas_page.h"
#include "pages/live_estatisticas_page/statistics_module.h"

korva::Page* korva_statistics_page(korva::UiContext& context, const korva::RouteParams& params) {
    return new korva::LiveEstatisticasPage(context, params);
}
