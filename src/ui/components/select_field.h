#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QLabel;

namespace korva {

// A drop-down list with its label above, in the look of the outlined text fields. Each entry has
// a label and a value.
class SelectField : public QWidget {
    Q_OBJECT
public:
    explicit SelectField(const QString& label, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return m_combo; }
    // Replaces the entries without announcing a choice; nothing stays selected.
    void setEntries(const QList<QPair<QString, QVariant>>& entries);
    // Selects the entry with that value (none: no selection), without announcing a choice.
    void select(const QVariant& value);
    // The value of the selected entry; invalid when nothing is selected.
    QVariant value() const;

Q_SIGNALS:
    // The operator picked an entry.
    void chosen(const QVariant& value);

private:
    QLabel* m_label;
    QComboBox* m_combo;
};

} // namespace korva
