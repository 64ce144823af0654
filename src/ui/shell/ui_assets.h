#pragma once

namespace korva {

// Registers the fonts and icons compiled into korva_ui (assets/korva_ui.qrc) and loads the fonts
// into the font database. Safe to call more than once; needs a QGuiApplication.
void registerUiAssets();

} // namespace korva
