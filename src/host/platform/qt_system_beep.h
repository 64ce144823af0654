#pragma once

#include "platform/system_beep.h"

namespace korva {

// The desktop's alert sound (QApplication::beep: the default system beep on Windows).
class QtSystemBeep : public SystemBeep {
public:
    void beep() override;
};

} // namespace korva
