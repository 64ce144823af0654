/*
 * Presets a text field's label, placeholder and helper text for MAC addresses, and reformats the
 * text on each edit by the operator.
 */
#include "components/mac_address_field.h"

#include "models/fabricantes.h"

#include <QLineEdit>

namespace korva {

MacAddressField::MacAddressField(QWidget* parent)
    : TextField(tr("MAC (Intelbras/JFL Active)"), parent) {
    setObjectName(QStringLiteral("mac"));
    setHint(QStringLiteral("AA:BB:CC:DD:EE:FF"));
    setHelperText(tr("Máscara automática · recomendado para vincular a central"));
    QLineEdit* edit = lineEdit();
    // Only the operator's edits: setText from code is taken as it is.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        const QString formatted = formatMacAddress(typed);
        // Comparing first avoids a redundant setText. The caret still moves to the end either way,
        // so typing in the middle sends it to the end.
        if (formatted != typed)
            edit->setText(formatted);
        edit->setCursorPosition(int(formatted.size()));
    });
}

} // namespace korva
