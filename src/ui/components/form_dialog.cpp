#include "components/form_dialog.h"

#include "components/dialog_answers.h"
#include "components/dialog_wait.h"
#include "components/text_field.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QVBoxLayout>
#include <memory>

namespace korva {

FormDialog::FormDialog(QWidget* parent, const QString& title, const QList<Field>& fields,
                       const QString& confirmLabel)
    : QDialog(parent) {
    setObjectName(QStringLiteral("formDialog"));
    setWindowTitle(title);
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(AppTheme::font(TypeStyle::titleLarge, 600));
    layout->addWidget(heading);

    for (const Field& field : fields) {
        auto* input = new TextField(field.label, this);
        input->lineEdit()->setObjectName(QStringLiteral("formField_") + field.key);
        input->lineEdit()->setText(field.initial);
        input->lineEdit()->setPlaceholderText(field.hint);
        if (field.password)
            input->setPassword(true);
        layout->addWidget(input);
        m_edits.insert(field.key, input->lineEdit());
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(confirmLabel, this);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    layout->addSpacing(4);
    layout->addLayout(buttons);
}

FormDialog::Values FormDialog::values() const {
    Values values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        values.insert(it.key(), it.value()->text());
    return values;
}

QCoro::Task<std::optional<FormDialog::Values>> FormDialog::ask(QWidget* parent, QString title,
                                                               QList<Field> fields, QString confirmLabel) {
    DialogAnswers::record(title);
    if (std::optional<std::optional<Values>> prepared = DialogAnswers::takeForm())
        co_return *prepared;
    auto* dialog = new FormDialog(parent, title, fields, confirmLabel);
    // Read while the dialog exists (this connection runs before showAndWait's own).
    auto values = std::make_shared<Values>();
    connect(dialog, &QDialog::finished, dialog, [dialog, values] { *values = dialog->values(); });
    const int result = co_await showAndWait(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *values;
}

} // namespace korva
