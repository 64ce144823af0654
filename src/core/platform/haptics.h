#pragma once

namespace korva {

// Haptic feedback; desktops have none and use a no-op.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void heavyImpact() = 0;
    // Whether this computer can vibrate at all (the vibration setting is moot otherwise).
    virtual bool available() const = 0;
};

} // namespace korva
