#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include "components/ui_helpers.h"

class QFrame;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace korva::detalhe {

// A value of a back-end object as text: texts as they are, numbers and booleans written out,
// anything missing or null empty.
QString textOf(const nlohmann::json& object, const char* key);
// The objects of a list answer (anything else is skipped).
QList<nlohmann::json> objectsOf(const nlohmann::json& list);

// A section heading ("Conexão", "Contatos").
QLabel* heading(const QString& text, QWidget* parent);
// A dense line: the label in semi-bold over the value ("—" when empty).
QWidget* infoTile(const QString& label, const QString& value, QWidget* parent);

// The text of a list of back-end objects, to tell whether a tab's list changed since it was built.
QString signatureOf(const QList<nlohmann::json>& items);
// The centred "nothing here" text of a tab's column.
void addEmptyText(QVBoxLayout* column, const QString& text, const QString& objectName, QWidget* parent);

// Removes every item of a layout (widgets and nested layouts); the widgets leave the screen at
// once and are deleted later.
void clearLayout(QLayout* layout);

} // namespace korva::detalhe
