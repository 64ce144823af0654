#pragma once

#include "shell/page.h"
#include "shell/route_params.h"

namespace korva {

// The operator's home screen. For now its frame: the top bar "KORVA — Dashboard" and the side menu.
class DashboardPage : public Page {
    Q_OBJECT
public:
    DashboardPage(UiContext& context, const RouteParams& params, QWidget* parent = nullptr);
    ~DashboardPage() override;
};

} // namespace korva
