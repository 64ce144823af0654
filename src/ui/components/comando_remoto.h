#pragma once

#include <nlohmann/json.hpp>

namespace korva {

class SnackBar;

// How every screen reports the answer of a remote arm/disarm ({ok, message}): success in the normal
// snack bar for 4 s, anything else in red for 8 s, so that a refused command is not missed.
void showComandoRemotoSnackBar(SnackBar& snackBar, const nlohmann::json& result);

} // namespace korva
