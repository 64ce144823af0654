#include "pages/ocorrencia_detalhe_page/ocorrencia_detalhe_page.h"

namespace korva {

OcorrenciaDetalhePage::OcorrenciaDetalhePage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("OcorrenciaDetalhePage"));
}

OcorrenciaDetalhePage::~OcorrenciaDetalhePage() = default;

} // namespace korva
