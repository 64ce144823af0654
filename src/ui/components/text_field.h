#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

namespace korva {

// An outlined text field with its label above and an optional helper text below.
class TextField : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setHelperText(const QString& text);
    void setHint(const QString& hint);
    // Masked with "•".
    void setPassword(bool password);

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_helper;
};

} // namespace korva
