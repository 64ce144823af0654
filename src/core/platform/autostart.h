#pragma once

namespace korva {

// Whether the console starts with the desktop for this user ("Iniciar com o computador"): an
// autostart entry on Linux, the Run key on Windows. Always the system's state as it is now, so an
// entry removed by hand reads as off.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool isEnabled() const = 0;
    // Throws KorvaError with the reason (in Portuguese) when the system's setting cannot be changed.
    virtual void setEnabled(bool on) = 0;
};

} // namespace korva
