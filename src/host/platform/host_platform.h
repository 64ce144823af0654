#pragma once

#include "platform/platform.h"

namespace korva {

// The real platform services of the desktop host. Needs a QApplication.
Platform createHostPlatform();

} // namespace korva
