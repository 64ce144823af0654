#include "pages/dashboard_page/dashboard_page.h"

namespace korva {

DashboardPage::DashboardPage(UiContext& context, const RouteParams&, QWidget* parent)
    : Page(context, parent) {
    setObjectName(QStringLiteral("DashboardPage"));
    setupFrame(tr("KORVA — Dashboard"));
}

DashboardPage::~DashboardPage() = default;

} // namespace korva
