#pragma once

namespace korva {

// Haptic feedback; desktops have none and use a no-op.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void heavyImpact() = 0;
};

} // namespace korva
