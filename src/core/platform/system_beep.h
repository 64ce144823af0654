#pragma once

namespace korva {

// The platform's standard alert sound (the siren's last fallback).
class SystemBeep {
public:
    virtual ~SystemBeep() = default;
    virtual void beep() = 0;
};

} // namespace korva
