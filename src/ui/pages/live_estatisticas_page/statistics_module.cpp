/*
 * Builds the statistics page in one of two ways. When KORVA_MODULES is defined, a function is
 * looked up by name in a charts module at run time; otherwise `korva_statistics_page` is called
 * directly. The lookup runs once: the resolved pointer and its error text are function-local
 * statics. After a failed load, every call returns a page showing that error, with no retry.
 */
#include "pages/live_estatisticas_page/statistics_module.h"

#include "components/ui_helpers.h"
#include "shell/page.h"

#ifdef KORVA_MODULES
#include "platform/modules.h"
#endif

#include <QLabel>
#include <QVBoxLayout>

namespace korva {

#ifdef KORVA_MODULES
namespace {
// In place of the statistics screen when its module cannot be loaded (a broken installation).
class StatisticsUnavailablePage : public Page {
public:
    StatisticsUnavailablePage(UiContext& context, const QString& reason)
        : Page(context) {
        setObjectName(QStringLiteral("LiveEstatisticasIndisponivel"));
        auto* layout = new QVBoxLayout(body());
        layout->setContentsMargins(32, 32, 32, 32);
        QLabel* text = plainLabel(
            QCoreApplication::translate("korva::StatisticsModule",
                                        "As estatísticas não puderam ser abertas: o módulo de gráficos não "
                                        "foi carregado (%1).")
                .arg(reason),
            body());
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addStretch(1);
    }
};
} // namespace

Page* buildStatisticsPage(UiContext& context, const RouteParams& params) {
    using Entry = Page* (*)(UiContext&, const RouteParams&);
    static QString error;
    // Initialised on the first call only. resolveModuleEntry writes its reason into error, which
    // the fallback page reads.
    static const auto entry = reinterpret_cast<Entry>(
        resolveModuleEntry(QStringLiteral("libkorva-charts.so"), "korva_statistics_page", &error));
    // A null entry means the module or its symbol could not be resolved.
    if (!entry)
        return new StatisticsUnavailablePage(context, error);
    return entry(context, params);
}
#else
Page* buildStatisticsPage(UiContext& context, const RouteParams& params) {
    return korva_statistics_page(context, params);
}
#endif

} // namespace korva
