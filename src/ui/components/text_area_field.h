#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace korva {

// An outlined multi-line text field with its label above, as high as `lines` lines of text.
class TextAreaField : public QWidget {
    Q_OBJECT
public:
    TextAreaField(const QString& label, int lines, QWidget* parent = nullptr);

    QPlainTextEdit* edit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

private:
    QLabel* m_label;
    QPlainTextEdit* m_edit;
};

} // namespace korva
