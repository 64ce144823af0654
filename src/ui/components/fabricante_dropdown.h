#pragma once

#include "components/select_field.h"

namespace korva {

// "Fabricante": the manufacturers in table order, framed like the outlined text fields of the same
// form. An unknown or empty manufacturer shows as the default one; `chosen` carries the key.
class FabricanteDropdown : public SelectField {
    Q_OBJECT
public:
    explicit FabricanteDropdown(QWidget* parent = nullptr);
    // Shows the manufacturer a stored or typed text stands for.
    void setFabricante(const QString& value);
    // The key shown.
    QString fabricante() const;
};

} // namespace korva
