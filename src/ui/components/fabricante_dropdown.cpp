/*
 * Fills a select field with the manufacturer table's labels and keys, and maps stored text to a
 * key through Fabricantes::normalize.
 */
#include "components/fabricante_dropdown.h"

#include "models/fabricantes.h"

namespace korva {

FabricanteDropdown::FabricanteDropdown(QWidget* parent)
    : SelectField(tr("Fabricante"), parent) {
    setObjectName(QStringLiteral("fabricante"));
    QList<QPair<QString, QVariant>> entries;
    for (const Fabricantes::Entry& entry : Fabricantes::entries())
        entries.append({entry.label, entry.key});
    setEntries(entries);
    // A fresh dropdown starts on whatever entry normalize gives for empty text.
    setFabricante(QString());
}

void FabricanteDropdown::setFabricante(const QString& value) {
    select(Fabricantes::normalize(value));
}

QString FabricanteDropdown::fabricante() const {
    const QVariant key = value();
    // With no valid key selected, the default from padrao() is returned rather than an empty
    // string.
    return key.isValid() ? key.toString() : Fabricantes::padrao();
}

} // namespace korva
