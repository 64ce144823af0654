#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QLineEdit;

namespace korva {

// A small form in a dialog: labelled text fields, "Cancelar" and a filled "Salvar" or "Criar".
// The caller runs its back-end call after the dialog has closed.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    struct Field {
        QString key; // key of the answer; objectName "formField_<key>"
        QString label;
        QString initial;
        QString hint;
        bool password = false;
    };
    using Values = QMap<QString, QString>;

    FormDialog(QWidget* parent, const QString& title, const QList<Field>& fields,
               const QString& confirmLabel);
    // The texts as typed, by key.
    Values values() const;

    // The values on "Salvar"/"Criar", none on "Cancelar". Takes the tests' next answer when one is
    // prepared.
    static QCoro::Task<std::optional<Values>> ask(QWidget* parent, QString title, QList<Field> fields,
                                                  QString confirmLabel = tr("Salvar"));

private:
    QMap<QString, QLineEdit*> m_edits;
};

} // namespace korva
