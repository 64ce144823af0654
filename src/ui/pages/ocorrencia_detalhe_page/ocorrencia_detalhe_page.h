#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

namespace korva {

class OcorrenciaDetalhePage : public Page {
    Q_OBJECT
public:
    OcorrenciaDetalhePage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~OcorrenciaDetalhePage() override;
};

} // namespace korva
