/*
 * Builds and runs a confirmation dialog: a title, a body text, a cancel button and a confirm
 * button styled by tone. ask records the title with DialogAnswers. If a prepared answer is
 * waiting, ask returns it and builds no widget; otherwise it shows the dialog, awaits it and
 * returns true only on acceptance.
 */
#include "components/confirm_dialog.h"
#include "components/ui_helpers.h"

#include "components/dialog_answers.h"
#include "components/dialog_wait.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korva {

ConfirmDialog::ConfirmDialog(QWidget* parent, const QString& title, const QString& text,
                             const QString& confirmLabel, Tone tone, const QString& cancelLabel)
    : QDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setMinimumWidth(360);
    setMaximumWidth(560);
    const AppColors& colors = AppTheme::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    auto* heading = plainLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(AppTheme::font(TypeStyle::titleLarge, 600));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* body = plainLabel(text, this);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setFont(AppTheme::font(TypeStyle::bodyMedium));
    body->setWordWrap(true);
    // Only the body is muted: its WindowText takes the theme's secondary text colour.
    QPalette palette = body->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    body->setPalette(palette);
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancelLabel, this);
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(confirmLabel, this);
    m_confirm->setObjectName(QStringLiteral("dialogConfirm"));
    // Destructive actions get the danger variant; every other tone gets the filled one.
    m_confirm->setProperty("variant",
                           tone == Tone::Destructive ? QStringLiteral("danger") : QStringLiteral("filled"));
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // Enter must not delete by accident.
    m_cancel->setDefault(true);
}

// The strings are taken by value so the coroutine keeps its own copies across co_await, where
// references to the caller's strings could dangle.
QCoro::Task<bool> ConfirmDialog::ask(QWidget* parent, QString title, QString text, QString confirmLabel,
                                     Tone tone, QString cancelLabel) {
    DialogAnswers::record(title);
    // A prepared answer is consumed here, before any widget exists.
    if (const std::optional<bool> prepared = DialogAnswers::takeConfirm())
        co_return *prepared;
    auto* dialog = new ConfirmDialog(parent, title, text, confirmLabel, tone, cancelLabel);
    const int result = co_await showAndWait(dialog);
    // Cancel, Escape and closing the window all end as Rejected, so each returns false.
    co_return result == QDialog::Accepted;
}

} // namespace korva
