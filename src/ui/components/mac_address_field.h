#pragma once

#include "components/text_field.h"

namespace korva {

// "MAC (Intelbras/JFL Active)": whatever is typed or pasted becomes "AA:BB:CC:DD:EE:FF" as it is
// entered (hexadecimal digits only, upper case, at most twelve); the caret goes to the end.
class MacAddressField : public TextField {
    Q_OBJECT
public:
    explicit MacAddressField(QWidget* parent = nullptr);
};

} // namespace korva
