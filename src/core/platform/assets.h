#pragma once

namespace korva {

// Registers the assets compiled into korva_core (assets/korva.qrc): a static library's resources
// are only linked in when something references them. Safe to call more than once.
void registerAssets();

} // namespace korva
