#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korva {

// The frame every form dialog shares: the title, a scrolling column for the fields, then "Cancelar"
// and the filled confirm button. Build it with beginFormFrame, fill `fields`, end with finishFormFrame.
struct FormFrame {
    QVBoxLayout* dialogLayout;
    QScrollArea* scroll;
    QWidget* column;
    QVBoxLayout* fields;
};
FormFrame beginFormFrame(QDialog* dialog, const QString& title);
// Sizes the column to its fields (at most 70 % of the window's height) and adds the buttons.
void finishFormFrame(QDialog* dialog, const FormFrame& frame, const QString& confirmLabel);

// A small form in a dialog: labelled fields in a scrolling column, "Cancelar" and a filled "Salvar"
// or "Criar". The caller runs its back-end call after the dialog has closed. Every answer is text:
// a switch answers "true" or "false", the manufacturer its key.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind {
        Text,
        Password,   // masked, never copied
        Switch,     // initial "true" turns it on
        MacAddress, // formatted as typed (AA:BB:CC:DD:EE:FF)
        Fabricante, // the manufacturer drop-down
        Heading,    // a sub-heading between fields; no answer
        Select,     // a drop-down of `options`; answers the chosen value
        MultiLine,  // two lines of text
    };
    using Option = QPair<QString, QString>; // label, value
    struct Field {
        QString key; // key of the answer; objectName "formField_<key>"
        QString label;
        QString initial = {};
        QString hint = {};
        Kind kind = Kind::Text;
        int maxLength = 0; // 0: no limit
        QList<Option> options = {};
    };
    using Values = QMap<QString, QString>;

    FormDialog(QWidget* parent, const QString& title, const QList<Field>& fields,
               const QString& confirmLabel);
    // The texts as typed, by key.
    Values values() const;
    // The answers as a request's fields: switches as booleans, everything else as text.
    static nlohmann::json toFields(const QList<Field>& fields, const Values& values);

    // The values on "Salvar"/"Criar", none on "Cancelar". Takes the tests' next answer when one is
    // prepared.
    static QCoro::Task<std::optional<Values>> ask(QWidget* parent, QString title, QList<Field> fields,
                                                  QString confirmLabel = tr("Salvar"));

private:
    QWidget* fieldWidget(const Field& field, QWidget* parent);

    QMap<QString, std::function<QString()>> m_readers;
};

} // namespace korva
