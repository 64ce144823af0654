#include "platform/assets.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initKorvaResources() {
    Q_INIT_RESOURCE(korva);
}

namespace korva {

void registerAssets() {
    static const bool registered = (initKorvaResources(), true);
    Q_UNUSED(registered);
}

} // namespace korva
