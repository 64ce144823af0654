#include "shell/ui_assets.h"

#include "platform/assets.h"
#include "shell/theme.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initKorvaUiResources() {
    Q_INIT_RESOURCE(korva_ui);
}

namespace korva {

void registerUiAssets() {
    static const bool registered = [] {
        initKorvaUiResources();
        registerAssets();
        AppTheme::loadFonts();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace korva
