#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QPushButton;

namespace korva {

// "Are you sure?": the question, "Cancelar" (or another safe answer, the default button) and the
// confirm button (red "Excluir" for deletions).
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    enum class Tone { Destructive, Normal };

    ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                  Tone tone, const QString& cancelLabel = tr("Cancelar"));

    // True only for an explicit yes. Takes the tests' next answer when one is prepared.
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text,
                                 QString confirmLabel = tr("Excluir"), Tone tone = Tone::Destructive,
                                 QString cancelLabel = tr("Cancelar"));

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace korva
