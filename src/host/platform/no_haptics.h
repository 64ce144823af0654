#pragma once

#include "platform/haptics.h"

namespace korva {

// Desktops have no haptic actuator.
class NoHaptics : public Haptics {
public:
    void heavyImpact() override {}
    bool available() const override { return false; }
};

} // namespace korva
