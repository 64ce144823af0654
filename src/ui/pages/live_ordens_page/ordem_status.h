#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

namespace korva::ordem {

using Option = QPair<QString, QString>; // label, key

// "aberta" → "Aberta"…; a key outside the table reads as itself.
QString statusLabel(const QString& key);
// Orange, blue, green, grey; a key outside the table is orange.
QColor statusColor(const QString& key);
// The form's choices, in table order.
QList<Option> statusOptions();
QList<Option> prioridadeOptions();

} // namespace korva::ordem
