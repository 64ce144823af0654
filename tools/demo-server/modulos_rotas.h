#pragma once

#include "router.h"

#include <vector>

namespace korva::demo {

// Which modules of the operator's permission set open each group of routes.
std::vector<Router::ModuleRule> modulosDasRotas();

} // namespace korva::demo
