#pragma once

#include "shell/router.h"

#include <QList>

namespace korva {

// The console's route table, in order. Screens that later work adds get their row here; until
// then their paths count as unknown and show the dashboard.
QList<RouteEntry> appRoutes();

} // namespace korva
